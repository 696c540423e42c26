// Benchmark of the netCDF-CF fields: "make" builds the Baltic grid four times finer in each
// direction (512 x 584 cells, 15 layers) with temperature and salinity and writes it;
// "write" and "read" time one write or one read of such a file in processor seconds.
#include "bench/BenchSupport.h"
#include "core/FieldFile.h"
#include "core/MemoryPolicy.h"
#include "core/NetCdfFile.h"
#include "core/RegionFile.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <sys/resource.h>

using namespace quorlen;

namespace {

// Processor seconds of this process and of the children it waited for: the reader reads a
// file's header in a child process first.
double cpuWithChildren() {
    rusage r{};
    getrusage(RUSAGE_CHILDREN, &r);
    const auto seconds = [](const timeval& t) {
        return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
    };
    return bench::cpuNow() + seconds(r.ru_utime) + seconds(r.ru_stime);
}

int usage() {
    std::fputs("usage: bench_core_netcdf make REGION OUT.nc\n"
               "       bench_core_netcdf write IN.nc OUT.nc\n"
               "       bench_core_netcdf read IN.nc\n",
               stderr);
    return 2;
}

int make(const std::string& region, const std::string& out) {
    Workspace coarse;
    bench::StderrMessages msg;
    loadRegion(coarse, region, msg);
    Workspace ws;
    Model& m = ws.model;
    bench::finerRegion(coarse.model, m, 4);
    for (int i = 1; i <= m.iEnd; ++i)
        for (int j = 1; j <= m.jEnd; ++j)
            for (int k = 1; k <= m.LayerCount(i, j); ++k) {
                // Two decimals, as field files and observations carry them.
                m.Salinity(i, j, k) =
                    float(std::round((6 + k * 0.4 + std::sin(i / 40.0)) * 100) / 100);
                m.Temperature(i, j, k) =
                    float(std::round((16 - k * 0.8 + 2 * std::cos(j / 60.0)) * 100) / 100);
            }
    m.Salinity.presence() = m.Temperature.presence() = 0;
    m.setDefaultFieldNames();
    for (int f : {fSubstance, fVelocity, fLevel, fAirPressure, fAirTemperature, fWind})
        m.fieldName(f).clear();
    writeNetCdf(ws, out, "Quorlen bench");
    std::printf("cells=%d x %d layers=%d\n", m.iEnd, m.jEnd, m.nLayers);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse(); // as the program's main() does
    if (argc < 3) return usage();
    const std::string cmd = argv[1];
    try {
        if (cmd == "make" && argc == 4) return make(argv[2], argv[3]);
        Workspace ws;
        bench::StderrMessages msg;
        NoProgress progress;
        if (cmd == "read" && argc == 3) {
            const double t0 = cpuWithChildren();
            readFields(ws, argv[2], msg, progress);
            std::printf("seconds=%.4f\n", cpuWithChildren() - t0);
            return 0;
        }
        if (cmd == "write" && argc == 4) {
            readFields(ws, argv[2], msg, progress);
            const double t0 = cpuWithChildren();
            writeNetCdf(ws, argv[3], "Quorlen bench");
            std::printf("seconds=%.4f\n", cpuWithChildren() - t0);
            return 0;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_core_netcdf: %s\n", e.what());
        return 1;
    }
    return usage();
}
