// The vertices of a cross-section polyline as the child windows set them, and their ".cs"
// files: one vertex per line, either "x y" (grid column and row) or "x y lat lon", whose
// grid position is then taken from the latitude and longitude. River inflow points and
// their ".rvr" files: a header line, then "ID lat lon Direction" per point.
#pragma once

#include "core/Arrays.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

struct Model;
struct Workspace;

struct CSVertex {
    double x = 0, y = 0;     // grid column and row
    double lat = 0, lon = 0; // degrees
};

// How cross-section windows draw and size themselves.
struct SectionSettings {
    int CSQuality = 1;        // sampling step in pixels, 1 (highest) .. 5 (lowest)
    bool CSKeepRatio = false; // keep width / height at CSRatio
    double CSRatio = 1;
    int CSWindowHeight = 0, CSWindowWidth = 0; // size at the last repaint; 0: none yet
};

// The vertex of grid position (x, y), with its latitude and longitude.
CSVertex vertexAt(const Workspace& ws, double x, double y);
// The vertex as the section takes it, whether set with the mouse or read from a file; none
// when it lies off the region grid. Half a cell beyond the outer centres is still on the
// grid. A ".cs" file keeps 4 decimals of every number, so a vertex set on that edge may read
// back a little beyond it: one beyond the edge by no more than that rounding is put onto the
// edge, and so reads back again and again.
std::optional<CSVertex> vertexOnGrid(const Workspace& ws, const CSVertex& v);
// The letter a vertex is labelled with: A..Z, then A again.
char vertexLetter(std::size_t index);

// Reads the vertices of a ".cs" text. Blank lines are skipped; a line of one or three
// numbers, a token that is not a number, or a vertex outside the region grid throws
// FileError naming the line, and nothing is returned.
std::vector<CSVertex> parseCSText(std::string_view text, const std::string& path,
                                  const Workspace& ws);
std::vector<CSVertex> readCSFile(const std::string& path, const Workspace& ws);
// x:10:4 y:10:4 lat:10:4 lon:10:4 per vertex, CR LF, through a temporary file.
void writeCSFile(const std::string& path, const std::vector<CSVertex>& vertices);

inline constexpr int MaxRiverPoints = 1000;

struct RiverPoint {
    int ID = 0; // area code of the river
    int i = 0, j = 0;
    double lat = 0, lon = 0;
    int Direction = 0; // compass degrees of the inflow arrow
};

// The river points in order (at most MaxRiverPoints) and the grid that holds in each cell
// the number (from 1) of the point placed there, 0 for none.
struct RiverPoints {
    std::vector<RiverPoint> points;
    iField2D grid;
    // An empty list and an empty grid of the region's size.
    void reset(const Model& m);
    // The number (from 1) of the point in cell (i, j); 0 for none or outside the grid.
    int at(int i, int j) const { return grid.contains(i, j) ? grid(i, j) : 0; }
};

// What a river file gave: the points inside the region, and the IDs of the lines whose
// position lies outside it (skipped, and reported in one message).
struct RiverFileContent {
    std::vector<RiverPoint> points;
    std::vector<int> outOfBounds;
};
// The one message about the points outside the region: "River with ID= 4 is out of bounds"
// for one; for more, their count and the first IDs, so that a file of thousands of such
// points does not open a box for each. Empty when there are none.
std::string riverOutOfBoundsText(const std::vector<int>& ids);
// Reads a ".rvr" text: the first line is a header; blank lines are skipped; a line with an
// ID of 0 or less ends the list. A line with fewer than four numbers, a token that is not a
// number, or more than MaxRiverPoints points throws FileError naming the line.
RiverFileContent parseRiverText(std::string_view text, const std::string& path,
                                const Workspace& ws);
RiverFileContent readRiverFile(const std::string& path, const Workspace& ws);
// Header "AreaCode Lat Lon Direction", then ID:5 lat:9:4 lon:9:4 Direction:5 i:5 j:5 per
// point up to the first with an ID of 0 or less; CR LF, through a temporary file.
void writeRiverFile(const std::string& path, const std::vector<RiverPoint>& points);
// Puts the read points into the list and the grid (which starts empty).
void placeRiverPoints(RiverPoints& r, const Model& m, const std::vector<RiverPoint>& points);

} // namespace quorlen
