// A T–S diagram of 100,000 samples drawn and saved as PNG, potential temperatures and the
// σ0 isopycnals included; compared with matplotlib's scatter and contour by
// bench/display_tsdiagram.sh. Prints processor seconds, least of the repeats.
#include "bench/BenchSupport.h"
#include "display/TsDiagram.h"

#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace quorlen;
using bench::leastOf;

namespace {

// Sample n of the synthetic stations: 100 samples per station down to 200 m, the values the
// Python side computes too.
TsPoint sampleOf(int n) {
    const int station = n / 100, level = n % 100;
    const double depth = 2.0 * level;
    const double t = 4 + 12 * std::exp(-depth / 40.0) + 2 * std::sin(station * 0.37);
    const double s = 7 + 10 * depth / 200.0 + std::cos(station * 0.21);
    return {"1/" + std::to_string(station), 55 + (station % 100) * 0.1, depth, t, s};
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 6) {
        std::fprintf(stderr, "usage: bench_display_tsdiagram N W H PNG REPEAT\n");
        return 2;
    }
    const int n = std::atoi(argv[1]);
    const double t = leastOf(std::atoi(argv[5]), [&] {
        std::vector<TsPoint> samples;
        samples.reserve(std::size_t(n));
        for (int k = 0; k < n; ++k)
            samples.push_back(sampleOf(k));
        TsDiagram d(std::move(samples));
        d.setSize(std::atoi(argv[2]), std::atoi(argv[3]));
        d.save(argv[4]);
    });
    std::printf("%.4f\n", t);
    return 0;
}
