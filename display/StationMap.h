// Drawing the station map: land, sea and coast of the region, station markers and data
// density classes, on the map's picture and, when an output is open, as PostScript in grid
// units. It takes plain grid positions and colours; what to draw is decided by its caller.
#pragma once

#include "core/DisplaySettings.h"
#include "core/MapPage.h"

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

namespace quorlen {

struct Model;
class EpsOutput;

inline constexpr Colour MapLandColour = rgb(255, 255, 255);
inline constexpr Colour MapSeaColour = rgb(190, 190, 241);
inline constexpr Colour MapCoastColour = rgb(0, 0, 0);

// Colour of a data density class for a cell count n (n >= 1).
Colour densityColour(int n);

struct MapMarker {
    double x = 0, y = 0; // grid column and row
    Colour colour = 0;
};

// The map's picture (of the paint area's size) with the page that maps grid units onto it.
class StationMapCanvas {
  public:
    StationMapCanvas(QImage& map, const TMapPage& page, EpsOutput* eps = nullptr);
    ~StationMapCanvas();
    StationMapCanvas(const StationMapCanvas&) = delete;
    StationMapCanvas& operator=(const StationMapCanvas&) = delete;

    void MapFillRect(double x1, double y1, double x2, double y2, Colour c);
    void MapDrawLine(double x1, double y1, double x2, double y2, Colour c);
    // A square three pixels wide at a grid position inside the page; nothing outside it.
    void DrawCross(double x, double y, Colour c);

    // Everything white, then each sea cell of the page and the coast between sea and land.
    void drawLand(const Model& m);
    void drawMarkers(const std::vector<MapMarker>& markers);
    // Cells of the page with a count above 0 in their class colour.
    void drawDensity(const Model& m);

    const TMapPage& page() const { return page_; }

  private:
    QImage& map_;
    const TMapPage& page_;
    EpsOutput* eps_;
    std::unique_ptr<QPainter> painter_; // one for the canvas's life: a painter per shape costs
                                        // more than the shape
};

// The PostScript page set-up of the map: footer and header texts, then the mapping of grid
// units onto the paper. `parm.Scale` becomes the points per grid unit.
void writeMapPageSetup(EpsOutput& eps, TEpsParm& parm, const TMapPage& page,
                       const std::string& caption);

} // namespace quorlen
