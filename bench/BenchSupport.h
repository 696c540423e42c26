// What the benchmark programs share: messages on standard error that answer questions as
// an unattended run does, the processor time of the process, and a smooth synthetic field.
#pragma once

#include "core/Messages.h"
#include "core/Palette.h"
#include "core/Workspace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorlen::bench {

struct StderrMessages final : Messages {
    void warning(const std::string& t) override {
        std::fprintf(stderr, "warning: %s\n", t.c_str());
    }
    void error(const std::string& t) override { std::fprintf(stderr, "error: %s\n", t.c_str()); }
    void information(const std::string&) override {}
    Answer confirm(const std::string&, Answer a) override { return a; }
};

// Processor time of this process: the machine may be shared, and comparisons with other
// programs are made on the time each side actually computes.
inline double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The least processor time of `repeat` calls of f.
template <class F> double leastOf(int repeat, F f) {
    double least = 1e300;
    for (int r = 0; r < repeat; ++r) {
        const double t0 = cpuNow();
        f();
        least = std::min(least, cpuNow() - t0);
    }
    return least;
}

// A square region of n x n water cells, one layer, with a smooth temperature from 5 to 25.
// The values the matplotlib sides compute too: single precision, as fields are stored.
inline float syntheticValue(int i, int j) {
    return float(15.0 + 10.0 * std::sin(i / 50.0) * std::cos(j / 70.0));
}

inline std::unique_ptr<Workspace> syntheticField(int n) {
    auto ws = std::make_unique<Workspace>();
    Model& m = ws->model;
    m.iEnd = m.jEnd = n;
    m.nLayers = 1;
    m.LayerDepth[1] = 999999.9f;
    m.allocateDepth();
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            m.Depth(i, j) = 20;
    m.setupRegion();
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j)
            m.Temperature(i, j, 1) = syntheticValue(i, j);
    m.Temperature.presence() = 0;
    m.setDefaultFieldNames();
    m.CurField = fTemperature;
    m.RegionLoaded = true;
    resetDisplaySettings(m, ws->display);
    return ws;
}

inline double seconds(const std::function<void()>& f) {
    double t0 = cpuNow();
    f();
    return cpuNow() - t0;
}

// The fastest of the repeats: on a shared machine the others only measure the neighbours.
inline double best(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}

// A smooth temperature over a loaded region, layer by layer.
inline void smoothTemperature(Model& m) {
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j)
            for (int k = 1; k <= m.LayerCount(i, j); ++k)
                m.Temperature(i, j, k) =
                    float(4 + 12.0 * (1 - double(j) / m.jEnd) + 2 * std::sin(i / 10.0) - 0.3 * k);
    m.Temperature.presence() = 0;
    m.fieldName(fTemperature) = "Temperature";
}

// The region c with every cell split into s x s cells of the same depth.
inline void finerRegion(const Model& c, Model& f, int s) {
    f.iBegin = f.jBegin = 1;
    f.iEnd = c.iEnd * s;
    f.jEnd = c.jEnd * s;
    f.CellSize = c.CellSize / s;
    f.LatOrigin = c.LatOrigin;
    f.LonOrigin = c.LonOrigin;
    f.nLayers = c.nLayers;
    f.LayerDepth = c.LayerDepth;
    f.minDel = c.minDel;
    f.allocateDepth();
    for (int i = 1; i <= f.iEnd; ++i)
        for (int j = 1; j <= f.jEnd; ++j)
            f.Depth(i, j) = c.Depth((i - 1) / s + 1, (j - 1) / s + 1);
    f.setupRegion();
    f.RegionLoaded = true;
}

} // namespace quorlen::bench
