// Derived fields over a region the size of the 4x finer Baltic grid (512 x 584 cells, 15
// layers): σ0 and N² from conservative temperature and absolute salinity, as the TEOS-10
// toolbox takes them, and from in-situ temperature and practical salinity. Compared with
// gsw on numpy by bench/analysis_derive.sh. Prints processor seconds, least of the repeats.
#include "analysis/DerivedFields.h"
#include "bench/BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <string>

using namespace quorlen;
using bench::leastOf;
using bench::StderrMessages;

namespace {

constexpr int kNi = 512, kNj = 584, kLayers = 15;

// Layers 10 m thick down to 140 m, every cell 200 m deep; latitude 54° N upwards in rows of
// one nautical mile. The values: single precision, as the numpy side computes them.
float temperatureOf(int i, int j, int k) {
    return float(16.0 - 0.8 * k + std::sin(i / 40.0) * std::cos(j / 60.0));
}
float salinityOf(int i, int j, int k) {
    return float(7.0 + 0.6 * k + 0.5 * std::cos(i / 30.0) * std::sin(j / 50.0));
}

std::unique_ptr<Workspace> region(bool conservative) {
    auto ws = std::make_unique<Workspace>();
    Model& m = ws->model;
    m.iEnd = kNi;
    m.jEnd = kNj;
    m.nLayers = kLayers;
    m.CellSize = 1852;
    m.LatOrigin = 54;
    m.LonOrigin = 15;
    for (int k = 1; k < kLayers; ++k)
        m.LayerDepth[std::size_t(k)] = float(10 * k);
    m.allocateDepth();
    for (int i = 1; i <= kNi; ++i)
        for (int j = 1; j <= kNj; ++j)
            m.Depth(i, j) = 200;
    m.setupRegion();
    m.RegionLoaded = true;
    m.setDefaultFieldNames();
    if (conservative) {
        m.fieldName(fTemperature) = "Conservative temperature";
        m.fieldName(fSalinity) = "Absolute salinity";
    }
    for (int i = 1; i <= kNi; ++i)
        for (int j = 1; j <= kNj; ++j)
            for (int k = 1; k <= kLayers; ++k) {
                m.Temperature(i, j, k) = temperatureOf(i, j, k);
                m.Salinity(i, j, k) = salinityOf(i, j, k);
            }
    m.Temperature.presence() = m.Salinity.presence() = 0;
    return ws;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_analysis_derive conservative|insitu REPEAT\n");
        return 2;
    }
    auto ws = region(std::string(argv[1]) == "conservative");
    StderrMessages msg;
    const double t = leastOf(std::atoi(argv[2]), [&] {
        deriveField(*ws, DerivedQuantity::Sigma0, fSubstance, msg);
        deriveField(*ws, DerivedQuantity::N2, fSubstance, msg);
    });
    std::printf("%.4f\n", t);
    return 0;
}
