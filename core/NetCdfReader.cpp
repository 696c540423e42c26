// Reading a netCDF-CF field file: the files this program writes, and CF files with the same
// layout (layer x y x x variables over a grid this program can hold).
#include "core/CfTime.h"
#include "core/Coordinates.h"
#include "core/FieldReaders.h"
#include "core/GridHeader.h"
#include "core/NetCdfAttribute.h"
#include "core/NetCdfFile.h"
#include "core/NetCdfProbe.h"
#include "core/NetCdfVariables.h"
#include "core/PackedChunks.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <vector>

namespace quorlen::fieldfile {

using namespace netcdf;

namespace {

// Cells and layers a file may ask for before it is refused as unreasonable.
constexpr std::size_t MaxCells = 50'000'000;

class NcFile {
  public:
    explicit NcFile(const std::string& path) : path_(path) {
        requireSoundHeader(path);
        const int status = nc_open(path.c_str(), NC_NOWRITE, &nc_);
        if (status != NC_NOERR) {
            nc_ = -1;
            throw FileError(
                path, 0, std::string("not a readable netCDF file (") + nc_strerror(status) + ")");
        }
    }
    ~NcFile() { close(); }
    void close() {
        if (nc_ >= 0) nc_close(nc_);
        nc_ = -1;
    }
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;

    int id() const { return nc_; }
    const std::string& path() const { return path_; }
    [[noreturn]] void fail(const std::string& what) const { throw FileError(path_, 0, what); }

    std::optional<std::string> text(int var, const char* name) const {
        return netCdfTextAttribute(nc_, var, name);
    }
    std::optional<double> number(int var, const char* name) const {
        nc_type type;
        std::size_t len = 0;
        if (nc_inq_att(nc_, var, name, &type, &len) != NC_NOERR || len != 1 || type == NC_CHAR)
            return {};
        double v = 0;
        if (nc_get_att_double(nc_, var, name, &v) != NC_NOERR) return {};
        return v;
    }
    std::string varName(int var) const {
        char name[NC_MAX_NAME + 1] = {};
        nc_inq_varname(nc_, var, name);
        return name;
    }
    std::vector<int> dims(int var) const {
        int n = 0;
        check(nc_inq_varndims(nc_, var, &n), path_, "cannot read the variable " + varName(var));
        std::vector<int> d(std::size_t(std::max(n, 0)));
        if (n > 0) check(nc_inq_vardimid(nc_, var, d.data()), path_, "cannot read " + varName(var));
        return d;
    }
    std::size_t dimLength(int dim) const {
        std::size_t n = 0;
        check(nc_inq_dimlen(nc_, dim, &n), path_, "cannot read a dimension");
        return n;
    }
    std::string dimName(int dim) const {
        char name[NC_MAX_NAME + 1] = {};
        nc_inq_dimname(nc_, dim, name);
        return name;
    }
    int varCount() const {
        int n = 0;
        check(nc_inq_nvars(nc_, &n), path_, "cannot list the variables");
        return n;
    }
    std::optional<int> varNamed(const std::string& name) const {
        int v = -1;
        if (nc_inq_varid(nc_, name.c_str(), &v) != NC_NOERR) return {};
        return v;
    }
    std::optional<int> varWithStandardName(const std::string& sn) const {
        for (int v = 0, n = varCount(); v < n; ++v)
            if (text(v, "standard_name") == sn) return v;
        return {};
    }
    // The coordinate variable of a dimension (the variable of the same name), if any.
    std::optional<int> coordinateOf(int dim) const { return varNamed(dimName(dim)); }

    // All values of a variable that must hold exactly `count` of them.
    std::vector<double> doubles(int var, std::size_t count) const {
        std::size_t size = 1;
        for (int d : dims(var))
            size *= dimLength(d);
        if (size != count)
            fail("its variable " + varName(var) + " holds " + std::to_string(size) +
                 " values where the grid needs " + std::to_string(count));
        std::vector<double> v(count);
        check(nc_get_var_double(nc_, var, v.data()), path_,
              "cannot read " + varName(var) + " (is the file damaged or cut short?)");
        return v;
    }

  private:
    std::string path_;
    int nc_ = -1;
};

// Where a variable's plane lies among its dimensions: after dimensions of length 1 that
// other tools put first (a time of one step), with y before x or x before y.
struct Layout {
    std::size_t leading = 0; // dimensions of length 1 (or time) before the layer (or y and x)
    std::vector<std::size_t> start; // where in each leading dimension: the time step read
    bool transposed = false;        // x before y
    bool flipRows = false;          // rows run north to south (or y decreases)
};

// The factor and offset that turn values in `units` into the slot's `want` units; nullopt
// when this program does not know the conversion.
std::optional<std::pair<double, double>> unitConversion(std::string want, std::string units) {
    auto norm = [](std::string u) {
        std::string out;
        for (unsigned char c : u)
            if (c != ' ' && c != '*' && c != '^') out += char(std::tolower(c));
        return out;
    };
    units = norm(units);
    want = norm(want);
    auto in = [&](std::initializer_list<const char*> list) {
        for (const char* x : list)
            if (units == x) return true;
        return false;
    };
    using C = std::pair<double, double>;
    if (units.empty() || units == want) return C{1, 0};
    if (want == "degc") {
        if (in({"degree_c", "degrees_c", "deg_c", "degreec", "degreesc", "celsius",
                "degree_celsius", "degrees_celsius",
                "\xC2\xB0"
                "c"}))
            return C{1, 0};
        if (in({"k", "kelvin", "degk", "degree_k", "degrees_k"})) return C{1, -273.15};
    } else if (want == "1") {
        // Absolute salinity (g/kg) is kept as it stands; the field is named as such.
        if (in({"psu", "pss-78", "pss78", "pss", "0.001", "1e-3", "dimensionless", "unitless",
                "g/kg", "gkg-1", "g.kg-1"}))
            return C{1, 0};
    } else if (want == "cms-1") {
        if (in({"cm/s"})) return C{1, 0};
        if (in({"ms-1", "m/s", "m.s-1"})) return C{100, 0};
    } else if (want == "ms-1") {
        if (in({"m/s", "m.s-1"})) return C{1, 0};
    } else if (want == "m") {
        if (in({"meter", "meters", "metre", "metres"})) return C{1, 0};
        if (in({"cm"})) return C{0.01, 0};
    } else if (want == "hpa") {
        if (in({"mbar", "millibar", "mb"})) return C{1, 0};
        if (in({"pa"})) return C{0.01, 0};
    }
    return std::nullopt;
}

// Reads one variable's values, unpacking scale_factor/add_offset, converting its units to the
// slot's and turning the fill and missing values into "no value".
class Values {
  public:
    Values(const NcFile& f, int var, const Layout& layout, const char* slotUnits = "")
        : path_(f.path()), var_(var), name_(f.varName(var)), layout_(layout) {
        fill_ = f.number(var, "_FillValue");
        missing_ = f.number(var, "missing_value");
        scale_ = f.number(var, "scale_factor").value_or(1);
        offset_ = f.number(var, "add_offset").value_or(0);
        if (*slotUnits) {
            const std::string units = f.text(var, "units").value_or("");
            const auto c = unitConversion(slotUnits, units);
            if (!c)
                f.fail("its variable " + f.varName(var) + " is in \"" + units +
                       "\", which this program cannot convert to \"" + slotUnits + "\"");
            // Unpacking and conversion in one step: (v * scale + offset) * k + d.
            scale_ *= c->first;
            offset_ = offset_ * c->first + c->second;
        }
        check(nc_inq_vartype(f.id(), var, &type_), f.path(), "cannot read " + f.varName(var));
        // Every chunk is read once, whole: a cache would only hold (and fault in) a copy of
        // each. Files without chunks refuse the call, which changes nothing for them.
        nc_set_var_chunk_cache(f.id(), var, 0, 0, 0.0f);
        if (!fill_) {
            // netCDF's default fill value of the variable's type stands for "never written".
            if (type_ == NC_FLOAT) fill_ = NC_FILL_FLOAT;
            if (type_ == NC_DOUBLE) fill_ = NC_FILL_DOUBLE;
        }
        byPlanes_ = keptByPlanes(f);
    }
    const std::string& name() const { return name_; }
    // Whether the file keeps the values as singles or 16-bit integers in chunks that each
    // lie within one plane, filtered by at most shuffle and deflate: then a
    // PackedChunkReader can read them once the library has closed the file.
    bool byPlanes() const { return byPlanes_; }
    // Whether both give the same numbers of the same variable.
    bool sameAs(const Values& o) const {
        return var_ == o.var_ && scale_ == o.scale_ && offset_ == o.offset_;
    }

    // Layer `layer` of a 3D variable, or the whole of a 2D one (layer < 0): ny x nx values
    // as singles into `out`, rows south to north; "no value" is MissingValue. Read by
    // `packed` when given (byPlanes() said so and the library closed the file), else
    // through the `library`.
    void read(long layer, std::size_t ny, std::size_t nx, float* out, const NcFile* library,
              PackedChunkReader* packed = nullptr) const {
        const std::size_t count = ny * nx;
        std::vector<std::size_t> st(layout_.start), cn(layout_.leading, 1);
        if (layer >= 0) {
            st.push_back(std::size_t(layer));
            cn.push_back(1);
        }
        const std::vector<unsigned long long> leading(st.begin(), st.end());
        st.insert(st.end(), {0, 0});
        cn.push_back(layout_.transposed ? nx : ny);
        cn.push_back(layout_.transposed ? ny : nx);
        const std::string doing = "cannot read " + name_ + " (is the file damaged or cut short?)";
        const bool plain = type_ == NC_FLOAT && scale_ == 1 && offset_ == 0;
        if (packed) {
            try {
                if (type_ == NC_FLOAT) {
                    packed->readPlane(name_, leading, {out, count});
                    if (!plain) unpack(out, count, out);
                } else {
                    shorts_.resize(count);
                    packed->readPlane(name_, leading, std::span<std::int16_t>(shorts_));
                    // A 16-bit integer has few enough values to unpack each once.
                    if (unpacked_.empty()) {
                        std::vector<std::int16_t> all(1 << 16);
                        std::iota(all.begin(), all.end(), std::numeric_limits<std::int16_t>::min());
                        unpacked_.resize(all.size());
                        unpack(all.data(), all.size(), unpacked_.data());
                    }
                    for (std::size_t n = 0; n < count; ++n)
                        out[n] = unpacked_[std::size_t(shorts_[n] -
                                                       std::numeric_limits<std::int16_t>::min())];
                }
            } catch (const std::runtime_error&) {
                throw FileError(path_, 0, doing);
            }
        } else if (plain) {
            check(nc_get_vara_float(library->id(), var_, st.data(), cn.data(), out), path_, doing);
        } else {
            doubles_.resize(count);
            check(nc_get_vara_double(library->id(), var_, st.data(), cn.data(), doubles_.data()),
                  path_, doing);
            unpack(doubles_.data(), count, out);
        }
        if (plain) {
            // The usual case, the program's own files: no conversion at all.
            const float fill = fill_ ? float(*fill_) : std::nanf("");
            const float missing = missing_ ? float(*missing_) : std::nanf("");
            // Without branches, so that it runs on whole vectors.
            for (std::size_t n = 0; n < count; ++n) {
                const float v = out[n];
                out[n] = ((v != v) | (v == fill) | (v == missing)) ? MissingValue : v;
            }
        }
        if (!layout_.transposed && !layout_.flipRows) return;
        const std::vector<float> file(out, out + count);
        for (std::size_t r = 0; r < ny; ++r) {
            const std::size_t fr = layout_.flipRows ? ny - 1 - r : r;
            for (std::size_t c = 0; c < nx; ++c)
                out[r * nx + c] = file[layout_.transposed ? c * ny + fr : fr * nx + c];
        }
    }

  private:
    bool keptByPlanes(const NcFile& f) const {
        if (type_ != NC_FLOAT && type_ != NC_SHORT) return false;
        int storage = NC_CONTIGUOUS, shuffle = 0, deflate = 0, level = 0, checksum = 0;
        std::vector<std::size_t> chunk(f.dims(var_).size());
        if (chunk.size() < 2 ||
            nc_inq_var_chunking(f.id(), var_, &storage, chunk.data()) != NC_NOERR ||
            storage != NC_CHUNKED ||
            nc_inq_var_deflate(f.id(), var_, &shuffle, &deflate, &level) != NC_NOERR || !deflate ||
            nc_inq_var_fletcher32(f.id(), var_, &checksum) != NC_NOERR || checksum)
            return false;
        return std::all_of(chunk.begin(), chunk.end() - 2, [](std::size_t n) { return n == 1; });
    }
    // Values as the file keeps them (in place when `raw` is `out`) into singles.
    template <class T> void unpack(const T* raw, std::size_t count, float* out) const {
        for (std::size_t n = 0; n < count; ++n) {
            const double v = double(raw[n]);
            const bool absent =
                std::isnan(v) || (fill_ && sameAs(v, *fill_)) || (missing_ && sameAs(v, *missing_));
            const double x = v * scale_ + offset_;
            out[n] = absent || !(std::abs(x) < 1e38) ? MissingValue : float(x);
        }
    }
    // Fill values are compared as the single the file may have stored them as.
    static bool sameAs(double v, double fill) { return v == fill || float(v) == float(fill); }
    std::string path_;
    int var_;
    std::string name_;
    Layout layout_;
    std::optional<double> fill_, missing_;
    double scale_ = 1, offset_ = 0;
    nc_type type_ = NC_NAT;
    bool byPlanes_ = false;
    // Room for one plane as the file keeps it, reused from layer to layer.
    mutable std::vector<std::int16_t> shorts_;
    mutable std::vector<double> doubles_;
    mutable std::vector<float> unpacked_; // of every 16-bit integer, from the least
};

// Where the planes of the variables come from: inflated here from their chunks once the
// library has closed the file, in about half its processor time, or read through the
// library (opening the file again when it was closed for the others).
class Planes {
  public:
    // `inflate`: some variable is kept by planes.
    Planes(NcFile& f, bool inflate) : f_(f) {
        if (!inflate) return;
        f.close();
        try {
            packed_.emplace(f.path());
        } catch (const std::runtime_error&) {
        }
    }
    void read(const Values& v, long layer, std::size_t ny, std::size_t nx, float* out) {
        if (packed_ && v.byPlanes()) {
            auto [at, fresh] = taken_.try_emplace(v.name(), false);
            // What HDF5 sees otherwise than netCDF said goes through the library after all.
            if (fresh) at->second = packed_->takesPlanes(v.name());
            if (at->second) return v.read(layer, ny, nx, out, nullptr, &*packed_);
        }
        if (f_.id() < 0 && !again_) again_.emplace(f_.path());
        v.read(layer, ny, nx, out, f_.id() >= 0 ? &f_ : &*again_);
    }

  private:
    const NcFile& f_;
    std::optional<PackedChunkReader> packed_;
    std::optional<NcFile> again_;
    std::map<std::string, bool> taken_;
};

struct Grid {
    int depthVar = -1, xDim = -1, yDim = -1, layerDim = -1, timeDim = -1;
    std::size_t nx = 0, ny = 0, nl = 0;
    std::size_t step = 0;      // of the time dimension
    bool flipRows = false;     // the file's rows run north to south
    bool resampled = false;    // colOf/rowOf pick the nearest of the file's cells
    double dLat = 0, dLon = 0; // the file's steps in degrees, for the messages
    // The file's column and row (south to north) each region column and row shows: itself,
    // or the nearest where the file's cells are not the region's shape.
    std::vector<std::size_t> colOf, rowOf;
    std::size_t at(const Model& m, int i, int j) const {
        return rowOf[std::size_t(j - m.jBegin)] * nx + colOf[std::size_t(i - m.iBegin)];
    }
};

// How a variable over (layer,) y and x lies in the file, or nothing when it is not on the
// grid: other tools add dimensions of length 1 in front (a time of one step) and put x
// before y.
std::optional<Layout> layoutOf(const NcFile& f, const Grid& g, int var, bool threeD) {
    const auto d = f.dims(var);
    const std::size_t own = threeD ? 3 : 2;
    if (d.size() < own) return {};
    Layout l;
    l.leading = d.size() - own;
    for (std::size_t k = 0; k < l.leading; ++k) {
        if (d[k] == g.timeDim) {
            l.start.push_back(g.step);
            continue;
        }
        if (f.dimLength(d[k]) != 1) return {};
        l.start.push_back(0);
    }
    const int* p = d.data() + l.leading;
    if (threeD && *p++ != g.layerDim) return {};
    if (p[0] == g.xDim && p[1] == g.yDim)
        l.transposed = true;
    else if (p[0] != g.yDim || p[1] != g.xDim)
        return {};
    l.flipRows = g.flipRows;
    return l;
}

// CF names latitude and longitude by standard name or, failing that, by their units.
std::optional<int> geographic(const NcFile& f, bool latitude) {
    if (auto v = f.varWithStandardName(latitude ? "latitude" : "longitude")) return v;
    const char* const north[] = {"degrees_north", "degree_north", "degree_N",
                                 "degrees_N",     "degreeN",      "degreesN"};
    const char* const east[] = {"degrees_east", "degree_east", "degree_E",
                                "degrees_E",    "degreeE",     "degreesE"};
    for (int v = 0, n = f.varCount(); v < n; ++v)
        if (auto u = f.text(v, "units"))
            for (const char* want : latitude ? north : east)
                if (*u == want) return v;
    return {};
}

// Whether a dimension runs north-south: a 1D coordinate over it says so.
bool isNorthward(const NcFile& f, int dim) {
    const auto lat = geographic(f, true);
    for (int v = 0, n = f.varCount(); v < n; ++v) {
        if (f.dims(v) != std::vector<int>{dim}) continue;
        const std::string sn = f.text(v, "standard_name").value_or("");
        if (v == lat || sn == "projection_y_coordinate" || sn == "grid_latitude" ||
            f.text(v, "axis") == "Y")
            return true;
    }
    return false;
}

// Whether dimension b rather than a runs north-south, by a 2D latitude over (a, b) when no 1D
// coordinate tells: the latitude changes more along b than along a.
bool secondIsNorthward(const NcFile& f, int a, int b) {
    if (isNorthward(f, a) || isNorthward(f, b)) return isNorthward(f, b);
    const auto lat = geographic(f, true);
    if (!lat || f.dims(*lat) != std::vector<int>{a, b} || f.dimLength(a) < 2 || f.dimLength(b) < 2)
        return false;
    double at[3] = {};
    const std::size_t index[3][2] = {{0, 0}, {1, 0}, {0, 1}};
    for (int k = 0; k < 3; ++k)
        if (nc_get_var1_double(f.id(), *lat, index[k], &at[k]) != NC_NOERR) return false;
    return std::abs(at[2] - at[0]) > std::abs(at[1] - at[0]);
}

// Spacing of equally spaced values; fails when they are not.
double spacing(const NcFile& f, const std::vector<double>& v, const std::string& what) {
    if (v.size() < 2) return 0;
    // Taken over the whole run: coordinates stored as singles are each a little off, and one
    // step's error would add up over the grid.
    const double d = (v.back() - v.front()) / double(v.size() - 1);
    for (std::size_t k = 1; k < v.size(); ++k)
        if (std::abs((v[k] - v[k - 1]) - d) > 1e-3 * std::abs(d) + 1e-9)
            f.fail("its " + what +
                   " are not equally spaced, so it is not on a grid of square "
                   "cells this program can hold");
    return d;
}

// The region grid of a CF file without the program's own grid attributes: the program's
// transverse Mercator with x/y in metres, or its latitude/longitude grid.
void gridFromCf(const NcFile& f, Grid& g, Model& m) {
    m.iBegin = m.jBegin = 1;
    m.iEnd = int(g.nx);
    m.jEnd = int(g.ny);
    auto mapping = f.text(g.depthVar, "grid_mapping");
    if (mapping) {
        auto crs = f.varNamed(*mapping);
        // Plain latitude and longitude, as the coordinates say anyway.
        if (crs && f.text(*crs, "grid_mapping_name") == "latitude_longitude") mapping.reset();
    }
    if (mapping) {
        auto crs = f.varNamed(*mapping);
        if (!crs || f.text(*crs, "grid_mapping_name") != "transverse_mercator")
            f.fail("its grid mapping \"" + *mapping +
                   "\" is not the transverse Mercator projection this program uses" + RegridHint);
        const TransverseMercatorParameters p = projectionParameters();
        auto same = [&](const char* att, double want) {
            auto v = f.number(*crs, att);
            return v && std::abs(*v - want) <= 1e-6 * std::max(1.0, std::abs(want));
        };
        if (!same("longitude_of_central_meridian", p.centralMeridian) ||
            !same("false_easting", p.falseEasting) ||
            !same("scale_factor_at_central_meridian", p.scaleFactor) ||
            !same("semi_major_axis", p.semiMajorAxis))
            f.fail("its transverse Mercator projection has other parameters than this "
                   "program's (central meridian " +
                   std::to_string(p.centralMeridian) + ", Bessel ellipsoid)");
        auto xv = f.coordinateOf(g.xDim), yv = f.coordinateOf(g.yDim);
        if (!xv || !yv) f.fail("it has no x and y coordinates for its grid mapping");
        auto xs = f.doubles(*xv, g.nx), ys = f.doubles(*yv, g.ny);
        if (ys.size() > 1 && ys[1] < ys[0]) {
            std::reverse(ys.begin(), ys.end());
            g.flipRows = true;
        }
        const double dx = spacing(f, xs, "x coordinates"), dy = spacing(f, ys, "y coordinates");
        const double cell = dx > 0 ? dx : dy;
        if (!(cell > 0) || (dx > 0 && dy > 0 && std::abs(dx - dy) > 1e-6 * dx))
            f.fail("its cells are not squares with x and y growing east and north");
        m.Projected = m.HasOffsets = true;
        m.CellSize = cell;
        m.XOffset = xs[0];
        m.YOffset = ys[0];
        return;
    }
    // Latitude and longitude: 1D coordinates of the dimensions or 2D auxiliary ones.
    std::optional<int> lat = geographic(f, true), lon = geographic(f, false);
    if (!lat || !lon) f.fail("it has neither a grid mapping nor latitude and longitude");
    auto along = [&](int var, bool rows) {
        const auto d = f.dims(var);
        const bool xy = d.size() == 2 && d[0] == g.xDim && d[1] == g.yDim;
        const bool onGrid = d.size() == 2 ? xy || (d[0] == g.yDim && d[1] == g.xDim)
                                          : d.size() == 1 && d[0] == (rows ? g.yDim : g.xDim);
        if (!onGrid) f.fail("its " + f.varName(var) + " is not on the grid of the sea depth");
        std::vector<double> all = f.doubles(var, d.size() == 2 ? g.nx * g.ny : rows ? g.ny : g.nx);
        if (d.size() != 2) return all;
        // A 2D coordinate that changes across its own rows (columns) is a curved or rotated
        // grid, which no region grid follows.
        auto value = [&](std::size_t r, std::size_t c) {
            return all[xy ? c * g.ny + r : r * g.nx + c];
        };
        std::vector<double> v;
        for (std::size_t k = 0; k < (rows ? g.ny : g.nx); ++k)
            v.push_back(rows ? value(k, 0) : value(0, k));
        const double span = std::abs(v.back() - v.front()) + 1e-9;
        for (std::size_t r = 0; r < g.ny; ++r)
            for (std::size_t c = 0; c < g.nx; ++c)
                if (!(std::abs(value(r, c) - v[rows ? r : c]) <= 1e-3 * span))
                    f.fail("its " + f.varName(var) + " is a 2D " +
                           (rows ? "latitude" : "longitude") +
                           " of a curvilinear grid (rows and columns do not follow the "
                           "parallels and meridians), not a region grid" +
                           RegridHint);
        return v;
    };
    auto lats = along(*lat, true);
    auto lons = along(*lon, false);
    if (lats.size() > 1 && lats[1] < lats[0]) {
        std::reverse(lats.begin(), lats.end());
        g.flipRows = true;
    }
    for (double x : lats)
        if (!(std::abs(x) <= 90))
            f.fail(fmt::format("its latitude {:.10g} in {} is not a latitude", x, f.varName(*lat)));
    for (double& x : lons) {
        if (!(std::abs(x) <= 360))
            f.fail(
                fmt::format("its longitude {:.10g} in {} is not a longitude", x, f.varName(*lon)));
    }
    // Longitudes that jump back by a turn cross the date line (or 0 in the 0-360 form): a
    // turn is added after the jump, and the whole run is then put where it crosses neither
    // 180 east nor west, if there is such a place.
    for (std::size_t k = 1; k < lons.size(); ++k)
        while (lons[k] < lons[k - 1] - 180)
            lons[k] += 360;
    for (const double turn : {0.0, -360.0, 360.0}) {
        const double lo = lons.front() + turn, hi = lons.back() + turn;
        if (!(lo < 180 && hi > 180) && !(lo < -180 && hi > -180) && lo >= -360 && hi <= 360) {
            for (double& x : lons)
                x += turn;
            break;
        }
    }
    const double dLat = spacing(f, lats, "latitudes"), dLon = spacing(f, lons, "longitudes");
    if (!(dLat > 0) || (lons.size() > 1 && !(dLon > 0)))
        f.fail("its latitudes and longitudes do not grow north and east over cells of some size");
    const double cosRef = std::cos(ReferenceLatitude);
    double cell = dLat * MetresPerDegree;
    if (lons.size() > 1 && std::abs(dLon - cell / (MetresPerDegree * cosRef)) >
                               1e-3 * cell / (MetresPerDegree * cosRef)) {
        // Cells of another shape than the region's (whose degree of longitude is 111120 m x
        // cos 60 degrees): the region takes square cells as small as the file's finer
        // direction, so that every value of the file shows, and each of its cells the
        // nearest of the file's.
        cell = std::min(cell, dLon * MetresPerDegree * cosRef);
        auto nearest = [&](const std::vector<double>& v, double step,
                           std::vector<std::size_t>& of) {
            const double file = (v.back() - v.front()) / double(v.size() - 1);
            const auto n = std::size_t(std::floor((v.back() - v.front()) / step + 1e-3)) + 1;
            if (n > std::size_t(MaxGridIndex))
                f.fail(fmt::format("its grid needs {} region cells along one side; this "
                                   "program holds at most {}",
                                   n, MaxGridIndex));
            of.resize(n);
            for (std::size_t k = 0; k < n; ++k)
                of[k] = std::min(v.size() - 1, std::size_t(std::lround(double(k) * step / file)));
        };
        nearest(lats, cell / MetresPerDegree, g.rowOf);
        nearest(lons, cell / (MetresPerDegree * cosRef), g.colOf);
        if (g.rowOf.size() * g.colOf.size() > MaxCells)
            f.fail("its grid on the region's cells would be too large");
        m.iEnd = int(g.colOf.size());
        m.jEnd = int(g.rowOf.size());
        g.resampled = true;
        g.dLat = dLat;
        g.dLon = dLon;
    }
    m.Projected = m.HasOffsets = false;
    m.CellSize = cell;
    m.LatOrigin = lats[0];
    m.LonOrigin = lons[0];
}

// Whether the program's grid attributes still describe the file: the latitude and longitude
// it holds at its first and last cells are where the attributes put them. A file without
// them is taken as the attributes say.
bool ownGridFits(const NcFile& f, const Grid& g, const Model& m) {
    // The program writes x and y as column and row numbers, or as metres in projected grids:
    // small variables, cheaper to look at than the compressed latitudes and longitudes.
    if (auto xv = f.coordinateOf(g.xDim), yv = f.coordinateOf(g.yDim); xv && yv) {
        const auto xs = f.doubles(*xv, g.nx), ys = f.doubles(*yv, g.ny);
        const double unit = m.Projected ? m.CellSize : 1;
        auto fits = [&](const std::vector<double>& v, double first) {
            return std::abs(v.front() - first) < 0.01 * unit &&
                   std::abs(v.back() - (first + double(v.size() - 1) * unit)) < 0.01 * unit;
        };
        return fits(xs, m.Projected ? m.XOffset : m.iBegin) &&
               fits(ys, m.Projected ? m.YOffset : m.jBegin);
    }
    const auto lat = geographic(f, true), lon = geographic(f, false);
    if (!lat || !lon) return true;
    const Projection projection;
    for (const std::size_t corner : {std::size_t(0), std::size_t(1)}) {
        const std::size_t r = corner * (g.ny - 1), c = corner * (g.nx - 1);
        std::pair<double, double> want;
        try {
            want =
                latLonOf(m, projection, double(m.iBegin) + double(c), double(m.jBegin) + double(r));
        } catch (const ProjectionError& e) {
            f.fail(e.what());
        }
        const std::pair<int, double> checks[] = {{*lat, want.first}, {*lon, want.second}};
        for (const auto& [var, degrees] : checks) {
            const auto d = f.dims(var);
            std::vector<std::size_t> at;
            for (int dim : d)
                at.push_back(dim == g.yDim ? r : dim == g.xDim ? c : 0);
            double v = 0;
            if (nc_get_var1_double(f.id(), var, at.data(), &v) != NC_NOERR ||
                !(std::abs(v - degrees) < 1e-3))
                return false;
        }
    }
    return true;
}

// The grid attributes by their names in the file.
GridValueNames ownGridNames() {
    auto att = [](const char* name) { return std::string("the attribute ") + name; };
    return {att(AttCellSize), att(AttLatOrigin), att(AttLonOrigin), att(AttXOffset),
            att(AttYOffset)};
}

// Layer k of the file (the cells in rows) into the model's cells that reach that deep, or
// the 2D field of the file (k == 1) into the cells of the sea.
// Layers of a 3D slot into the cells' columns, a few at a time. Each plane as the file keeps
// it (rows of x) is first turned into the columns' order in blocks, so that gathering a cell's
// layers runs through memory in order: taken cell by cell straight from the file's planes,
// every value would lie a row of the file away from the last and cost a miss of its own.
class LayerGroups {
  public:
    static constexpr std::size_t Group = 8;
    LayerGroups(Model& m, const Grid& g, Field3D& a3)
        : m_(m), g_(g), a3_(a3), ni_(std::size_t(m.iEnd - m.iBegin + 1)),
          nj_(std::size_t(m.jEnd - m.jBegin + 1)), turned_(Group * ni_ * nj_) {}

    // Layer k (from 1) read as `plane`; the group is written out when full or at `last`.
    void add(const float* plane, int k, bool last) {
        if (held_ == 0) first_ = k;
        float* to = turned_.data() + held_ * ni_ * nj_;
        constexpr std::size_t B = 64;
        for (std::size_t j0 = 0; j0 < nj_; j0 += B)
            for (std::size_t i0 = 0; i0 < ni_; i0 += B)
                for (std::size_t j = j0; j < std::min(j0 + B, nj_); ++j) {
                    const float* row = plane + g_.rowOf[j] * g_.nx;
                    for (std::size_t i = i0; i < std::min(i0 + B, ni_); ++i)
                        to[i * nj_ + j] = row[g_.colOf[i]];
                }
        if (++held_ == Group || last) flush();
    }

  private:
    void flush() {
        const std::size_t cells = ni_ * nj_;
        for (int i = m_.iBegin; i <= m_.iEnd; ++i)
            for (int j = m_.jBegin; j <= m_.jEnd; ++j) {
                const int c = std::min(m_.LayerCount(i, j), first_ + int(held_) - 1);
                if (c < first_) continue;
                float* column = a3_.column(i, j);
                const float* from =
                    turned_.data() + std::size_t(i - m_.iBegin) * nj_ + std::size_t(j - m_.jBegin);
                for (int k = first_; k <= c; ++k)
                    column[k] = from[std::size_t(k - first_) * cells];
            }
        held_ = 0;
    }

    Model& m_;
    const Grid& g_;
    Field3D& a3_;
    std::size_t ni_, nj_;
    std::vector<float> turned_;
    std::size_t held_ = 0;
    int first_ = 1;
};

void scatter(Model& m, const Grid& g, const float* layer, int k, Field3D* a3, Field2D* a2) {
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            if (m.LayerCount(i, j) < k) continue;
            const float v = layer[g.at(m, i, j)];
            if (a2)
                (*a2)(i, j) = v;
            else
                a3->column(i, j)[k] = v;
        }
}

std::string lowerCase(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Grids no region can be: meshes and vertical coordinates that follow the sea floor.
void refuseOtherGrids(const NcFile& f) {
    const bool hasDepth = f.varWithStandardName("depth").has_value();
    for (int v = 0, n = f.varCount(); v < n; ++v) {
        if (f.text(v, "cf_role") == "mesh_topology")
            f.fail("it holds the unstructured mesh " + f.varName(v) + ", not a region grid" +
                   RegridHint);
        const std::string sn = f.text(v, "standard_name").value_or("");
        if (!hasDepth && (sn.starts_with("ocean_s_coordinate") || sn.starts_with("ocean_sigma") ||
                          sn.starts_with("ocean_double_sigma")))
            f.fail("its vertical coordinate " + f.varName(v) + " (" + sn +
                   ") follows the sea floor instead of lying at fixed depths" + RegridHint);
    }
}

// The sea depth: by its standard name (`named`), else a variable other tools call so.
std::optional<int> seaFloorVariable(const NcFile& f, bool& named) {
    named = false;
    if (auto v = f.varWithStandardName("sea_floor_depth_below_sea_surface")) {
        named = true;
        return v;
    }
    for (const std::string name : {"deptho", "bathymetry", "h"}) {
        auto v = f.varNamed(name);
        if (!v || f.dims(*v).size() < 2) continue;
        const std::string sn = f.text(*v, "standard_name").value_or("");
        const std::string ln = lowerCase(f.text(*v, "long_name").value_or(""));
        // "h" is many a thing; it counts when it says it is the depth.
        const bool says = sn.find("sea_floor_depth") != std::string::npos ||
                          ln.find("bathymetry") != std::string::npos ||
                          ln.find("depth") != std::string::npos;
        if (says || (sn.empty() && name != "h")) return v;
    }
    return {};
}

// A slot's variable: the program's own mark, the slot's standard name, else a kindred
// quantity of other tools with the field name it goes by.
struct SlotMatch {
    int var;
    std::string fieldName; // empty: the variable's long name
    bool kindred = false;
};
std::optional<SlotMatch> slotVariable(const NcFile& f, const SlotVariable& s) {
    for (int v = 0, n = f.varCount(); v < n; ++v)
        if (auto mark = f.number(v, "quorlen_field"); mark && int(*mark) == s.field) {
            // Slots of several variables tell theirs apart by the long name's suffix.
            auto ln = f.text(v, "long_name").value_or("");
            const std::string suffix = partSuffix(s.part);
            if (suffix.empty() || ln.ends_with(suffix)) return SlotMatch{v, ""};
        }
    if (*s.standardName)
        if (auto v = f.varWithStandardName(s.standardName)) return SlotMatch{*v, ""};
    for (const ForeignVariable& a : ForeignVariables)
        if (a.field == s.field && a.part == s.part)
            if (auto v = f.varWithStandardName(a.standardName))
                return SlotMatch{*v, a.fieldName, true};
    return {};
}

// The time coordinate: by standard name, axis, or a coordinate counted since a date.
std::optional<int> timeCoordinate(const NcFile& f) {
    if (auto v = f.varWithStandardName("time")) return v;
    for (int v = 0, n = f.varCount(); v < n; ++v)
        if (f.text(v, "axis") == "T") return v;
    for (int v = 0, n = f.varCount(); v < n; ++v) {
        const auto d = f.dims(v);
        if (d.size() == 1 && f.dimName(d[0]) == f.varName(v) &&
            lowerCase(f.text(v, "units").value_or("")).find(" since ") != std::string::npos)
            return v;
    }
    return {};
}

// The depth levels: the coordinate of the layer dimension when known, else a variable
// with standard name depth or named as models name it.
std::optional<int> verticalCoordinate(const NcFile& f, int layerDim) {
    if (layerDim >= 0) {
        if (auto v = f.coordinateOf(layerDim)) return v;
        for (int v = 0, n = f.varCount(); v < n; ++v)
            if (f.dims(v) == std::vector<int>{layerDim} &&
                (f.text(v, "standard_name") == "depth" || f.text(v, "axis") == "Z"))
                return v;
        return {};
    }
    if (auto v = f.varWithStandardName("depth")) return v;
    for (const char* name : {"depth", "lev", "z"})
        if (auto v = f.varNamed(name)) return v;
    return {};
}

} // namespace

std::vector<double> timeSteps(const std::string& path) {
    std::vector<double> stamps;
    try {
        NcFile f(path);
        const auto timeVar = timeCoordinate(f);
        if (!timeVar || f.dims(*timeVar).size() != 1) return stamps;
        const std::size_t n = f.dimLength(f.dims(*timeVar)[0]);
        if (n < 2 || n > MaxCells) return stamps;
        const auto t = f.doubles(*timeVar, n);
        const std::string units = f.text(*timeVar, "units").value_or("");
        const std::string calendar = f.text(*timeVar, "calendar").value_or("");
        for (double v : t)
            stamps.push_back(cfTimeStamp(v, units, calendar).value_or(0));
    } catch (const FileError&) {
        stamps.clear();
    }
    return stamps;
}

void readNetCdf(Model& m, const std::string& path, Messages& msg, Progress& progress,
                std::size_t step) {
    NcFile f(path);
    Grid g;
    refuseOtherGrids(f);
    const bool own = f.number(NC_GLOBAL, AttCellSize).has_value();
    bool depthNamed = false;
    const auto depthVar = seaFloorVariable(f, depthNamed);
    // Without a sea depth the temperature, else the salinity, makes the grid and its
    // deepest values the sea depth.
    std::optional<int> levelsVar;
    if (!depthVar) {
        for (const SlotVariable& s : SlotVariables)
            if (s.field == fTemperature || s.field == fSalinity)
                if (auto x = slotVariable(f, s); x && !levelsVar) levelsVar = x->var;
        if (!levelsVar)
            f.fail("it has no sea depth (a variable with standard_name "
                   "sea_floor_depth_below_sea_surface, or deptho, bathymetry or h) and no sea "
                   "water temperature or salinity whose levels could give it");
    }
    g.depthVar = depthVar ? *depthVar : *levelsVar;
    const auto timeVar = timeCoordinate(f);
    std::size_t steps = 1;
    if (timeVar && f.dims(*timeVar).size() == 1) {
        g.timeDim = f.dims(*timeVar)[0];
        steps = f.dimLength(g.timeDim);
    }
    if (step >= steps)
        f.fail(fmt::format("it holds {} time step{}; step {} is past the last", steps,
                           steps == 1 ? "" : "s", step + 1));
    g.step = step;
    {
        auto d = f.dims(g.depthVar);
        const std::size_t wanted = depthVar ? 2 : 3;
        // Dimensions of length 1 in front of y and x are a time of one step.
        while (d.size() > wanted && (f.dimLength(d.front()) == 1 || d.front() == g.timeDim))
            d.erase(d.begin());
        const auto lat = geographic(f, true);
        if (d.size() + 1 == wanted && lat && f.dims(*lat) == std::vector<int>{d.back()})
            f.fail("its " + f.varName(g.depthVar) +
                   " lies on the points of an unstructured mesh (" + f.dimName(d.back()) +
                   "), not on a region grid" + RegridHint);
        if (d.size() != wanted)
            f.fail(depthVar ? "its sea depth is not a 2D variable over y and x"
                            : "its " + f.varName(g.depthVar) +
                                  " is not a 3D variable over depth levels, y and x");
        if (!depthVar) {
            g.layerDim = d.front();
            d.erase(d.begin());
        }
        const bool xFirst = secondIsNorthward(f, d[0], d[1]);
        g.yDim = d[xFirst ? 1 : 0];
        g.xDim = d[xFirst ? 0 : 1];
        g.ny = f.dimLength(g.yDim);
        g.nx = f.dimLength(g.xDim);
        if (g.nx == 0 || g.ny == 0 || g.nx * g.ny > MaxCells)
            f.fail("its grid of " + std::to_string(g.nx) + " x " + std::to_string(g.ny) +
                   " cells is empty or too large");
    }
    // Layers: the depth levels, with their bounds or between them.
    auto vertical = verticalCoordinate(f, g.layerDim);
    if (!vertical)
        f.fail("it has no depth coordinate (levels in metres: a variable with standard_name "
               "depth, or depth, lev or z)");
    const std::string zName = f.varName(*vertical);
    {
        auto d = f.dims(*vertical);
        if (d.size() != 1) f.fail("its layer depths are not a 1D variable");
        g.layerDim = d[0];
        g.nl = f.dimLength(g.layerDim);
        if (g.nl < 1 || g.nl > std::size_t(MaxLayers))
            f.fail("it has " + std::to_string(g.nl) + " layers; this program holds 1 to " +
                   std::to_string(MaxLayers));
    }
    const std::string zUnits = f.text(*vertical, "units").value_or("");
    // A depth by its standard name is in metres unless it says otherwise; levels known by
    // their name only must say what they count in.
    const bool namedDepth = f.text(*vertical, "standard_name") == "depth";
    const auto zScale = zUnits.empty() && !namedDepth ? std::nullopt : unitConversion("m", zUnits);
    if (!zScale || zScale->second != 0)
        f.fail("its depth coordinate " + zName +
               (zUnits.empty() ? " has no units" : " is in \"" + zUnits + "\"") +
               "; this program needs depths in metres");
    // Heights (positive up) are depths below the surface negated.
    const bool up = lowerCase(f.text(*vertical, "positive").value_or("")) == "up";
    const double zFactor = zScale->first * (up ? -1 : 1);
    m.nLayers = int(g.nl);
    m.LayerDepth.fill(0);
    // The bottom of each level, which a column's deepest value reaches down to.
    std::vector<double> bottoms(g.nl);
    {
        auto boundsName = f.text(*vertical, "bounds");
        if (!boundsName && f.varNamed("depth_bnds")) boundsName = "depth_bnds";
        auto bounds = boundsName ? f.varNamed(*boundsName) : std::nullopt;
        std::string what;
        if (bounds) {
            auto b = f.doubles(*bounds, 2 * g.nl);
            for (std::size_t k = 0; k < g.nl; ++k)
                bottoms[k] =
                    up ? std::max(b[2 * k], b[2 * k + 1]) * zFactor : b[2 * k + 1] * zFactor;
            what = "the lower boundary in " + *boundsName;
        } else {
            if (own) f.fail("its layer depths have no bounds (the layer boundaries)");
            // Midway between the levels; the last reaches as deep again below its level as
            // its upper half above it.
            auto z = f.doubles(*vertical, g.nl);
            for (double& x : z)
                x *= zFactor;
            for (std::size_t k = 0; k + 1 < g.nl; ++k)
                bottoms[k] = (z[k] + z[k + 1]) / 2;
            const double top = g.nl > 1 ? bottoms[g.nl - 2] : 0;
            bottoms[g.nl - 1] = z[g.nl - 1] + (z[g.nl - 1] - top);
            what = "the boundary between the levels of " + zName;
        }
        for (std::size_t k = 1; k < g.nl; ++k)
            m.LayerDepth[k] = toSingle(bottoms[k - 1]);
        checkLayerBoundaries(m, path, 0, what);
        m.LayerDepth[g.nl] = 999999.9f;
    }

    // The grid: the program's own attributes when it wrote the file, else from CF.
    if (auto cell = f.number(NC_GLOBAL, AttCellSize)) {
        auto num = [&](const char* a) { return f.number(NC_GLOBAL, a).value_or(0); };
        // The grid's first column and row, so that its last stays a column or row number.
        auto first = [&](const char* a, std::size_t cells) {
            const double v = num(a), last = double(MaxGridIndex) - double(cells) + 1;
            if (!(v >= 1 && v <= last && v == std::trunc(v)))
                f.fail(
                    fmt::format("the attribute {} {:.10g} is not the first index of its {} cells "
                                "(a whole number from 1 to {:.10g})",
                                a, v, cells, last));
            return int(v);
        };
        m.iBegin = first(AttFirstColumn, g.nx);
        m.jBegin = first(AttFirstRow, g.ny);
        m.iEnd = m.iBegin + int(g.nx) - 1;
        m.jEnd = m.jBegin + int(g.ny) - 1;
        m.CellSize = *cell;
        m.LatOrigin = num(AttLatOrigin);
        m.LonOrigin = num(AttLonOrigin);
        m.XOffset = num(AttXOffset);
        m.YOffset = num(AttYOffset);
        m.Projected = num(AttProjected) != 0;
        m.HasOffsets = num(AttHasOffsets) != 0;
        checkGridValues(m, path, 0, ownGridNames());
        if (auto d = f.number(NC_GLOBAL, AttMinDel); d && *d > 0 && *d < 99) m.minDel = *d;
        m.TimeStamp = num(AttTimeStamp);
        if (!std::isfinite(m.TimeStamp))
            f.fail(fmt::format("the attribute {} {:.10g} is not a time stamp", AttTimeStamp,
                               m.TimeStamp));
        if (!ownGridFits(f, g, m)) {
            // Cut or turned over by another tool, which kept the attributes: the file's
            // coordinates place it.
            m.XOffset = m.YOffset = 0;
            gridFromCf(f, g, m);
        }
    } else {
        gridFromCf(f, g, m);
    }
    checkGridValues(m, path, 0);
    if (g.colOf.empty()) {
        g.colOf.resize(g.nx);
        g.rowOf.resize(g.ny);
        std::iota(g.colOf.begin(), g.colOf.end(), std::size_t(0));
        std::iota(g.rowOf.begin(), g.rowOf.end(), std::size_t(0));
    }
    if (!own && timeVar) {
        // The time of the step read, in the file's own calendar; unknown ones leave 0.
        const std::size_t at[1] = {g.step};
        double t = 0;
        if (nc_get_var1_double(f.id(), *timeVar, g.timeDim >= 0 ? at : nullptr, &t) == NC_NOERR)
            m.TimeStamp = cfTimeStamp(t, f.text(*timeVar, "units").value_or(""),
                                      f.text(*timeVar, "calendar").value_or(""))
                              .value_or(0);
    }

    // Which slots the file holds, found by the program's own mark or by standard name.
    struct Found {
        const SlotVariable* slot;
        int var;
        Layout layout;
        std::string fieldName;
    };
    std::vector<Found> found;
    for (const SlotVariable& s : SlotVariables) {
        const auto match = slotVariable(f, s);
        if (!match) continue;
        const std::optional<int> var = match->var;
        // A kindred quantity is only taken in known units: its values might be anything.
        if (match->kindred && *s.units && !f.text(*var, "units"))
            f.fail("its variable " + f.varName(*var) + " has no units");
        const auto layout = layoutOf(f, g, *var, s.threeD);
        const auto d = f.dims(*var);
        for (std::size_t k = 0; !layout && k + (s.threeD ? 3 : 2) < d.size(); ++k)
            if (const std::size_t n = f.dimLength(d[k]); n > 1)
                f.fail("the variable " + f.varName(*var) + " holds " + std::to_string(n) +
                       " steps of \"" + f.dimName(d[k]) + "\"; this program reads one");
        if (!layout) {
            auto listed = [&](const std::vector<int>& dims) {
                std::string t;
                for (int dim : dims)
                    t += (t.empty() ? "" : ", ") + f.dimName(dim) + " " +
                         std::to_string(f.dimLength(dim));
                return "(" + t + ")";
            };
            std::vector<int> grid{g.yDim, g.xDim};
            if (s.threeD) grid.insert(grid.begin(), g.layerDim);
            f.fail("the variable " + f.varName(*var) + " lies on " + listed(d) +
                   ", not on the grid of the sea depth " + listed(grid));
        }
        found.push_back({&s, *var, *layout, match->fieldName});
    }
    auto has = [&](int field) {
        for (const Found& x : found)
            if (x.slot->field == field) return true;
        return false;
    };
    if (!has(fTemperature) && !has(fSalinity))
        f.fail("it holds neither sea water temperature nor salinity on its grid");

    // Names: the long name without a component's suffix; the default name when it has none.
    m.setDefaultFieldNames();
    for (int field = FirstField; field <= LastField; ++field)
        if (field != fDepth) m.fieldName(field).clear();
    for (const Found& x : found) {
        std::string name = f.text(x.var, "long_name").value_or("");
        const std::string suffix = partSuffix(x.slot->part);
        if (!suffix.empty() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
        if (name.empty()) name = defaultFieldName(x.slot->field);
        if (!x.fieldName.empty()) name = x.fieldName;
        if (x.slot->field != fDepth) m.fieldName(x.slot->field) = name;
    }
    if (m.fieldName(fSubstance) == "Tracer" && m.fieldName(fAirPressure).empty())
        m.fieldName(fAirPressure) = "Sediments";
    m.isModelResult = has(fVelocity) || has(fAirPressure) || has(fAirTemperature) || has(fWind);
    m.SubstancePresent = has(fSubstance);
    int velocityComponents = 0;
    for (const Found& x : found)
        velocityComponents += x.slot->field == fVelocity && x.slot->part != Part::Column;
    if (velocityComponents == 1) f.fail("it holds only one component of the velocity");
    if (velocityComponents == 0 && has(fVelocity))
        f.fail("it holds the velocity without its components");

    // Every variable's values, their attributes read while the file is open; the sea depth
    // as metres, or the levels as they stand.
    std::vector<std::optional<Values>> slotValues;
    for (const Found& x : found)
        if (x.slot->field == fDepth)
            slotValues.emplace_back();
        else
            // A slot holding another quantity than its own (oxygen in the temperature slot) is
            // written without units and taken as it stands.
            slotValues.emplace_back(std::in_place, f, x.var, x.layout, x.slot->units);
    const Values depthValues = depthVar
                                   ? Values(f, g.depthVar, *layoutOf(f, g, g.depthVar, false), "m")
                                   : Values(f, g.depthVar, *layoutOf(f, g, g.depthVar, true));
    const std::string depthName = f.varName(g.depthVar);
    const bool anyByPlanes =
        depthValues.byPlanes() || std::any_of(slotValues.begin(), slotValues.end(),
                                              [](const auto& v) { return v && v->byPlanes(); });
    Planes planes(f, anyByPlanes);

    // Depth first: it makes the layers of every cell.
    const std::size_t plane = g.nx * g.ny;
    std::vector<float> buf(plane);
    m.allocateDepth();
    std::vector<float> depthPlane(plane, MissingValue);
    // The levels that gave the sea depth, kept when a slot takes the same numbers of them:
    // the file's most costly part to read is then read once.
    std::vector<float> levels;
    std::size_t levelsSlot = found.size();
    if (depthVar) {
        planes.read(depthValues, -1, g.ny, g.nx, depthPlane.data());
    } else {
        for (std::size_t n = 0; n < found.size() && levelsSlot == found.size(); ++n)
            if (slotValues[n] && slotValues[n]->sameAs(depthValues)) levelsSlot = n;
        if (levelsSlot < found.size()) levels.resize(g.nl * plane);
        // Each column reaches down to the bottom of its deepest level holding a value.
        for (std::size_t k = 0; k < g.nl; ++k) {
            float* layer = levels.empty() ? buf.data() : levels.data() + k * plane;
            planes.read(depthValues, long(k), g.ny, g.nx, layer);
            for (std::size_t c = 0; c < plane; ++c)
                if (isValue(layer[c])) depthPlane[c] = float(bottoms[k]);
        }
    }
    if (!own && (!depthNamed || g.resampled)) {
        std::string said = path + ": ";
        if (!depthVar)
            said += "the sea depth is the bottom of the deepest level of " + depthName +
                    " holding a value in each column";
        else
            said += "the sea depth is " + depthName;
        if (g.resampled)
            said += fmt::format("; its cells of {:.6g}\u00B0 latitude x {:.6g}\u00B0 longitude "
                                "are shown on square cells of {:.1f} m, each taking the value "
                                "of the nearest of the file's cells",
                                g.dLat, g.dLon, m.CellSize);
        msg.information(said);
    }
    for (int i = m.iBegin; i <= m.iEnd; ++i)
        for (int j = m.jBegin; j <= m.jEnd; ++j) {
            const float d = depthPlane[g.at(m, i, j)];
            // Missing values (the fill value among them) are land; a sea deeper than any
            // is refused below rather than made land without a word.
            m.Depth(i, j) = isValue(d) ? std::max(d, 0.0f) : 0.0f;
        }
    checkSeaDepth(m, path, true);
    m.setupRegion();

    // The wind's eastward component, then its northward one.
    std::vector<float> wind2;
    int windParts = 0;
    for (std::size_t n = 0; n < found.size(); ++n) {
        const Found& x = found[n];
        const SlotVariable& s = *x.slot;
        if (s.field == fDepth) continue;
        const std::size_t layers = s.threeD ? g.nl : 1;
        const auto [a3, a2] = slotArrays(m, s);
        // Layer by layer, as the file keeps them (one chunk each).
        std::optional<LayerGroups> groups;
        if (a3 && s.threeD) groups.emplace(m, g, *a3);
        for (std::size_t k = 0; k < layers; ++k) {
            const float* layer = buf.data();
            if (n == levelsSlot)
                layer = levels.data() + k * plane;
            else
                planes.read(*slotValues[n], s.threeD ? long(k) : -1, g.ny, g.nx, buf.data());
            if (groups)
                groups->add(layer, int(k + 1), k + 1 == layers);
            else if (a3 || a2)
                scatter(m, g, layer, int(k + 1), a3, a2);
            progress.step();
        }
        if (n == levelsSlot) std::vector<float>().swap(levels);
        if (s.field == fWind) {
            wind2.resize(2 * plane);
            std::copy(buf.begin(), buf.end(),
                      wind2.begin() + (s.part == Part::Northward ? std::ptrdiff_t(plane) : 0));
            ++windParts;
        }
    }
    if (has(fWind)) {
        // Back to direction (where the wind comes from) in whole degrees + speed / 100.
        if (windParts != 2) f.fail("it holds only one component of the wind");
        const std::size_t n = plane;
        for (int i = m.iBegin; i <= m.iEnd; ++i)
            for (int j = m.jBegin; j <= m.jEnd; ++j) {
                if (m.LayerCount(i, j) <= 0) continue;
                const std::size_t at = g.at(m, i, j);
                const double u = wind2[at], v = wind2[n + at];
                if (!isValue(u) || !isValue(v)) {
                    m.Wind(i, j) = MissingValue;
                    continue;
                }
                const double speed = std::hypot(u, v);
                double d = std::round(std::atan2(-u, -v) * RadianInDegrees);
                if (d < 0) d += 360;
                if (d >= 360) d -= 360;
                m.Wind(i, j) = float(d + std::round(speed * 100) / 10000);
            }
    }
}

} // namespace quorlen::fieldfile

namespace quorlen {

std::vector<double> netCdfTimeSteps(const std::string& path) {
    return fieldfile::timeSteps(path);
}

} // namespace quorlen
