// Station map content: layers, hints, markers, density and field texts.
#include "app/StationMapContent.h"

#include "app/TsDiagramSource.h"
#include "core/Coordinates.h"
#include "core/Format.h"
#include "core/Workspace.h"
#include "stations/Parameters.h"

#include <cmath>

namespace quorlen {

std::vector<std::string> layerItemCaptions(const Model& m) {
    // Item 0 covers every depth, matching the 0 case of layerDepthRange; item i runs from
    // LayerDepth[i-1] to LayerDepth[i]. For example, with two layers and depths 0 and 5 at indices
    // 0 and 1, the items are "0.0 - 5.0 m" and "5.0 - Bottom".
    std::vector<std::string> items{"   0.0 - Bottom"};
    for (int i = 1; i <= m.nLayers; ++i) {
        std::string s = fmtWD(m.LayerDepth[std::size_t(i - 1)], 1, 1) + " - ";
        s += i == m.nLayers ? std::string("Bottom")
                            : fmtWD(m.LayerDepth[std::size_t(i)], 1, 1) + " m";
        items.push_back(s);
    }
    return items;
}

std::pair<double, double> layerDepthRange(const Model& m, int t) {
    // Item 0, or any item outside 1..nLayers, gives the whole column. 9999.9 is the open lower
    // bound, which is also used for the deepest layer.
    if (t <= 0 || t > m.nLayers) return {0.0, 9999.9};
    const double up = m.LayerDepth[std::size_t(t - 1)];
    return {up, t == m.nLayers ? 9999.9 : double(m.LayerDepth[std::size_t(t)])};
}

std::string stationsHint(int nVar, const std::string& layerCaption) {
    // An index outside the parameter table gives the hint without data control, and the layer
    // caption is then unused.
    if (nVar < 0 || nVar >= nParams)
        return "Spatial distribution of the stations (without data control)";
    return "Spatial distribution of the stations with " +
           std::string(ParamLong[std::size_t(nVar)]) + " in layer" + layerCaption;
}

std::vector<MapMarker> stationMarkers(const Workspace& ws, const TMapPage& page,
                                      const std::vector<MapStation>& stations,
                                      const AccountsLogic& accounts) {
    const LatLonBox b = pageBox(page);
    std::vector<MapMarker> out;
    out.reserve(stations.size());
    for (const MapStation& s : stations) {
        // The bounds are inclusive, and pageBox orders them, so a page whose begin lies past its
        // end still filters the right stations. Marker positions stay as fractional grid
        // coordinates.
        if (s.lat < b.lat1 || s.lat > b.lat2 || s.lon < b.lon1 || s.lon > b.lon2) continue;
        out.push_back({gridColumn(ws.model, ws.projection, s.lat, s.lon),
                       gridRow(ws.model, ws.projection, s.lat, s.lon),
                       Colour(accounts.colorOf(s.server_id))});
    }
    return out;
}

void countDataDensity(Workspace& ws, const std::vector<MapStation>& stations) {
    Model& m = ws.model;
    // The grid is sized to the region's iEnd by jEnd before any station is counted.
    m.DataDensity.allocate(m.iEnd, m.jEnd);
    for (const MapStation& s : stations) {
        // Each station goes to the nearest cell, with ties to even, so a column of 2.5 gives 2 and
        // 3.5 gives 4. Stations that land on an unused cell are skipped.
        const int i = int(roundHalfEven(gridColumn(m, ws.projection, s.lat, s.lon)));
        const int j = int(roundHalfEven(gridRow(m, ws.projection, s.lat, s.lon)));
        if (!m.usedCell(i, j)) continue;
        int& n = m.DataDensity(i, j);
        // Saturates at 99, so a cell holding 150 stations shows 99.
        n = std::min(n + 1, 99);
    }
}

std::string pointerPositionText(double lat, double lon) {
    return hemisphereText(lat, true) + " " + hemisphereText(lon, false) + " ";
}

std::string requestFieldText(double angle, bool latitude) {
    return hemisphereText(angle, latitude);
}

std::optional<double> requestFieldAngle(const std::string& text) {
    return angleOfText(text);
}

} // namespace quorlen
