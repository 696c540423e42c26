// The station map's choices and arithmetic without widgets: what is drawn over the land,
// which station is marked as selected, how a rubber band becomes a page, and the drawing
// itself, so that the screen and the PostScript copy show the same map.
#pragma once

#include "app/StationMapContent.h"
#include "core/MapPage.h"

#include <optional>
#include <string>

namespace quorlen {

struct Workspace;
class StationSession;

// A grid rectangle for a map page.
struct MapBounds {
    double xB = 0, xE = 0, yB = 0, yE = 0;
    bool operator==(const MapBounds&) const = default;
};

// The page a rubber band of pixel bounds (corners in any order) asks for: only the cells
// wholly inside it, limited to the present page. None when fewer than two columns or two
// rows would remain, so that a thin band never leaves an empty or inverted page.
std::optional<MapBounds> zoomedPage(const TMapPage& page, int x1, int y1, int x2, int y2);

class StationMapView {
  public:
    int iDrawWork = DrawNothing; // what is drawn over the land
    int chosenLayer = 0;         // layer item of a drawing with data control
    // The selected station, marked in black; both -99.9 when none.
    double LatCross = -99.9, LonCross = -99.9;

    bool drawsStations() const { return iDrawWork >= 0 && iDrawWork <= DrawAllStations; }
    void clearSelection() { LatCross = LonCross = -99.9; }
    bool hasSelection() const { return LatCross > 0 && LonCross > 0; }

    // Makes the station at (lat, lon) the selected one: on a stations drawing the previous
    // one gets back its database colour `previous` and the new one is marked in black.
    void select(StationMapCanvas& canvas, const Workspace& ws, double lat, double lon,
                Colour previous);
    // Land, then by iDrawWork the stations (the selected one in black) or their density,
    // counted afresh from the store; land only while `listOpen` is false. Returns the map's
    // hint. Store errors are thrown after the land is drawn.
    std::string draw(StationMapCanvas& canvas, Workspace& ws, StationSession& s,
                     bool listOpen) const;
    // The map as Encapsulated PostScript, the same drawing as on the screen of a paint
    // area of `page`'s size.
    void savePostscript(const std::string& path, Workspace& ws, StationSession& s,
                        bool listOpen) const;

  private:
    void markSelection(StationMapCanvas& canvas, const Workspace& ws, Colour c) const;
};

} // namespace quorlen
