// Section benchmark: the section of a smooth temperature across the Baltic grid made four
// times finer (512 x 584 x 15) along a five-vertex polyline at the highest quality into a
// 1600 x 900 picture, with the cell lookups per pixel column; and a zoomed colour drawing
// of a 40 x 40-cell part of that grid at 1600 x 1200.
#include "bench/BenchSupport.h"
#include "core/Palette.h"
#include "core/RegionFile.h"
#include "display/DrawCommands.h"
#include "display/FieldView.h"
#include "display/SectionView.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

using namespace quorlen;

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s REGION REPEAT\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qargc = 1;
    QGuiApplication app(qargc, argv);
    bench::StderrMessages msg;
    NoProgress np;
    Workspace coarse;
    loadRegion(coarse, argv[1], msg);
    Workspace ws;
    bench::finerRegion(coarse.model, ws.model, 4);
    Model& m = ws.model;
    m.setDefaultFieldNames();
    bench::smoothTemperature(m);
    m.CurField = fTemperature;
    resetDisplaySettings(m, ws.display);
    const int repeat = std::atoi(argv[2]);

    // Five vertices zigzagging across the whole grid.
    const double X = m.iEnd, Y = m.jEnd;
    for (auto [x, y] : {std::pair{0.05, 0.1}, {0.3, 0.8}, {0.5, 0.2}, {0.7, 0.9}, {0.95, 0.3}})
        ws.CSVertices.push_back(vertexAt(ws, x * X, y * Y));
    ws.section.CSQuality = 1;
    SectionView s(ws);
    s.iCSField = fTemperature;
    std::vector<double> times;
    for (int r = 0; r < repeat; ++r)
        times.push_back(bench::seconds([&] { s.CS_Draw(1600, 900); }));
    const double columns = s.length() * s.MapPage.sx; // pixel columns of the section
    std::printf("section %d x %d x %d: %.4f s, %.1f lookups per pixel column (%lld lookups, "
                "%.0f columns, depth %.0f m)\n",
                m.iEnd, m.jEnd, m.nLayers, bench::best(times), double(s.lookups()) / columns,
                s.lookups(), columns, s.maxDepth());

    FieldView v(ws, np);
    v.setPaintBoxSize(1600, 1200);
    v.InitChild();
    const int i0 = m.iEnd / 2, j0 = m.jEnd / 2;
    v.ReqPage.xB = i0;
    v.ReqPage.xE = i0 + 39;
    v.ReqPage.yB = j0;
    v.ReqPage.yE = j0 + 39;
    times.clear();
    for (int r = 0; r < repeat; ++r)
        times.push_back(bench::seconds([&] { DrawDefault(v); }));
    std::printf("zoomed colour drawing of 40 x 40 cells at 1600 x 1200: %.4f s\n",
                bench::best(times));
    return 0;
}
