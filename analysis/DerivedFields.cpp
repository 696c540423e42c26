/*
 * Derives one oceanographic quantity for every water cell of the region from the loaded
 * temperature and salinity fields. deriveField finds the source slots, refuses when one is missing
 * and hands deriveValues the target slot's memory. deriveValues walks every column with one
 * ColumnDeriver. For each column, readColumn fills samples_ with absolute salinity, conservative
 * temperature, and pressure and gravity from LevelCache. derive then writes either one value per
 * layer or one surface value repeated down the column; the count of out-of-range samples comes
 * back for a single warning.
 */
#include "analysis/DerivedFields.h"

#include "core/Coordinates.h"
#include "core/Format.h"
#include "core/Palette.h"
#include "core/Teos10.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

namespace quorlen {
namespace {

// derivedQuantityInfo indexes this table by the enum's value, so its rows must stay in the order
// of DerivedQuantity's enumerators.
constexpr std::array<DerivedQuantityInfo, 8> kQuantities{{
    {DerivedQuantity::Density, "density", "In-situ density (kg/m\u00b3)", false},
    {DerivedQuantity::Sigma0, "sigma0", "Potential density anomaly (kg/m\u00b3)", false},
    {DerivedQuantity::Theta, "theta", "Potential temperature (\u00b0C)", false},
    {DerivedQuantity::Ct, "ct", "Conservative temperature (\u00b0C)", false},
    {DerivedQuantity::N2, "n2", "Buoyancy frequency N\u00b2 (1/s\u00b2)", false},
    {DerivedQuantity::SoundSpeed, "soundspeed", "Sound speed (m/s)", false},
    {DerivedQuantity::Mld, "mld", "Mixed-layer depth (m)", true},
    {DerivedQuantity::MaxN2Depth, "maxn2depth", "Depth of the strongest N\u00b2 (m)", true},
}};

// Each byte goes through unsigned char because std::tolower is undefined for negative char values
// other than EOF.
std::string lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return r;
}

// Only `name` is lowered, so `word` must already be lower case; "Potential Temperature (°C)"
// matches "potential temperature".
bool startsWithWord(std::string_view name, std::string_view word) {
    return lower(name).starts_with(word);
}

// The equation holds for practical salinity 0..42 and water no colder than -2 °C.
bool inRange(double s, double t) {
    // There is no upper bound on temperature; cells with missing values never reach this, since
    // readColumn tests isValue first.
    return s >= 0.0 && s <= 42.0 && t >= -2.0;
}

// One cell layer of a column as the equation sees it.
struct Sample {
    // A missing value leaves this false without counting; an out-of-range pair leaves it false and
    // is counted as rejected.
    bool present = false; // both values there and inside the equation's range
    double z = 0;         // depth of the layer's middle, m
    double sa = 0, ct = 0, p = 0, g = 0;
    // Keeping the loaded value lets Theta return a potential temperature as it came instead of
    // converting it back from ct.
    double source = 0; // the temperature as loaded, for the potential temperature
};

// Pressure and gravity at a layer middle depend only on latitude and depth, and the cells
// of a row share their latitude unless the grid is projected: keep them per latitude and
// layer (a bottom layer of another depth is computed afresh), within bounds.
struct Level {
    double z = -1, p = 0, g = 0;
};
class LevelCache {
  public:
    // Consecutive calls with the same latitude reuse the selected vector; a new latitude looks it
    // up in the map, which keeps node addresses stable, so levels_ stays valid until the next
    // clear.
    const Level& at(double lat, int k, double z) {
        if (lat != lat_) {
            // Clearing bounds memory on projected grids; levels_ is reselected on the next line,
            // so it never points into the cleared map.
            if (byLatitude_.size() >= 4096) byLatitude_.clear();
            lat_ = lat;
            levels_ = &byLatitude_[lat];
        }
        // New entries start at z = -1, which forces a computation for any other depth on first
        // use.
        if (std::size_t(k) >= levels_->size()) levels_->resize(std::size_t(k) + 1);
        Level& l = (*levels_)[std::size_t(k)];
        // A level is recomputed only when its depth changes, e.g. a thinner bottom layer at the
        // same latitude and index.
        if (l.z != z) {
            l.z = z;
            l.p = teos10::pressureFromDepth(z, lat);
            l.g = teos10::gravity(lat, l.p);
        }
        return l;
    }

  private:
    double lat_ = std::numeric_limits<double>::quiet_NaN();
    std::vector<Level>* levels_ = nullptr;
    std::map<double, std::vector<Level>> byLatitude_;
};

class ColumnDeriver {
  public:
    // The source slots are dereferenced unchecked, so callers must first have had no refusal from
    // deriveRefusal.
    ColumnDeriver(const Workspace& ws, const DeriveSources& src, DerivedQuantity q,
                  double threshold)
        : ws_(ws), m_(ws.model), q_(q), threshold_(threshold),
          temperature_(*m_.field3D(src.temperature)), salinity_(*m_.field3D(src.salinity)),
          tKind_(temperatureKindOfName(m_.fieldName(src.temperature))),
          sKind_(salinityKindOfName(m_.fieldName(src.salinity))) {}

    // Fills the column's layers 1..c of `out`; returns the samples out of range.
    std::size_t derive(int i, int j, float* out) {
        const int c = m_.LayerCount(i, j);
        if (c <= 0) return 0;
        const double lat = latitudeOf(ws_, i, j);
        const std::size_t rejected = readColumn(i, j, c, lat);
        // A surface quantity computes one value and copies it into out[1..c]; with c = 5, all five
        // layers get the same number.
        if (derivedQuantityInfo(q_).surface) {
            const float v = float(surfaceValue(i, j, c));
            std::fill(out + 1, out + c + 1, v);
        } else {
            for (int k = 1; k <= c; ++k)
                out[k] = float(layerValue(k, c));
        }
        return rejected;
    }

  private:
    // samples_ is indexed by layer, with entry 0 unused; every sample is reset, so nothing from
    // the previous column survives.
    std::size_t readColumn(int i, int j, int c, double lat) {
        samples_.assign(std::size_t(c) + 1, Sample{});
        const float* t = temperature_.column(i, j);
        const float* s = salinity_.column(i, j);
        const float* h = m_.Thickness.column(i, j);
        std::size_t rejected = 0;
        for (int k = 1; k <= c; ++k) {
            Sample& x = samples_[std::size_t(k)];
            // Middle of layer k: with LayerDepth[0] = 0 and h[1] = 10, layer 1 gets z = 5 m.
            x.z = double(m_.LayerDepth[std::size_t(k - 1)]) + 0.5 * double(h[k]);
            const double tv = t[k], sv = s[k];
            if (!isValue(tv) || !isValue(sv)) continue;
            if (!inRange(sv, tv)) {
                ++rejected;
                continue;
            }
            x.present = true;
            // Pressure and gravity are looked up only for present samples; absent ones keep p = g
            // = 0 and are never used.
            const Level& level = levels_.at(lat, k, x.z);
            x.p = level.p;
            x.g = level.g;
            // Everything downstream works in absolute salinity and conservative temperature,
            // whatever the source fields hold.
            x.sa = sKind_ == SalinityKind::Absolute ? sv : teos10::absoluteSalinity(sv);
            x.source = tv;
            switch (tKind_) {
            case TemperatureKind::InSitu:
                x.ct = teos10::conservativeTemperature(x.sa, tv, x.p);
                break;
            case TemperatureKind::Potential:
                x.ct = teos10::conservativeFromPotential(x.sa, tv);
                break;
            case TemperatureKind::Conservative:
                x.ct = tv;
                break;
            }
        }
        return rejected;
    }

    // N² between the middles of layers k and k + 1, or nothing.
    std::optional<double> n2Below(int k, int c) const {
        if (k >= c) return std::nullopt;
        const Sample& a = samples_[std::size_t(k)];
        const Sample& b = samples_[std::size_t(k + 1)];
        if (!a.present || !b.present) return std::nullopt;
        return teos10::buoyancyFrequency2({a.sa, a.ct, a.p}, {b.sa, b.ct, b.p}, a.g, b.g);
    }

    double layerValue(int k, int c) const {
        const Sample& x = samples_[std::size_t(k)];
        // N² is tested first because its value for layer k needs layer k + 1 as well; n2Below
        // checks both samples.
        if (q_ == DerivedQuantity::N2) return n2Below(k, c).value_or(MissingValue);
        if (!x.present) return MissingValue;
        switch (q_) {
        case DerivedQuantity::Density:
            return teos10::density(x.sa, x.ct, x.p);
        case DerivedQuantity::Sigma0:
            return teos10::potentialDensityAnomaly(x.sa, x.ct);
        case DerivedQuantity::Theta:
            switch (tKind_) {
            case TemperatureKind::InSitu:
                return teos10::potentialTemperature(x.sa, x.source, x.p);
            case TemperatureKind::Potential:
                return x.source;
            case TemperatureKind::Conservative:
                return teos10::potentialFromConservative(x.sa, x.ct);
            }
            // An unlisted temperature kind falls through to MissingValue.
            break;
        case DerivedQuantity::Ct:
            return x.ct;
        case DerivedQuantity::SoundSpeed:
            return teos10::soundSpeed(x.sa, x.ct, x.p);
        default:
            break;
        }
        return MissingValue;
    }

    double surfaceValue(int i, int j, int c) {
        // The strictly greater test keeps the shallowest of equal maxima. The depth recorded is
        // LayerDepth[k], the boundary between layers k and k + 1 as readColumn's middles place it.
        // A column without any N² gives MissingValue.
        if (q_ == DerivedQuantity::MaxN2Depth) {
            std::optional<double> best;
            double depth = MissingValue;
            for (int k = 1; k < c; ++k) {
                const auto n2 = n2Below(k, c);
                if (n2 && (!best || *n2 > *best)) {
                    best = n2;
                    depth = double(m_.LayerDepth[std::size_t(k)]);
                }
            }
            return depth;
        }
        // The mixed layer is measured against the surface sample, so a column without one has no
        // depth.
        if (!samples_[1].present) return MissingValue;
        // Reused from column to column: a mixed-layer field visits every water column.
        std::vector<double>& z = columnDepths_;
        std::vector<double>& sigma = columnSigma0_;
        z.clear();
        sigma.clear();
        for (int k = 1; k <= c; ++k) {
            const Sample& x = samples_[std::size_t(k)];
            if (!x.present) continue;
            z.push_back(x.z);
            sigma.push_back(teos10::potentialDensityAnomaly(x.sa, x.ct));
        }
        // Only present samples are passed, so gaps are bridged by interpolating between their
        // neighbours.
        return mixedLayerDepth(z, sigma, threshold_, double(m_.Depth(i, j)));
    }

    const Workspace& ws_;
    const Model& m_;
    DerivedQuantity q_;
    double threshold_;
    const Field3D& temperature_;
    const Field3D& salinity_;
    TemperatureKind tKind_;
    SalinityKind sKind_;
    // Kept as a member so its capacity carries over from column to column.
    std::vector<Sample> samples_;
    LevelCache levels_;
    std::vector<double> columnDepths_, columnSigma0_;
};

} // namespace

const std::array<DerivedQuantityInfo, 8>& derivedQuantities() {
    return kQuantities;
}

const DerivedQuantityInfo& derivedQuantityInfo(DerivedQuantity q) {
    return kQuantities[std::size_t(q)];
}

// Keys in the table are lower case, so lowering the argument makes the match case-insensitive.
std::optional<DerivedQuantity> derivedQuantityOfKey(std::string_view key) {
    const std::string k = lower(key);
    for (const DerivedQuantityInfo& d : kQuantities)
        if (k == d.key) return d.quantity;
    return std::nullopt;
}

double mixedLayerThreshold(const Settings& s) {
    // A missing, unparseable, zero or negative setting falls back to DefaultMixedLayerThreshold.
    const auto v = parseReal(s.value(MixedLayerThresholdSetting));
    return v && *v > 0 ? *v : DefaultMixedLayerThreshold;
}

TemperatureKind temperatureKindOfName(std::string_view name) {
    // Any name that starts with neither phrase, including an unnamed slot, is taken as in-situ
    // temperature.
    if (startsWithWord(name, "potential temperature")) return TemperatureKind::Potential;
    if (startsWithWord(name, "conservative temperature")) return TemperatureKind::Conservative;
    return TemperatureKind::InSitu;
}

SalinityKind salinityKindOfName(std::string_view name) {
    return startsWithWord(name, "absolute salinity") ? SalinityKind::Absolute
                                                     : SalinityKind::Practical;
}

DeriveSources deriveSources(const Model& m) {
    DeriveSources s;
    // The else-if gives a name that contains both words to temperature. The first slot found for
    // each role wins, and slots without data are skipped.
    for (int f : {fTemperature, fSalinity, fSubstance}) {
        const Field3D* a = m.field3D(f);
        if (!a || !a->holdsData()) continue;
        const std::string name = lower(m.fieldName(f));
        if (s.temperature == 0 && name.find("temperature") != std::string::npos)
            s.temperature = f;
        else if (s.salinity == 0 && name.find("salinity") != std::string::npos)
            s.salinity = f;
    }
    return s;
}

std::optional<std::string> deriveRefusal(const DeriveSources& s) {
    if (s.temperature == 0 && s.salinity == 0)
        return "Deriving needs temperature and salinity fields: neither is loaded";
    if (s.temperature == 0)
        return "Deriving needs temperature and salinity fields: temperature is not loaded";
    if (s.salinity == 0)
        return "Deriving needs temperature and salinity fields: salinity is not loaded";
    return std::nullopt;
}

double mixedLayerDepth(const std::vector<double>& depths, const std::vector<double>& sigma0,
                       double threshold, double bottom) {
    if (sigma0.empty()) return MissingValue;
    // Example: σ0 = {25.00, 25.01, 25.05} at depths {5, 15, 25} with threshold 0.03 gives limit
    // 25.03. The third sample exceeds it, f = 0.02 / 0.04 = 0.5, and the result is 15 + 0.5 × 10 =
    // 20 m. Because sigma0[n-1] ≤ limit < sigma0[n], the denominator is positive.
    const double limit = sigma0.front() + threshold;
    for (std::size_t n = 1; n < sigma0.size(); ++n) {
        if (sigma0[n] <= limit) continue;
        const double f = (limit - sigma0[n - 1]) / (sigma0[n] - sigma0[n - 1]);
        return depths[n - 1] + f * (depths[n] - depths[n - 1]);
    }
    return bottom;
}

DerivedField deriveValues(const Workspace& ws, const DeriveSources& src, DerivedQuantity q,
                          double threshold, Progress* progress, Field3D storage) {
    const Model& m = ws.model;
    DerivedField r;
    r.values = std::move(storage);
    r.values.allocate(m.layout);
    ColumnDeriver deriver(ws, src, q, threshold);
    // Progress steps once per i row, not per column.
    for (int i = m.iBegin; i <= m.iEnd; ++i) {
        for (int j = m.jBegin; j <= m.jEnd; ++j)
            r.outOfRange += deriver.derive(i, j, r.values.column(i, j));
        if (progress) progress->step();
    }
    r.values.presence() = 0;
    return r;
}

bool deriveField(Workspace& ws, DerivedQuantity q, int slot, Messages& msg, Progress* progress) {
    Model& m = ws.model;
    const DeriveSources src = deriveSources(m);
    // Nothing in the workspace is touched when the sources are incomplete.
    if (auto why = deriveRefusal(src)) {
        msg.error(*why);
        return false;
    }
    // Deriving again into the same slot computes into the slot's own memory: a fresh array
    // of a fine grid costs more in zeroed pages than many of the quantities themselves.
    Field3D storage;
    // A source slot is never moved out, because the deriver still reads it; deriving into it
    // builds a fresh array and only replaces the source once the values are done.
    if (slot != src.temperature && slot != src.salinity) storage = std::move(*m.field3D(slot));
    DerivedField r =
        deriveValues(ws, src, q, mixedLayerThreshold(ws.settings), progress, std::move(storage));
    *m.field3D(slot) = std::move(r.values);
    // Renaming the slot means a later deriveSources finds it under the derived name, not as
    // temperature or salinity.
    m.fieldName(slot) = derivedQuantityInfo(q).fieldName;
    if (slot == fSubstance) m.SubstancePresent = true;
    SetMinMaxPalette(m, ws.display);
    // All rejected samples across the region are reported in one message, not one per cell.
    if (r.outOfRange > 0)
        msg.warning(fmtW((long long)(r.outOfRange), 0) +
                    " values of temperature or salinity lie outside the range of the equation "
                    "of seawater (salinity 0 to 42, temperature from -2 \u00b0C) and were left "
                    "empty");
    return true;
}

} // namespace quorlen
