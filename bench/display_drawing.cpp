// Drawing benchmarks: colour drawing of a large synthetic field saved as PNG, facet colour
// and 3D surface of a region, the default drawing at start-up, and the growth of the
// facet depth order with the number of facets. Driven by bench/display.sh.
#include "bench/BenchSupport.h"
#include "core/Palette.h"
#include "core/RegionFile.h"
#include "display/DrawCommands.h"
#include "display/Facets.h"
#include "display/FieldView.h"
#include "display/ImageSaving.h"

#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace quorlen;
using bench::best;
using bench::cpuNow;
using bench::seconds;
using bench::smoothTemperature;
using bench::StderrMessages;
using bench::syntheticField;
using bench::syntheticValue;

namespace {

// Returns the process's peak resident set size so far as getrusage reports it (kilobytes on
// Linux). Because it is a high-water mark, the figure printed after the repeats covers field
// building, drawing and saving together, not a single repeat.
long peakKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Prints the accepted argument forms and returns 2, which main passes on as the exit status
// whenever the mode or the argument count does not match.
int usage() {
    std::fprintf(stderr,
                 "usage: bench_display_drawing table | colour N W H FILE fast|smart REPEAT |\n"
                 "       region RGN colour|surface W H REPEAT | startup RGN | sort\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Made before anything else and kept alive for the whole run. It takes argc by reference, so
    // Qt may remove its own options from argv before the mode checks below.
    QGuiApplication app(argc, argv);
    if (argc < 2) return usage();
    const std::string mode = argv[1];
    NoProgress np;
    StderrMessages msg;

    // A small synthetic field is built only to get the temperature palette. Each table entry is
    // printed as three integer channels, one colour per line.
    if (mode == "table") { // the palette's 256 colours for the matplotlib side
        auto ws = syntheticField(4);
        const Palette& p = ws->display.palette(fTemperature);
        for (Colour c : p.table)
            std::printf("%d %d %d\n", redOf(c), greenOf(c), blueOf(c));
        return 0;
    }
    // Needs exactly eight arguments; any other count falls through to usage. atoi gives 0 for text
    // that is not a number.
    if (mode == "colour" && argc == 8) {
        const int n = std::atoi(argv[2]), w = std::atoi(argv[3]), h = std::atoi(argv[4]);
        const std::string file = argv[5], kind = argv[6];
        const int repeat = std::atoi(argv[7]);
        auto ws = syntheticField(n);
        const Palette& p = ws->display.palette(fTemperature);
        // Goes to stderr, so stdout keeps the single result line the driving script reads.
        std::fprintf(stderr, "range %.9g %.9g step %g\n", p.min, p.max, p.zFillStep);
        FieldView v(*ws, np);
        v.setPaintBoxSize(w, h);
        v.InitChild();
        // Any kind other than "fast" selects the smart colour command.
        const DrawCommand& c = *findDrawCommand(kind == "fast" ? "fastcolour" : "smartcolour");
        std::vector<double> draw, total;
        for (int r = 0; r < repeat; ++r) {
            double d = 0;
            // t times the drawing and the PNG save together, and d times the drawing alone inside
            // it. The save cost is therefore t − d: for example, t = 0.30 and d = 0.12 leave 0.18
            // s.
            double t = seconds([&] {
                d = seconds([&] { runDrawCommand(v, c); });
                SaveBitmap(v, file);
            });
            draw.push_back(d);
            total.push_back(t);
        }
        // Takes the best total and the best drawing time separately, so the two may come from
        // different repeats.
        std::printf("%.4f %.4f %ld\n", best(total), best(draw), peakKiB());
        return 0;
    }
    if (mode == "region" && argc == 7) {
        Workspace ws;
        loadRegion(ws, argv[2], msg);
        smoothTemperature(ws.model);
        resetDisplaySettings(ws.model, ws.display);
        ws.model.CurField = fTemperature;
        FieldView v(ws, np);
        v.setPaintBoxSize(std::atoi(argv[4]), std::atoi(argv[5]));
        v.InitChild();
        const DrawCommand& c = *findDrawCommand(argv[3]);
        std::vector<double> times;
        // atoi(argv[6]) is evaluated again on every pass of the loop condition.
        for (int r = 0; r < std::atoi(argv[6]); ++r)
            times.push_back(seconds([&] { runDrawCommand(v, c); }));
        std::printf("%.4f %ld\n", best(times), peakKiB());
        return 0;
    }
    // Five runs, each on a fresh Workspace. The Workspace is built outside the timed lambda, so
    // only loading, view setup and the default drawing are counted.
    if (mode == "startup" && argc == 3) {
        std::vector<double> times;
        for (int r = 0; r < 5; ++r) {
            Workspace ws;
            times.push_back(seconds([&] {
                loadRegion(ws, argv[2], msg);
                FieldView v(ws, np);
                v.setPaintBoxSize(638, 450); // the client area of a new child window
                v.InitChild();
                DrawDefault(v);
            }));
        }
        std::printf("%.4f\n", best(times));
        return 0;
    }
    // For each size, the facets are built once and only drawingOrder is timed, best of three
    // calls. The last column is seconds per f·log2 f in nanoseconds. For example, f = 10⁶ and t =
    // 0.2 give 0.2 / 1.99e7 × 1e9 ≈ 10. A steady value across sizes means n log n growth.
    if (mode == "sort") { // facets of an n x n surface: build and depth order
        for (int n : {125, 250, 500, 1000, 2000}) {
            auto ws = syntheticField(n);
            FieldView v(*ws, np);
            v.setPaintBoxSize(1000, 1000);
            v.InitChild();
            // The view's page is set up before the facet set is made from the view's projection
            // and filled by SetSurface.
            v.PageInit(true);
            FacetSet s(v.projection());
            SetSurface(v, s);
            double t = best({seconds([&] { (void)s.drawingOrder(); }),
                             seconds([&] { (void)s.drawingOrder(); }),
                             seconds([&] { (void)s.drawingOrder(); })});
            double f = double(s.size());
            std::printf("%d %.0f %.4f %.3g\n", n, f, t, t / (f * std::log2(f)) * 1e9);
        }
        return 0;
    }
    // Reached for any other mode or a wrong argument count.
    return usage();
}
