// From the station store to a field: block means of one parameter per averaging block and
// layer written to the cell-data file, then the interpolation engine run on them.
#pragma once

#include "analysis/FillEngine.h"

#include <SQLiteCpp/Database.h>
#include <optional>
#include <string>

namespace quorlen {

struct Workspace;

// Index 0..11 of a parameter code (any letter case); nullopt when it is none of the twelve.
std::optional<int> parameterIndex(const std::string& code);

// Writes the cell-data file at `path` for `area` from the present values of parameter
// `FieldName` in `store` (questionable ones too when withQuestion), averaged over blocks of
// n x n cells and per layer. A parameter code that is not one of the twelve throws
// std::invalid_argument before anything is read or written.
void PrepareCellData(const Workspace& ws, SQLite::Database& store, const RequestArea& area,
                     const std::string& FieldName, int n, bool withQuestion,
                     const std::string& path);

struct InterpolParams {
    FillDistances distances;
    double AveragingCellSize = 999;
    bool withQuestion = true;
};

// PrepareCellData with n = Ceil(AveragingCellSize / CellSize), then FillField into F.
FillResult InterpolField(Workspace& ws, SQLite::Database& store, const RequestArea& area,
                         Field3D& F, const std::string& FieldName, const InterpolParams& p,
                         const std::string& cellDataPath, Messages& msg, Progress& progress);

} // namespace quorlen
