// Volumes and new grids: "Calculate" with two isosurfaces over the Baltic four times finer in
// each direction (512 x 584 cells, 15 layers) beside a full selection and a bare pass summing
// thickness x area over the same cells; and a new grid with lake removal and smoothing of a
// 4000 x 4000 synthetic region, its steps timed, its peak memory read, and its depths written
// for the scipy side. Times are processor seconds (the least of the runs): the machine may be
// shared.
#include "analysis/Calculate.h"
#include "analysis/NewRegionGrid.h"
#include "analysis/TukeyFilter.h"
#include "bench/BenchSupport.h"
#include "core/RegionFile.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sys/resource.h>

using namespace quorlen;

namespace {

double peakMiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void calculateBench(const std::string& region) {
    Workspace coarse;
    bench::StderrMessages msg;
    loadRegion(coarse, region, msg);
    Workspace ws;
    Model& m = ws.model;
    bench::finerRegion(coarse.model, m, 4);
    long long layerCells = 0;
    for (int i = 1; i <= m.iEnd; ++i)
        for (int j = 1; j <= m.jEnd; ++j)
            for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                m.Salinity(i, j, k) = float(6 + k * 0.4 + std::sin(i / 40.0));
                m.Temperature(i, j, k) = float(16 - k * 0.8 + 2 * std::cos(j / 60.0));
                ++layerCells;
            }
    m.Salinity.presence() = m.Temperature.presence() = 0;
    m.setDefaultFieldNames();
    m.fieldName(fLevel).clear();
    const CalculateArea all{1, m.iEnd, 1, m.jEnd};

    CalculateParams iso;
    iso.iso1 = true;
    iso.lo1 = 7;
    iso.hi1 = 10;
    iso.iso2 = true;
    iso.lo2 = 6;
    iso.hi2 = 12;
    double volume = 0;
    const double tIso =
        bench::leastOf(5, [&] { volume = calculateVolumes(m, ws.projection, all, iso).V; });
    const double tFull = bench::leastOf(5, [&] { calculateVolumes(m, ws.projection, all, {}); });
    double bare = 0;
    const double tBare = bench::leastOf(5, [&] {
        bare = 0;
        for (int i = 1; i <= m.iEnd; ++i)
            for (int j = 1; j <= m.jEnd; ++j) {
                const double a = cellArea(m, ws.projection, i, j);
                const float* th = m.Thickness.column(i, j);
                for (int k = 1, n = m.LayerCount(i, j); k <= n; ++k)
                    bare += th[k] * a;
            }
    });
    std::printf("calc_cells=%d\ncalc_layer_cells=%lld\n", m.iEnd * m.jEnd, layerCells);
    std::printf("calc_iso_seconds=%.5f\ncalc_full_seconds=%.5f\ncalc_bare_seconds=%.5f\n", tIso,
                tFull, tBare);
    std::printf("calc_iso_volume_km3=%.3f\ncalc_full_volume_km3=%.3f\n", volume * 1e-9,
                bare * 1e-9);
}

// Depth of the synthetic region: a sea with islands, and lakes cut off by a ring of land.
float syntheticDepth(int i, int j) {
    const double d = 40 + 30 * std::sin(i / 170.0) * std::cos(j / 230.0);
    const double ring = std::hypot(i - 3000.0, j - 1000.0);
    if (ring > 300 && ring < 340) return 0;
    return d < 15 ? 0.0f : float(d);
}

void newGridBench(const std::string& out) {
    const int n = 4000;
    Workspace ws;
    Model& m = ws.model;
    m.iEnd = m.jEnd = n;
    m.CellSize = 500;
    m.LatOrigin = 54;
    m.LonOrigin = 10;
    m.nLayers = 5;
    const float bounds[] = {0, 5, 10, 20, 40};
    for (int k = 0; k < 5; ++k)
        m.LayerDepth[std::size_t(k)] = bounds[k];
    m.allocateDepth();
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            m.Depth(i, j) = syntheticDepth(i, j);
    const double before = peakMiB();
    const NewGridArea area{1, n, 1, n};
    bench::StderrMessages msg;

    NewGridParams p;
    p.n = 1;
    p.boundaries = newGridBoundaryLines(m, area);
    p.newMinDel = 0.5;
    p.fileName = out + "/plain.rgn";
    const double tPlain = bench::leastOf(1, [&] { writeNewRegionGrid(ws, area, p, msg); });
    p.removeLakes = true;
    p.xIndex = 100;
    p.yIndex = 100;
    p.useTukey = true;
    p.fileName = out + "/new.rgn";
    const double tAll = bench::leastOf(1, [&] {
        if (!writeNewRegionGrid(ws, area, p, msg)) std::fprintf(stderr, "newgrid refused\n");
    });
    const double peak = peakMiB();

    // The computing steps alone, for the side by side with scipy.
    Field2D D;
    const double tAverage = bench::leastOf(1, [&] { D = averagedDepths(m, area, 1); });
    const double tLakes = bench::leastOf(1, [&] { removeLakes(D, 99, 99); });
    const double tSmooth = bench::leastOf(1, [&] { TukeyFilter(D, 0, n - 1, 0, n - 1, 1e-6); });
    double kept = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            kept += D(i, j) > 0;
    // The synthetic depths for the other side, as raw single-precision rows.
    std::ofstream raw(out + "/depth.f32", std::ios::binary);
    for (int i = 1; i <= n; ++i)
        raw.write(reinterpret_cast<const char*>(&m.Depth(i, 1)),
                  std::streamsize(n * sizeof(float)));

    std::printf("grid_plain_seconds=%.3f\ngrid_seconds=%.3f\n", tPlain, tAll);
    std::printf("grid_average_seconds=%.3f\ngrid_lakes_seconds=%.3f\ngrid_smooth_seconds=%.3f\n",
                tAverage, tLakes, tSmooth);
    std::printf("grid_peak_mib=%.1f\ngrid_region_mib=%.1f\ngrid_wet_kept=%.0f\n", peak, before,
                kept);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REGION OUTDIR\n", argv[0]);
        return 2;
    }
    // The grid first: the peak memory of the process is then the grid's.
    newGridBench(argv[2]);
    calculateBench(argv[1]);
    return 0;
}
