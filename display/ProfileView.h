// The picture of the profile window without its widget: the profile of one cell drawn as
// a graph (value across, depth down) over the value and depth ranges of a drawing's area,
// the table of its rows, and the saving of the graph and of the table.
#pragma once

#include "analysis/AxisPage.h"
#include "analysis/Profile.h"
#include "core/Workspace.h"
#include "display/FieldPage.h"
#include "display/RasterImage.h"

#include <string>
#include <vector>

namespace quorlen {

class ProfileView {
  public:
    explicit ProfileView(Workspace& ws) : ws(ws) {}
    Workspace& ws;
    RasterImage map;
    AxisPage page;
    std::vector<ProfileRow> table; // the last picked cell; empty for land
    int cellI = 0, cellJ = 0;

    // Profile_Draw: the profile of field `area.Field` in the cell nearest to grid position
    // (x, y), over the ranges of the cells of `area`, into a picture of width x height.
    void Profile_Draw(const TFieldPage& area, double x, double y, int width, int height);

    // The graph with the fields' time stamp (its first "." made ":"), by extension.
    void SaveBitmap(const std::string& FileName);
    // The table as "Depth,Value" lines with two decimals.
    std::string csv() const;
};

} // namespace quorlen
