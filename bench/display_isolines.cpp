// Isoline and PostScript benchmarks: isolines of a smooth n x n field drawn and saved as
// PNG (compared with matplotlib's contour by bench/display_isolines.sh), and the writing
// speed of a large colour drawing as Encapsulated PostScript.
#include "bench/BenchSupport.h"
#include "core/Palette.h"
#include "core/RegionFile.h"
#include "display/DrawCommands.h"
#include "display/FieldView.h"
#include "display/ImageSaving.h"
#include "display/PostscriptSaving.h"

#include <QGuiApplication>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

using namespace quorlen;
using bench::cpuNow;
using bench::leastOf;
using bench::StderrMessages;

namespace {

// 30 levels from 5.5 in steps of 0.65, all inside the field's range (5 .. 25).
constexpr LineGroup ThirtyLevels{5.5, 5.5 + 29 * 0.65 + 1e-9, 0.65, 0};

std::unique_ptr<Workspace> squareField(int n) {
    auto ws = bench::syntheticField(n);
    ws->display.lines(fTemperature) = {ThirtyLevels};
    return ws;
}

int usage() {
    std::fprintf(stderr, "usage: bench_display_isolines isolines N W H PNG REPEAT |\n"
                         "       eps RGN COMMAND W H EPS REPEAT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    NoProgress np;
    if (mode == "isolines" && argc == 7) {
        auto ws = squareField(std::atoi(argv[2]));
        FieldView v(*ws, np);
        v.setPaintBoxSize(std::atoi(argv[3]), std::atoi(argv[4]));
        v.InitChild();
        const DrawCommand& c = *findDrawCommand("isolines");
        const double t = leastOf(std::atoi(argv[6]), [&] {
            runDrawCommand(v, c);
            SaveBitmap(v, argv[5]);
        });
        std::printf("%.4f\n", t);
        return 0;
    }
    if (mode == "eps" && argc == 8) { // seconds, megabytes, seconds of the plain drawing
        // A region file with a smooth temperature, or "square:N" for the synthetic field.
        const std::string source = argv[2];
        std::unique_ptr<Workspace> owned;
        if (source.rfind("square:", 0) == 0) {
            owned = bench::syntheticField(std::atoi(source.c_str() + 7));
        } else {
            owned = std::make_unique<Workspace>();
            StderrMessages msg;
            loadRegion(*owned, source, msg);
            Model& m = owned->model;
            for (int i = m.iBegin; i <= m.iEnd; ++i)
                for (int j = m.jBegin; j <= m.jEnd; ++j)
                    for (int k = 1; k <= m.LayerCount(i, j); ++k)
                        m.Temperature(i, j, k) = float(bench::syntheticValue(i, j) - 0.3 * k);
            m.Temperature.presence() = 0;
            m.fieldName(fTemperature) = "Temperature";
            m.CurField = fTemperature;
            resetDisplaySettings(m, owned->display);
        }
        Workspace& ws = *owned;
        FieldView v(ws, np);
        v.setPaintBoxSize(std::atoi(argv[4]), std::atoi(argv[5]));
        v.InitChild();
        const DrawCommand& c = *findDrawCommand(argv[3]);
        const int repeat = std::atoi(argv[7]);
        const double plain = leastOf(repeat, [&] { runDrawCommand(v, c); });
        const double t = leastOf(repeat, [&] { SaveAsPostscript(v, argv[6]); });
        std::printf("%.4f %.3f %.4f\n", t, double(std::filesystem::file_size(argv[6])) / 1e6,
                    plain);
        return 0;
    }
    return usage();
}
