// Station map choices, zoom arithmetic and drawing.
#include "app/StationMapView.h"

#include "core/Coordinates.h"
#include "core/Format.h"
#include "core/Workspace.h"
#include "display/EpsOutput.h"
#include "stations/StationSession.h"

#include <algorithm>

namespace quorlen {

namespace {

// Half-way values go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
double roundInt(double v) {
    return roundHalfEven(v);
}

constexpr const char* MapCaption = "Distributed databases";

} // namespace

std::optional<MapBounds> zoomedPage(const TMapPage& page, int x1, int y1, int x2, int y2) {
    // The corners are ordered first, so a band dragged in any direction yields the same page.
    const int left = std::min(x1, x2), right = std::max(x1, x2);
    const int top = std::min(y1, y2), bottom = std::max(y1, y2);
    // Rounded cell coordinates move one cell inward, so only wholly covered cells remain, and are
    // then clamped to the present page. The bottom pixel gives yB and the top pixel gives yE.
    MapBounds b{std::max(roundInt(page.xCoord(left)) + 1, page.xB),
                std::min(roundInt(page.xCoord(right)) - 1, page.xE),
                std::max(roundInt(page.yCoord(bottom)) + 1, page.yB),
                std::min(roundInt(page.yCoord(top)) - 1, page.yE)};
    // Columns 3.2 to 5.9 round to 3 and 6, then become 4 and 5, which is kept. Columns 3.2 to 4.9
    // become 4 and 4, which gives none.
    if (b.xE - b.xB < 1 || b.yE - b.yB < 1) return std::nullopt;
    return b;
}

void StationMapView::select(StationMapCanvas& canvas, const Workspace& ws, double lat, double lon,
                            Colour previous) {
    // The old cross is repainted in its database colour before LatCross and LonCross change,
    // because markSelection reads them.
    if (drawsStations() && hasSelection()) markSelection(canvas, ws, previous);
    LatCross = lat;
    LonCross = lon;
    if (drawsStations()) markSelection(canvas, ws, rgb(0, 0, 0));
}

void StationMapView::markSelection(StationMapCanvas& canvas, const Workspace& ws, Colour c) const {
    canvas.DrawCross(gridColumn(ws, LatCross, LonCross), gridRow(ws, LatCross, LonCross), c);
}

std::string StationMapView::draw(StationMapCanvas& canvas, Workspace& ws, StationSession& s,
                                 bool listOpen) const {
    canvas.drawLand(ws.model);
    // With the list closed only land is drawn, and the hint is a single space.
    if (!listOpen) return " ";
    const TMapPage& page = canvas.page();
    if (drawsStations()) {
        auto [up, down] = layerDepthRange(ws.model, chosenLayer);
        // DrawAllStations takes every stored station; a parameter index keeps only the stations
        // with that parameter between the layer's depths.
        const std::vector<MapStation> st = iDrawWork == DrawAllStations
                                               ? mapStations(s.store())
                                               : mapStations(s.store(), iDrawWork, up, down);
        canvas.drawMarkers(stationMarkers(ws, page, st, s.accounts));
        // The cross is drawn after the markers so the black mark stays on top.
        if (hasSelection()) markSelection(canvas, ws, rgb(0, 0, 0));
        const auto layers = layerItemCaptions(ws.model);
        // chosenLayer must lie in 0..nLayers to index the captions.
        return stationsHint(iDrawWork, layers[std::size_t(chosenLayer)]);
    }
    if (iDrawWork == DrawDensity) {
        // Writes DataDensity into ws.model, which is why draw takes a non-const Workspace.
        countDataDensity(ws, mapStations(s.store()));
        canvas.drawDensity(ws.model);
        return DensityHint;
    }
    return " ";
}

void StationMapView::savePostscript(const std::string& path, Workspace& ws, StationSession& s,
                                    bool listOpen) const {
    const TMapPage& page = s.MapPage;
    EpsOutput eps;
    eps.open(path, ws.display.eps, MapCaption);
    writeMapPageSetup(eps, ws.display.eps, page, MapCaption);
    // The picture only carries the pixel scale that lengthens no edge in PostScript.
    QImage scratch(std::max(page.iPixelMax, 1), std::max(page.jPixelMax, 1), QImage::Format_RGB32);
    StationMapCanvas canvas(scratch, page, &eps);
    // The hint is not needed for the file and is discarded.
    draw(canvas, ws, s, listOpen);
    eps.close();
}

} // namespace quorlen
