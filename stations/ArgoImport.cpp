// Argo profile files read through the netCDF library: the per-profile variables, the
// two-dimensional pressure, temperature and salinity with their quality flags, and the choice
// between raw and adjusted values.
#include "stations/ArgoImport.h"

#include "core/Coordinates.h"
#include "core/FileError.h"
#include "core/NetCdfFile.h"
#include "core/NetCdfProbe.h"
#include "core/Teos10.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <netcdf.h>

namespace quorlen {

namespace {

// These are indices into a sample's value and flag arrays.
constexpr int pTEMP = 0, pSALIN = 1;
// Argo's fill value of the measured and positional variables when the file names none.
constexpr double ArgoFill = 99999;

// ArgoFile owns the netCDF handle and closes it in its destructor. Copying is deleted so the
// handle is closed once.
class ArgoFile {
  public:
    explicit ArgoFile(const std::string& path) : path_(path) {
        // The header is checked before netCDF opens the file.
        netcdf::requireSoundHeader(path);
        if (const int status = nc_open(path.c_str(), NC_NOWRITE, &nc_); status != NC_NOERR) {
            nc_ = -1;
            throw FileError(
                path, 0, std::string("not a readable netCDF file (") + nc_strerror(status) + ")");
        }
    }
    ~ArgoFile() {
        if (nc_ >= 0) nc_close(nc_);
    }
    ArgoFile(const ArgoFile&) = delete;
    ArgoFile& operator=(const ArgoFile&) = delete;

    // A dimension that is missing or cannot be read throws FileError with a hint that the file may
    // not be an Argo profile file.
    std::size_t dimension(const char* name) const {
        int dim = -1;
        std::size_t n = 0;
        if (nc_inq_dimid(nc_, name, &dim) != NC_NOERR || nc_inq_dimlen(nc_, dim, &n) != NC_NOERR)
            fail(std::string("the dimension ") + name +
                 " is missing (is this an Argo profile file?)");
        return n;
    }
    bool has(const std::string& name) const {
        int v = -1;
        return nc_inq_varid(nc_, name.c_str(), &v) == NC_NOERR;
    }
    // All values of a numeric variable of `count` values, fill values as NaN.
    std::vector<double> numbers(const std::string& name, std::size_t count) const {
        const int v = variable(name, count);
        std::vector<double> out(count);
        if (count > 0) check(nc_get_var_double(nc_, v, out.data()), name);
        double fill = ArgoFill;
        nc_type type;
        std::size_t len = 0;
        // Only a single, non-text _FillValue replaces ArgoFill. The match is exact, and values
        // that are not finite also become NaN.
        if (nc_inq_att(nc_, v, "_FillValue", &type, &len) == NC_NOERR && len == 1 &&
            type != NC_CHAR)
            nc_get_att_double(nc_, v, "_FillValue", &fill);
        for (double& x : out)
            if (x == fill || !std::isfinite(x)) x = NAN;
        return out;
    }
    // The characters of a text variable of `count` characters.
    std::string chars(const std::string& name, std::size_t count) const {
        const int v = variable(name, count);
        nc_type type;
        check(nc_inq_vartype(nc_, v, &type), name);
        if (type != NC_CHAR) fail("the variable " + name + " is not text");
        // The buffer is filled with blanks beforehand, and a count of 0 returns it without a read.
        std::string out(count, ' ');
        if (count > 0) check(nc_get_var_text(nc_, v, out.data()), name);
        return out;
    }
    [[noreturn]] void fail(const std::string& what) const { throw FileError(path_, 0, what); }

  private:
    // The variable's size is the product of its dimension lengths; a scalar with no dimensions has
    // size 1. With N_PROF 3 and N_LEVELS 100, PRES must hold exactly 300 values or the read fails.
    int variable(const std::string& name, std::size_t count) const {
        int v = -1;
        if (nc_inq_varid(nc_, name.c_str(), &v) != NC_NOERR)
            fail("the variable " + name + " is missing");
        int nd = 0;
        check(nc_inq_varndims(nc_, v, &nd), name);
        std::vector<int> dims(std::size_t(std::max(nd, 0)));
        if (nd > 0) check(nc_inq_vardimid(nc_, v, dims.data()), name);
        std::size_t size = 1;
        for (int d : dims) {
            std::size_t n = 0;
            check(nc_inq_dimlen(nc_, d, &n), name);
            size *= n;
        }
        if (size != count)
            fail("the variable " + name + " holds " + std::to_string(size) + " values, not " +
                 std::to_string(count));
        return v;
    }
    void check(int status, const std::string& name) const {
        if (status != NC_NOERR)
            fail("cannot read the variable " + name + " (" + nc_strerror(status) + ")");
    }
    std::string path_;
    int nc_ = -1;
};

// The station flag of a value with an Argo quality flag, 0 for one not stored: 0 (no
// check), blank, 1 (good) and 2 (probably good) are good; 3 (probably bad) questionable;
// 5 (changed) modified; 8 (estimated) interpolated; 4 (bad) and 9 (missing) not stored.
int stationFlagOfArgo(char qc) {
    // The numbers are the station flags: 1 good, 9 questionable, 3 modified and 4 interpolated.
    switch (qc) {
    case ' ':
    case '0':
    case '1':
    case '2':
        return 1;
    case '3':
        return 9;
    case '5':
        return 3;
    case '8':
        return 4;
    default:
        return 0;
    }
}

// JULD counts days from 1950-01-01 00:00 UTC. Rounding to whole seconds first means 0.5 gives
// "1950-01-01 12:00:00" and a value just under a whole day gives midnight of the next day. floor
// also places negative days correctly: -0.25 gives "1949-12-31 18:00:00".
std::string obsDateOfJuld(double days) {
    using namespace std::chrono;
    const long long seconds = std::llround(days * 86400.0);
    const sys_seconds t = sys_days(year(1950) / January / 1) + std::chrono::seconds(seconds);
    const sys_days day = floor<std::chrono::days>(t);
    const year_month_day ymd(day);
    const hh_mm_ss hms(t - day);
    char out[64];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u %02d:%02d:%02d", int(ymd.year()),
                  unsigned(ymd.month()), unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()));
    return out;
}

// Fixed-width netCDF text is padded with blanks or NULs, so both are stripped from the end and
// blanks from the front.
std::string trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0'))
        s.pop_back();
    while (!s.empty() && s.front() == ' ')
        s.erase(0, 1);
    return s;
}

} // namespace

void readArgoProfiles(const std::string& path, std::vector<StationCast>& casts,
                      std::vector<std::string>& notes) {
    const ArgoFile f(path);
    const std::size_t nProf = f.dimension("N_PROF"), nLevels = f.dimension("N_LEVELS");
    const std::size_t nPlatform = f.dimension("STRING8");
    const std::size_t size = nProf * nLevels;
    // Platform numbers are nProf fields of STRING8 characters each, and profile p starts at p *
    // nPlatform.
    const std::string platform = f.chars("PLATFORM_NUMBER", nProf * nPlatform);
    const std::vector<double> cycle = f.numbers("CYCLE_NUMBER", nProf);
    const std::string mode = f.chars("DATA_MODE", nProf);
    const std::vector<double> juld = f.numbers("JULD", nProf);
    const std::vector<double> lat = f.numbers("LATITUDE", nProf);
    const std::vector<double> lon = f.numbers("LONGITUDE", nProf);
    const std::string positionQc = f.chars("POSITION_QC", nProf);
    struct Measured {
        std::vector<double> value, adjusted;
        std::string qc, adjustedQc;
    };
    // Each of the four variables per name holds nProf * nLevels values, profile after profile, so
    // level l of profile p is at p * nLevels + l.
    auto measured = [&](const std::string& name) {
        return Measured{f.numbers(name, size), f.numbers(name + "_ADJUSTED", size),
                        f.chars(name + "_QC", size), f.chars(name + "_ADJUSTED_QC", size)};
    };
    const Measured pres = measured("PRES"), temp = measured("TEMP"), psal = measured("PSAL");

    for (std::size_t p = 0; p < nProf; ++p) {
        StationCast c;
        c.source = path;
        const std::string number = trimmed(platform.substr(p * nPlatform, nPlatform));
        char id[64];
        // The id is the trimmed platform number and the cycle rounded to at least three digits:
        // platform "1234" with cycle 12 gives "1234_012", and a missing cycle gives "_000".
        std::snprintf(id, sizeof id, "%s_%03lld", number.c_str(),
                      std::isnan(cycle[p]) ? 0LL : std::llround(cycle[p]));
        c.id = id;
        c.ship = "Argo " + number;
        const std::string profile = "profile " + std::to_string(p + 1) + " (" + c.id + ")";
        // A longitude up to 360 in magnitude is accepted here and passed through stationLongitude.
        if (std::isnan(juld[p]) || std::isnan(lat[p]) || std::isnan(lon[p]) ||
            std::fabs(lat[p]) > 90 || std::fabs(lon[p]) > 360) {
            notes.push_back(path + ": " + profile +
                            " has no date or position (JULD, LATITUDE, LONGITUDE); left out");
            continue;
        }
        // A flag of 0 covers 4, 9 and any code the mapping does not know.
        const int positionFlag = stationFlagOfArgo(positionQc[p]);
        if (positionFlag == 0) {
            notes.push_back(path + ": " + profile + " has a position flagged bad (POSITION_QC " +
                            positionQc[p] + "); left out");
            continue;
        }
        c.lat = lat[p];
        c.lon = stationLongitude(lon[p]);
        c.obsDate = obsDateOfJuld(juld[p]);
        // Real-time values may be adjusted already ("A"); delayed-mode ones always are.
        const bool adjusted = mode[p] == 'A' || mode[p] == 'D';
        // Returns the adjusted or raw value together with the matching flag. A NaN value gets flag
        // 0 whatever its QC, so it is skipped.
        auto at = [&](const Measured& m, std::size_t i, int& flag) {
            const double v = adjusted ? m.adjusted[i] : m.value[i];
            flag = std::isnan(v) ? 0 : stationFlagOfArgo(adjusted ? m.adjustedQc[i] : m.qc[i]);
            return v;
        };
        for (std::size_t l = 0; l < nLevels; ++l) {
            const std::size_t i = p * nLevels + l;
            int pFlag = 0;
            const double pressure = at(pres, i, pFlag);
            // The pressure's flag is the level's: values at a bad one are not stored, at a
            // doubtful one they are doubtful too.
            if (pFlag == 0) continue;
            CastSample s;
            // Negative pressures are clamped to 0 before they are turned into depth at the
            // profile's latitude.
            s.depth = teos10::depthFromPressure(std::max(pressure, 0.0), c.lat);
            // A questionable pressure or position makes every value stored at this level
            // questionable (9), in place of the value's own flag.
            const bool doubtful = pFlag == 9 || positionFlag == 9;
            for (auto [param, m] : {std::pair{pTEMP, &temp}, std::pair{pSALIN, &psal}}) {
                int flag = 0;
                const double v = at(*m, i, flag);
                if (flag == 0) continue;
                s.value[std::size_t(param)] = v;
                s.flag[std::size_t(param)] = doubtful ? 9 : flag;
            }
            // A level with a kept pressure is stored even when neither temperature nor salinity
            // passed.
            c.samples.push_back(s);
        }
        casts.push_back(std::move(c));
    }
}

IcesDataset readArgoDataset(const std::vector<std::string>& paths, int serverId,
                            std::vector<std::string>& notes, const IcesProgress& progress) {
    // Each path is read by the lambda, which appends every usable profile of the file. The
    // profiles that were left out add lines to the same notes.
    return importCasts(
        paths, serverId,
        [&](const std::string& path, std::vector<StationCast>& casts) {
            readArgoProfiles(path, casts, notes);
        },
        notes, progress);
}

IcesDataset readProfileDataset(const std::vector<std::string>& paths, int serverId,
                               const std::optional<CastPosition>& fallback,
                               std::vector<std::string>& notes, const IcesProgress& progress) {
    return importCasts(
        paths, serverId,
        [&](const std::string& path, std::vector<StationCast>& casts) {
            // netCDF names are read as Argo files, with any number of profiles each. Every other
            // file is one Sea-Bird cast placed with `fallback`.
            if (isNetCdfName(path))
                readArgoProfiles(path, casts, notes);
            else
                casts.push_back(readCnvCast(path, fallback));
        },
        notes, progress);
}

} // namespace quorlen
