// Region model set-up, lookup and release.
#include "core/Model.h"

#include "core/Format.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fmt/format.h>

namespace quorlen {

// Names are indexed by field - FirstField, so this list keeps the order of the field numbers; a
// number outside the range gets an empty name.
const char* defaultFieldName(int field) {
    static constexpr const char* names[] = {"Salinity",     "Temperature",     "Substance",
                                            "Velocity",     "Level",           "Depth",
                                            "Air pressure", "Air temperature", "Wind"};
    if (field < FirstField || field > LastField) return "";
    return names[field - FirstField];
}

void Model::setDefaultFieldNames() {
    for (int f = FirstField; f <= LastField; ++f)
        fieldName(f) = defaultFieldName(f);
}

// Only these four fields have a layered array; every other field gets nullptr.
Field3D* Model::field3D(int field) {
    switch (field) {
    case fSalinity:
        return &Salinity;
    case fTemperature:
        return &Temperature;
    case fSubstance:
        return &Substance;
    case fVelocity:
        return &Velocity;
    default:
        return nullptr;
    }
}

// Reuses the non-const switch; the result goes back out as a pointer to const.
const Field3D* Model::field3D(int field) const {
    return const_cast<Model*>(this)->field3D(field);
}

// Velocity has a Field3D too, but only fields numbered up to fSubstance count here.
bool Model::holdsData(int field) const {
    const Field3D* a = field3D(field);
    return a && field <= fSubstance && a->holdsData();
}

void Model::allocateDepth() {
    Depth.allocate(iEnd, jEnd);
}

// A cell gets one layer for each top LayerDepth[k] lying more than minDel above its depth: tops 0,
// 5, 10, minDel 0.1 and depth 7 give 2. The layout built from these counts sizes every layered
// field, so this runs first.
void Model::countLayers() {
    LayerCount.allocate(iEnd, jEnd);
    for (int i = iBegin; i <= iEnd; ++i) {
        for (int j = jBegin; j <= jEnd; ++j) {
            double d = Depth(i, j);
            int c = 0;
            for (int k = 0; k < nLayers; ++k) {
                if (d - double(LayerDepth[std::size_t(k)]) > minDel) ++c;
            }
            LayerCount(i, j) = c;
        }
    }
    layout = std::make_shared<const LayerLayout>(LayerCount, iBegin, iEnd, jBegin, jEnd);
}

// Columns are indexed from 1; layer k runs from LayerDepth[k-1] to the next top, and the last
// layer runs to the cell's depth: tops 0, 5, 10 and depth 7 give 5 and 2.
void Model::computeThickness() {
    Thickness.allocate(layout);
    for (int i = iBegin; i <= iEnd; ++i) {
        for (int j = jBegin; j <= jEnd; ++j) {
            int c = LayerCount(i, j);
            float* t = Thickness.column(i, j);
            for (int k = 1; k <= c; ++k) {
                double lower = k < c ? double(LayerDepth[std::size_t(k)]) : double(Depth(i, j));
                t[k] = float(lower - double(LayerDepth[std::size_t(k - 1)]));
            }
        }
    }
}

// Counts come first, then thickness, then the fields sized by the layout; the air, wind and
// velocity arrays exist only for model results.
void Model::setupRegion() {
    countLayers();
    computeThickness();
    Level.allocate(iEnd, jEnd);
    DataDensity.allocate(iEnd, jEnd);
    Temperature.allocate(layout);
    Salinity.allocate(layout);
    Substance.allocate(layout);
    if (isModelResult) {
        AirPressure.allocate(iEnd, jEnd);
        AirTemperature.allocate(iEnd, jEnd);
        Wind.allocate(iEnd, jEnd);
        UVel.allocate(layout);
        VVel.allocate(layout);
        Velocity.allocate(layout);
    }
}

// k = 0 asks for the bottom layer, and fields numbered above fVelocity always read layer 1. An
// unallocated array and wind leave v at -500, which meets the same isValue test as a stored value.
// Velocity is the speed from UVel and VVel: 3 and 4 give 5.
std::optional<double> Model::cellValue(int f, int i, int j, int k) const {
    if (!usedCell(i, j) || f < FirstField || f > LastField || !LayerCount.allocated())
        return std::nullopt;
    if (f > fVelocity) k = 1;
    int c = LayerCount(i, j);
    if (k == 0) k = c;
    if (c <= 0 || c < k || k < 0) return std::nullopt;
    double v = -500;
    switch (f) {
    case fSalinity:
        v = Salinity.allocated() ? Salinity(i, j, k) : -500;
        break;
    case fTemperature:
        v = Temperature.allocated() ? Temperature(i, j, k) : -500;
        break;
    case fSubstance:
        v = Substance.allocated() ? Substance(i, j, k) : -500;
        break;
    case fVelocity:
        if (UVel.allocated() && VVel.allocated()) {
            double u = UVel(i, j, k), w = VVel(i, j, k);
            v = std::sqrt(u * u + w * w);
        }
        break;
    case fLevel:
        v = Level.allocated() ? Level(i, j) : -500;
        break;
    case fDepth:
        v = Depth(i, j);
        break;
    case fAirPressure:
        v = AirPressure.allocated() ? AirPressure(i, j) : -500;
        break;
    case fAirTemperature:
        v = AirTemperature.allocated() ? AirTemperature(i, j) : -500;
        break;
    default:
        break; // wind has no scalar value
    }
    if (!isValue(v)) return std::nullopt;
    return v;
}

// Bisects ascending LayerDepth. With tops 0, 5, 10, 20, lo 1, hi 4 and z 7: mid 2 raises lo to 2,
// mid 3 lowers hi to 3, and layer 2, spanning 5 to 10, is returned.
int Model::LayerOfDepth(double z, int lo, int hi) const {
    while (hi - lo >= 2) {
        int mid = int(roundHalfEven((lo + hi) / 2.0));
        if (double(LayerDepth[std::size_t(mid - 1)]) < z)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// TimeStamp is year times a million plus month times 10000 plus day times 100 plus hour; the
// fraction of the hour gives minutes and seconds, so 0.5 gives 30:00. A non-finite value reads as
// 0.
std::string Model::timeStampText() const {
    double a = std::isfinite(TimeStamp) ? TimeStamp : 0;
    double year = std::trunc(a / 1000000);
    a -= year * 1000000;
    double month = std::trunc(a / 10000);
    a -= month * 10000;
    double day = std::trunc(a / 100);
    a -= day * 100;
    double hour = std::trunc(a);
    double f = a - hour;
    double minute = std::trunc(f * 60);
    double second = roundHalfEven((f * 60 - minute) * 60);
    // Rounded seconds can reach 60, which carries into the minutes and then the hours.
    if (second == 60) {
        second = 0;
        ++minute;
    }
    if (minute == 60) {
        minute = 0;
        ++hour;
    }
    if (hour == 24) {
        hour = 0;
        // A carry past the last day of a month goes on into the next month and year, so
        // 23:59:59.9 on 31 December reads as midnight of 1 January.
        using namespace std::chrono;
        // The clamps keep the chrono constructors in range. A date that is not real, or a year the
        // clamp changed, just steps the day.
        year_month_day date{std::chrono::year(int(std::clamp(year, -30000.0, 30000.0))),
                            std::chrono::month(unsigned(std::clamp(month, 0.0, 13.0))),
                            std::chrono::day(unsigned(std::clamp(day, 0.0, 32.0)))};
        if (date.ok() && date.year() == std::chrono::year(int(year))) {
            year_month_day next{sys_days(date) + days(1)};
            year = int(next.year());
            month = unsigned(next.month());
            day = unsigned(next.day());
        } else {
            ++day;
        }
    }
    return fmt::format("{:04.0f}-{:02.0f}-{:02.0f} {:02.0f}:{:02.0f}:{:02.0f}", year, month, day,
                       hour, minute, second);
}

// The first field with a name is chosen, or LastField when no field has a name.
void Model::selectDefaults() {
    CurField = LastField;
    for (int f = FirstField; f <= LastField; ++f)
        if (!fieldName(f).empty()) {
            CurField = f;
            break;
        }
    CurLayer = 1;
}

void Model::release() {
    if (RegionLoaded) releaseArrays();
    RegionLoaded = false;
}

// Depth is not released here; layout is dropped after the fields that share it.
void Model::releaseArrays() {
    LayerCount.release();
    DataDensity.release();
    Thickness.release();
    Level.release();
    Temperature.release();
    Salinity.release();
    Substance.release();
    AirPressure.release();
    AirTemperature.release();
    Wind.release();
    UVel.release();
    VVel.release();
    Velocity.release();
    layout.reset();
    RegionLoaded = false;
}

} // namespace quorlen
