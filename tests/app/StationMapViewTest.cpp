// The station map without its window: which rubber bands zoom and to what page, and one
// drawing for the screen and the PostScript copy (the selected station's marker, a density
// counted from the stations of the moment).
#include "app/StationMapView.h"

#include "core/Coordinates.h"
#include "core/RegionFile.h"
#include "core/Workspace.h"
#include "stations/HydroChemLoader.h"
#include "stations/StationSession.h"
#include "tests/stations/SessionFixture.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

struct MapFixture : test::SmallRegionSession {
    // Two stations of database 2 in cells (8, 5) and (10, 7) of the small region.
    MapFixture() {
        s->SetMapPageParam(ws.model.iBegin, ws.model.iEnd, ws.model.jBegin, ws.model.jEnd, 400,
                           300);
        s->accounts.serverByID = {{}, {}, {2, true, "db", "FF8C00", "", ""}};
        std::vector<std::string> rows = {test::namesLine(), test::typesLine(), station("A", 8, 5),
                                         station("B", 10, 7)};
        consumeHTTPdata(s->store(), rows, 3);
    }
    std::string station(const std::string& id, int i, int j) {
        return test::rowLine(2, id, latitudeOf(ws, i, j), longitudeOf(ws, i, j),
                             "1990-01-01 00:00:00", 1);
    }
    // Lines of a PostScript copy of the map that fill in the colour `rgb` ("r g b" as
    // written, each in 11 characters with 4 decimals).
    long fills(const std::string& path, const std::string& rgb) {
        const std::string eps = test::readFile(path);
        long n = 0;
        for (std::size_t at = eps.find(rgb); at != std::string::npos; at = eps.find(rgb, at + 1)) {
            std::string line = eps.substr(at, eps.find('\n', at) - at);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            n += line.ends_with(" fillrect");
        }
        return n;
    }
};

TEST(StationMapView, RubberBandsZoomOnlyWhenTwoColumnsAndTwoRowsRemain) {
    MapFixture f;
    const TMapPage& page = f.s->MapPage; // 12 x 10 cells, 28.57 pixels a cell
    auto px = [&](double x) { return page.iPixel(x); };
    auto py = [&](double y) { return page.jPixel(y); };
    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        std::optional<MapBounds> page;
    };
    const Case cases[] = {
        {"corner cells 4 apart", px(3), py(7), px(7), py(3), MapBounds{4, 6, 4, 6}},
        {"dragged the other way", px(7), py(3), px(3), py(7), MapBounds{4, 6, 4, 6}},
        {"corner cells 2 apart", px(3), py(5), px(5), py(3), std::nullopt},
        {"wide and thin", px(1), py(5), px(12), py(5) + 3, std::nullopt},
        {"tall and thin", px(5) - 3, py(10), px(5), py(1), std::nullopt},
        {"reaching outside the picture", 1, 1, px(4), py(4), MapBounds{1, 3, 5, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zoomedPage(page, c.x1, c.y1, c.x2, c.y2), c.page) << c.what;
}

TEST(StationMapView, ThePostscriptCopyDrawsWhatTheScreenDraws) {
    MapFixture f;
    StationMapView view;
    view.iDrawWork = DrawAllStations;
    QImage screen(400, 300, QImage::Format_RGB32);
    {
        StationMapCanvas canvas(screen, f.s->MapPage);
        EXPECT_EQ(view.draw(canvas, f.ws, *f.s, true),
                  "Spatial distribution of the stations (without data control)");
        view.select(canvas, f.ws, latitudeOf(f.ws, 8, 5), longitudeOf(f.ws, 8, 5),
                    rgb(255, 140, 0));
    }
    const TMapPage& page = f.s->MapPage;
    EXPECT_EQ(QColor(screen.pixel(page.iPixel(8), page.jPixel(5))), QColor(0, 0, 0));
    EXPECT_EQ(QColor(screen.pixel(page.iPixel(10), page.jPixel(7))), QColor(255, 140, 0));

    const std::string black = "     0.0000     0.0000     0.0000";
    const std::string orange = "     1.0000     0.5490     0.0000";
    view.savePostscript(f.dir.file("map.eps"), f.ws, *f.s, true);
    EXPECT_EQ(f.fills(f.dir.file("map.eps"), orange), 2); // both stations...
    EXPECT_EQ(f.fills(f.dir.file("map.eps"), black), 1);  // ...and the selected one over A

    // Density: counted from the stations of the moment, never a count left by an earlier
    // drawing (here a stale count of 5 in a cell without stations).
    view.iDrawWork = DrawDensity;
    f.ws.model.DataDensity.allocate(f.ws.model.iEnd, f.ws.model.jEnd);
    f.ws.model.DataDensity(6, 6) = 5;
    view.savePostscript(f.dir.file("density.eps"), f.ws, *f.s, true);
    EXPECT_EQ(f.fills(f.dir.file("density.eps"), "     0.7529     0.7529     0.7529"), 2);
    EXPECT_EQ(f.fills(f.dir.file("density.eps"), "     0.0000     1.0000     0.0000"), 0);

    // Before any stations are listed only the land is drawn.
    view.iDrawWork = DrawAllStations;
    view.savePostscript(f.dir.file("land.eps"), f.ws, *f.s, false);
    EXPECT_EQ(f.fills(f.dir.file("land.eps"), orange), 0);
    EXPECT_EQ(f.fills(f.dir.file("land.eps"), black), 0);
}

} // namespace
} // namespace quorlen
