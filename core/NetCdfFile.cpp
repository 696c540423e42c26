// Writing the fields as a netCDF-4 classic-model file with CF-1.10 metadata.
#include "core/NetCdfFile.h"

#include "core/AtomicFile.h"
#include "core/Coordinates.h"
#include "core/NetCdfVariables.h"
#include "core/PackedChunks.h"
#include "core/SeparateProcess.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <sys/statvfs.h>
#include <vector>

namespace quorlen {

using namespace netcdf;

// The test ignores case, so "Fields.NC" counts; a path without an extension never does.
bool isNetCdfName(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".nc" || ext == ".nc4" || ext == ".cdf";
}

namespace {

// Each byte goes through unsigned char first, so bytes above 127 reach std::tolower as
// non-negative values.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Slots whose content depends on what was put there (the interpolation fills the
// temperature slot with oxygen when asked to, "calc" the level slot with thickness) claim
// their CF identity only while their name says they hold it.
bool holdsItsOwnQuantity(int field, const std::string& name) {
    // Example: "Water Temperature" in the temperature slot keeps the temperature identity, but
    // "Oxygen" there loses it. The substance slot never claims one, and velocity, depth, wind and
    // air temperature always do.
    const std::string n = lower(name);
    switch (field) {
    case fTemperature:
        return n.find("temp") != std::string::npos;
    case fSalinity:
        return n.find("salin") != std::string::npos;
    case fLevel:
        return n.find("level") != std::string::npos;
    case fAirPressure:
        return n.find("pressure") != std::string::npos;
    case fSubstance:
        return false;
    default:
        return true;
    }
}

// A variable name made of the field's name: letters, digits and "_", starting with a letter.
std::string variableNameOf(const std::string& name) {
    // Each run of other characters becomes one "_". Examples: "Dissolved O2 (mg/l)" gives
    // "dissolved_o2_mg_l", "2nd run" gives "field_2nd_run", and "%%" gives "field_".
    std::string v;
    for (unsigned char c : lower(name)) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (ok)
            v += char(c);
        else if (!v.empty() && v.back() != '_')
            v += '_';
    }
    while (!v.empty() && v.back() == '_')
        v.pop_back();
    if (v.empty() || !(v[0] >= 'a' && v[0] <= 'z')) v = "field_" + v;
    return v;
}

// A slot without a name is absent whatever its arrays hold. The slots that only model results fill
// also need isModelResult, and Depth counts whenever it is named.
bool slotPresent(const Model& m, int field) {
    if (m.fieldName(field).empty()) return false;
    switch (field) {
    case fSalinity:
    case fTemperature:
    case fSubstance:
        return m.holdsData(field);
    case fVelocity:
        return m.isModelResult && m.UVel.allocated() && m.VVel.allocated();
    case fLevel:
        return m.Level.allocated();
    case fDepth:
        return true;
    case fAirPressure:
        return m.isModelResult && m.AirPressure.allocated();
    case fAirTemperature:
        return m.isModelResult && m.AirTemperature.allocated();
    case fWind:
        return m.isModelResult && m.Wind.allocated();
    default:
        return false;
    }
}

// The time stamp as ISO 8601 in UTC.
std::string isoTime(double stamp) {
    // A scratch Model is used only to reuse the timeStampText formatting. Index 10 is the space
    // between date and time; a shorter text is left as it is but still gets the "Z".
    Model t;
    t.TimeStamp = stamp;
    std::string s = t.timeStampText(); // "yyyy-mm-dd hh:nn:ss"
    if (s.size() >= 19) s[10] = 'T';
    return s + "Z";
}

std::string nowIso() {
    // gmtime_r gives the broken-down time in UTC, matching the "Z" in the format.
    std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return buf;
}

// The same level is used by the chunk packer and declared on each compressed variable (compress),
// so both agree.
constexpr int DeflateLevel = 4;

// Whether the file system holding `file` has too little room left for a netCDF file's
// smallest write (a chunk or a block of metadata).
bool nearlyFull(const std::string& file) {
    // Free space counts only the blocks open to unprivileged users (f_bavail times f_frsize),
    // against 64 KiB. If statvfs fails, the answer is false and the library's own message is kept.
    struct statvfs fs {};
    return ::statvfs(file.c_str(), &fs) == 0 &&
           std::uint64_t(fs.f_bavail) * std::uint64_t(fs.f_frsize) < (std::uint64_t(1) << 16);
}

// The constructor creates the file. write then runs the define phase (dimensions, grid, fields,
// globals), leaves define mode, and writes the grid and fields. Compressed data goes to packed_
// and lands in the file only after the library has closed it.
class Writer {
  public:
    Writer(const Workspace& ws, const std::string& path, const std::string& temp,
           Progress* progress)
        : ws_(ws), m_(ws.model), path_(path), temp_(temp), progress_(progress),
          packed_(DeflateLevel) {
        // The file is created at the temporary path, but every error names path_, the path the
        // user asked for.
        check(nc_create(temp.c_str(), NC_CLOBBER | NC_NETCDF4 | NC_CLASSIC_MODEL, &nc_), path_,
              "cannot create the netCDF file");
        // Extents are inclusive: iBegin 1 and iEnd 120 give nx_ = 120.
        nx_ = std::size_t(m_.iEnd - m_.iBegin + 1);
        ny_ = std::size_t(m_.jEnd - m_.jBegin + 1);
        nl_ = std::size_t(m_.nLayers);
    }
    ~Writer() {
        // The handle is still open only when write threw before its own close; write sets nc_ to
        // -1 so it is not closed twice.
        if (nc_ >= 0) nc_close(nc_);
    }
    // A copy would close the same handle in both destructors.
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void write(const std::string& program) {
        // Every variable is written whole, so the library need not fill it first; the
        // _FillValue attributes still say which values are absent.
        int previous = 0;
        check(nc_set_fill(nc_, NC_NOFILL, &previous), path_, "cannot set the fill mode");
        defineDimensions();
        defineGrid();
        defineFields();
        defineGlobals(program);
        // Every dimension, variable and attribute must be defined before this call; the puts after
        // it need data mode.
        check(nc_enddef(nc_), path_, "cannot finish the file's header");
        writeGrid();
        writeFields();
        // The status is kept and nc_ cleared before check can throw, so a failed close is not
        // attempted again by the destructor.
        const int status = nc_close(nc_);
        nc_ = -1;
        check(status, path_, "cannot complete the netCDF file");
        try {
            // The packed chunks are stored only after the library has closed the file; a failure
            // becomes a FileError naming the user's path.
            packed_.storeInto(temp_);
        } catch (const std::runtime_error& e) {
            throw FileError(path_, 0, e.what());
        }
    }

  private:
    // Each attribute helper turns a library error into a FileError that names the attribute.
    void text(int var, const char* name, const std::string& value) {
        check(nc_put_att_text(nc_, var, name, value.size(), value.c_str()), path_,
              std::string("cannot write the attribute ") + name);
    }
    void number(int var, const char* name, double value) {
        check(nc_put_att_double(nc_, var, name, NC_DOUBLE, 1, &value), path_,
              std::string("cannot write the attribute ") + name);
    }
    void integer(int var, const char* name, int value) {
        check(nc_put_att_int(nc_, var, name, NC_INT, 1, &value), path_,
              std::string("cannot write the attribute ") + name);
    }
    // An empty `dims` list defines a scalar, as the crs variable uses.
    int variable(const char* name, nc_type type, std::initializer_list<int> dims) {
        int id = -1;
        std::vector<int> d(dims);
        check(nc_def_var(nc_, name, type, int(d.size()), d.data(), &id), path_,
              std::string("cannot define the variable ") + name);
        return id;
    }
    // Deflate level 4 with shuffle, one chunk per layer (or the whole 2D grid). Such
    // variables are packed here (pack) and stored once the library has closed the file.
    void compress(int var, bool threeD) {
        // A 2D variable passes chunks + 1, i.e. {ny_, nx_}, so the whole grid is one chunk; a 3D
        // variable gets one chunk per layer.
        std::size_t chunks[3] = {1, ny_, nx_};
        check(nc_def_var_chunking(nc_, var, NC_CHUNKED, threeD ? chunks : chunks + 1), path_,
              "cannot set the chunking");
        check(nc_def_var_deflate(nc_, var, 1, 1, DeflateLevel), path_,
              "cannot set the compression");
    }
    // The packer keys chunks by variable name, so the name is asked of the library. `corner` is
    // the chunk's zero-based start index.
    void pack(int var, std::initializer_list<std::size_t> corner, std::span<const float> v) {
        char name[NC_MAX_NAME + 1] = {};
        check(nc_inq_varname(nc_, var, name), path_, "cannot name a variable");
        try {
            packed_.add(name, corner, v);
        } catch (const std::runtime_error& e) {
            throw FileError(path_, 0, e.what());
        }
    }

    // The order layer, y, x makes x vary fastest, matching the slab index j * nx + i used in
    // writeFields. "nv" holds each layer's top and bottom bound.
    void defineDimensions() {
        check(nc_def_dim(nc_, "layer", nl_, &dLayer_), path_, "cannot define the dimensions");
        check(nc_def_dim(nc_, "y", ny_, &dY_), path_, "cannot define the dimensions");
        check(nc_def_dim(nc_, "x", nx_, &dX_), path_, "cannot define the dimensions");
        check(nc_def_dim(nc_, "nv", 2, &dBounds_), path_, "cannot define the dimensions");
    }

    void defineGrid() {
        vDepth_ = variable("depth", NC_DOUBLE, {dLayer_});
        text(vDepth_, "standard_name", "depth");
        text(vDepth_, "long_name", "depth of the layer middle");
        text(vDepth_, "units", "m");
        text(vDepth_, "positive", "down");
        text(vDepth_, "axis", "Z");
        text(vDepth_, "bounds", "depth_bnds");
        vDepthBounds_ = variable("depth_bnds", NC_DOUBLE, {dLayer_, dBounds_});

        vX_ = variable("x", NC_DOUBLE, {dX_});
        vY_ = variable("y", NC_DOUBLE, {dY_});
        if (m_.Projected) {
            text(vX_, "standard_name", "projection_x_coordinate");
            text(vY_, "standard_name", "projection_y_coordinate");
            text(vX_, "long_name", "x of the cell centre");
            text(vY_, "long_name", "y of the cell centre");
            text(vX_, "units", "m");
            text(vY_, "units", "m");
        } else {
            // A latitude/longitude grid has no map projection: x and y count its columns and
            // rows, and lat/lon place them.
            text(vX_, "long_name", "grid column");
            text(vY_, "long_name", "grid row");
            text(vX_, "units", "1");
            text(vY_, "units", "1");
        }
        text(vX_, "axis", "X");
        text(vY_, "axis", "Y");

        vLat_ = variable("lat", NC_FLOAT, {dY_, dX_});
        text(vLat_, "standard_name", "latitude");
        text(vLat_, "long_name", "latitude of the cell centre");
        text(vLat_, "units", "degrees_north");
        vLon_ = variable("lon", NC_FLOAT, {dY_, dX_});
        text(vLon_, "standard_name", "longitude");
        text(vLon_, "long_name", "longitude of the cell centre");
        text(vLon_, "units", "degrees_east");
        compress(vLat_, false);
        compress(vLon_, false);

        // Only a projected grid gets the scalar crs variable; each field points to it through
        // grid_mapping.
        if (m_.Projected) {
            const TransverseMercatorParameters p = projectionParameters();
            vCrs_ = variable("crs", NC_INT, {});
            text(vCrs_, "grid_mapping_name", "transverse_mercator");
            number(vCrs_, "latitude_of_projection_origin", p.latitudeOfOrigin);
            number(vCrs_, "longitude_of_central_meridian", p.centralMeridian);
            number(vCrs_, "scale_factor_at_central_meridian", p.scaleFactor);
            number(vCrs_, "false_easting", p.falseEasting);
            number(vCrs_, "false_northing", p.falseNorthing);
            number(vCrs_, "semi_major_axis", p.semiMajorAxis);
            number(vCrs_, "inverse_flattening", p.inverseFlattening);
        }
    }

    void defineFields() {
        // Variable names already taken, so that renamed slots cannot collide.
        std::vector<std::string> used;
        for (const SlotVariable& s : SlotVariables) {
            if (!slotPresent(m_, s.field)) continue;
            const std::string& fieldName = m_.fieldName(s.field);
            const bool own = holdsItsOwnQuantity(s.field, fieldName);
            std::string name = s.name;
            // Only the Value part takes the field's own name when the slot holds something else;
            // the other parts keep the slot's name.
            if (!own && s.part == Part::Value) name = variableNameOf(fieldName);
            // Example: a name already in use becomes name_202 for the temperature slot, and the
            // suffix is added again while it still collides.
            while (std::find(used.begin(), used.end(), name) != used.end())
                name += "_" + std::to_string(s.field);
            used.push_back(name);
            int v = s.threeD ? variable(name.c_str(), NC_FLOAT, {dLayer_, dY_, dX_})
                             : variable(name.c_str(), NC_FLOAT, {dY_, dX_});
            // The empty-string checks skip slots without a standard name or units; long_name is
            // always written, as the field's name plus the part's suffix.
            if (own && *s.standardName) text(v, "standard_name", s.standardName);
            text(v, "long_name", fieldName + partSuffix(s.part));
            if (own && *s.units) text(v, "units", s.units);
            // With NOFILL set, this attribute alone marks the absent values.
            float fill = FillValue;
            check(nc_put_att_float(nc_, v, "_FillValue", NC_FLOAT, 1, &fill), path_,
                  "cannot write the attribute _FillValue");
            text(v, "coordinates", s.threeD ? "depth lat lon" : "lat lon");
            if (m_.Projected) text(v, "grid_mapping", "crs");
            // Records the slot id (201..209) with each variable.
            integer(v, "quorlen_field", s.field);
            compress(v, s.threeD);
            fields_.push_back({&s, v});
        }
    }

    void defineGlobals(const std::string& program) {
        text(NC_GLOBAL, "Conventions", "CF-1.10");
        std::string title = "Quorlen fields";
        std::string sep = ": ";
        // Example: Temperature and Salinity present gives "Quorlen fields: Temperature, Salinity";
        // no present slot leaves "Quorlen fields".
        for (int f : {fTemperature, fSalinity, fSubstance, fVelocity})
            if (slotPresent(m_, f)) {
                title += sep + m_.fieldName(f);
                sep = ", ";
            }
        text(NC_GLOBAL, "title", title);
        text(NC_GLOBAL, "history", nowIso() + " written by " + program);
        text(NC_GLOBAL, "source", program);
        // A single time stamp, so start and end coverage are the same; a stamp of 0 or less is
        // left out.
        if (m_.TimeStamp > 0) {
            const std::string t = isoTime(m_.TimeStamp);
            text(NC_GLOBAL, "time_coverage_start", t);
            text(NC_GLOBAL, "time_coverage_end", t);
        }
        // The model's grid parameters are stored verbatim next to the CF metadata.
        integer(NC_GLOBAL, AttFirstColumn, m_.iBegin);
        integer(NC_GLOBAL, AttFirstRow, m_.jBegin);
        number(NC_GLOBAL, AttCellSize, m_.CellSize);
        number(NC_GLOBAL, AttLatOrigin, m_.LatOrigin);
        number(NC_GLOBAL, AttLonOrigin, m_.LonOrigin);
        number(NC_GLOBAL, AttXOffset, m_.XOffset);
        number(NC_GLOBAL, AttYOffset, m_.YOffset);
        integer(NC_GLOBAL, AttProjected, m_.Projected ? 1 : 0);
        integer(NC_GLOBAL, AttHasOffsets, m_.HasOffsets ? 1 : 0);
        number(NC_GLOBAL, AttMinDel, m_.minDel);
        number(NC_GLOBAL, AttTimeStamp, m_.TimeStamp);
    }

    // Writes a whole variable from doubles; the library converts to the variable's own type.
    void put(int var, const double* v, const char* what) {
        check(nc_put_var_double(nc_, var, v), path_, std::string("cannot write ") + what);
    }

    void writeGrid() {
        // Layers: their middles and bounds; the last one reaches down to the deepest cell.
        float deepest = 0;
        for (int i = m_.iBegin; i <= m_.iEnd; ++i)
            for (int j = m_.jBegin; j <= m_.jEnd; ++j)
                deepest = std::max(deepest, m_.Depth(i, j));
        std::vector<double> mid(nl_), bounds(2 * nl_);
        for (std::size_t k = 1; k <= nl_; ++k) {
            double top = m_.LayerDepth[k - 1];
            // Example: LayerDepth 0, 10, 25 with nl_ = 3 and the deepest cell at 40 gives the
            // bounds [0,10], [10,25], [25,40] and the middles 5, 17.5, 32.5. The max keeps the
            // last bottom from lying above its top.
            double bottom = k < nl_ ? double(m_.LayerDepth[k]) : std::max<double>(deepest, top);
            bounds[2 * (k - 1)] = top;
            bounds[2 * (k - 1) + 1] = bottom;
            mid[k - 1] = (top + bottom) / 2;
        }
        put(vDepth_, mid.data(), "the layer depths");
        put(vDepthBounds_, bounds.data(), "the layer bounds");

        std::vector<double> xs(nx_), ys(ny_);
        // Projected: metres from XOffset in steps of CellSize. Otherwise column numbers, e.g.
        // iBegin 5 gives 5, 6, 7 and so on.
        for (std::size_t c = 0; c < nx_; ++c)
            xs[c] = m_.Projected ? m_.XOffset + double(c) * m_.CellSize : double(m_.iBegin) + c;
        for (std::size_t r = 0; r < ny_; ++r)
            ys[r] = m_.Projected ? m_.YOffset + double(r) * m_.CellSize : double(m_.jBegin) + r;
        put(vX_, xs.data(), "x");
        put(vY_, ys.data(), "y");

        std::vector<float> lat(nx_ * ny_), lon(nx_ * ny_);
        try {
            for (std::size_t r = 0; r < ny_; ++r)
                for (std::size_t c = 0; c < nx_; ++c) {
                    // Each cell's grid position is passed as (i, j); a projection failure becomes
                    // a FileError for path_.
                    auto [la, lo] = latLonOf(m_, ws_.projection, double(m_.iBegin) + double(c),
                                             double(m_.jBegin) + double(r));
                    lat[r * nx_ + c] = float(la);
                    lon[r * nx_ + c] = float(lo);
                }
        } catch (const ProjectionError& e) {
            throw FileError(path_, 0, e.what());
        }
        // lat and lon are compressed variables, so they go to the packer rather than through put.
        pack(vLat_, {0, 0}, lat);
        pack(vLon_, {0, 0}, lon);
    }

    // The value a 2D variable holds in a wet cell (i, j), or the fill value.
    float valueOf(const SlotVariable& s, int i, int j) const {
        // Slots backed by a 2D array read it directly; stored numbers outside the value range
        // become the fill value.
        if (const Field2D* a2 = slotArrays(m_, s).a2) {
            const float v = (*a2)(i, j);
            return isValue(v) ? v : FillValue;
        }
        switch (s.field) {
        case fDepth:
            return m_.Depth(i, j);
        case fWind: {
            const double w = m_.Wind(i, j);
            if (!isValue(w)) return FillValue;
            // Direction in whole degrees (where the wind comes from), speed in m/s.
            const double d = std::trunc(w), speed = (w - d) * 100;
            const double a = d * DegreeInRadians;
            return float(s.part == Part::Eastward ? -speed * std::sin(a) : -speed * std::cos(a));
        }
        default:
            return FillValue;
        }
    }

    // One layer (one chunk) at a time through a buffer that stays in the cache; the cells
    // are visited in the order the model keeps them.
    void writeFields() {
        // One buffer is reused for every variable and layer. k runs from 1 to nl_ (the 1-based
        // layer numbers the columns use) for 3D, and once for 2D.
        std::vector<float> slab(nx_ * ny_);
        for (const auto& [s, var] : fields_) {
            const Field3D* a3 = slotArrays(m_, *s).a3;
            for (std::size_t k = 1; k <= (a3 ? nl_ : 1); ++k) {
                // Refilled for each layer so that cells without layer k, and dry cells (LayerCount
                // 0), stay fill.
                std::fill(slab.begin(), slab.end(), FillValue);
                for (int i = m_.iBegin; i <= m_.iEnd; ++i)
                    for (int j = m_.jBegin; j <= m_.jEnd; ++j) {
                        const int c = m_.LayerCount(i, j);
                        // For 2D variables k is 1, so only dry cells are skipped.
                        if (c < int(k)) continue;
                        float& out =
                            slab[std::size_t(j - m_.jBegin) * nx_ + std::size_t(i - m_.iBegin)];
                        if (!a3) {
                            out = valueOf(*s, i, j);
                            continue;
                        }
                        const float v = a3->column(i, j)[k];
                        out = isValue(v) ? v : FillValue;
                    }
                // The chunk corner is zero-based, hence k - 1.
                if (a3)
                    pack(var, {k - 1, 0, 0}, slab);
                else
                    pack(var, {0, 0}, slab);
                // One step per chunk; writeNetCdf builds the Writer with no progress, so nothing
                // steps in the child.
                if (progress_) progress_->step();
            }
        }
    }

    // References into the workspace: a Writer must not outlive it.
    const Workspace& ws_;
    const Model& m_;
    std::string path_, temp_;
    Progress* progress_;
    PackedChunks packed_;
    int nc_ = -1;
    std::size_t nx_ = 0, ny_ = 0, nl_ = 0;
    int dLayer_ = -1, dY_ = -1, dX_ = -1, dBounds_ = -1;
    int vDepth_ = -1, vDepthBounds_ = -1, vX_ = -1, vY_ = -1, vLat_ = -1, vLon_ = -1, vCrs_ = -1;
    // Pairs each present slot's description with its variable id; defineFields fills this in
    // SlotVariables order and writeFields follows it.
    struct Defined {
        const SlotVariable* slot;
        int var;
    };
    std::vector<Defined> fields_;
};

} // namespace

// The child writes into the atomic file's temporary path, and commit runs only after the child
// succeeded, so a failure leaves the target path to AtomicFile.
void writeNetCdf(const Workspace& ws, const std::string& path, const std::string& program,
                 Progress* progress) {
    if (!ws.model.RegionLoaded)
        throw FileError(path, 0, "no region is loaded, so there are no fields to write");
    AtomicFile f(path);
    // The libraries write in a process of their own: a failure there (a full disk) leaves
    // the HDF5 library holding a file it cannot close, which would crash this program when
    // it ends. The child cannot show progress, so the window is kept alive while it waits.
    const std::string& temp = f.tempPath();
    // The returned text is the child's error message, or nothing on success.
    const std::optional<std::string> failure = runInSeparateProcess(
        [&] {
            Writer w(ws, path, temp, nullptr);
            w.write(program);
        },
        [progress] {
            if (progress) progress->step();
        });
    if (failure) {
        // The libraries report a failed write as their own error ("HDF error", or even
        // "Permission denied" when not one byte was free); the disk tells what it was.
        if (nearlyFull(temp))
            throw FileError(path, 0,
                            std::string("cannot write the file: ") + std::strerror(ENOSPC));
        // Otherwise the child's own message is reported.
        throw FileError(path, 0, *failure);
    }
    f.commit();
}

} // namespace quorlen
