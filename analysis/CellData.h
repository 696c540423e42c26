// The cell-data file that carries block means of one parameter from the station store to
// the interpolation: writing it, reading it, and loading it into a field without filling.
#pragma once

#include "core/Arrays.h"
#include "stations/RequestArea.h"

#include <string>
#include <vector>

namespace quorlen {

struct Model;

// Name of the file each extraction (re)writes, relative to the current directory.
inline constexpr const char* DefaultCellDataFileName = "ruvodata.txt";

struct CellDataEntry {
    long long i = 0, j = 0, k = 0; // as written; may lie outside the region
    float value = 0;
};

struct CellData {
    RequestArea area;
    std::vector<CellDataEntry> entries;
};

// Reads the whole file. Throws FileError (with the line) when it cannot be opened, is empty
// or holds a token that is not a number where a number belongs.
CellData readCellDataFile(const std::string& path);

// The entry lies on a layer of a cell of the region: only such entries are stored.
bool onRegionLayer(const Model& model, const CellDataEntry& e);

// Empties every cell of the region (layers 1..LayerCount + 1), stores the entries that fall
// on a layer of a region cell, and marks F as holding data. F is allocated on the model's
// layout when it is not yet. Returns the request area of the data.
RequestArea ReadCellData(const Model& model, Field3D& F, const CellData& data);
RequestArea ReadCellData(const Model& model, Field3D& F, const std::string& path);

} // namespace quorlen
