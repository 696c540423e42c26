// Conversion of ICES text exports into station files: columns found by title, one prepared
// insert inside one transaction, the derived nitrate+nitrite and sulphide-as-negative-oxygen
// values, and the indexes once the rows are in.
#include "stations/IcesImport.h"

#include "core/FileError.h"
#include "core/Format.h"
#include "core/Settings.h"
#include "stations/Parameters.h"
#include "stations/Servers.h"
#include "stations/StationStore.h"
#include "stations/TextConversion.h"
#include "stations/TextSplit.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <unordered_map>

namespace quorlen {

namespace fs = std::filesystem;

namespace {

// The columns every sample needs; "Hour", "Minute", the sulphide and the parameters may be
// absent.
enum Required { Cruise, Station, Year, Month, Day, Latitude, Longitude, Depth, nRequired };
// Kept in the order of Required, because the constructor looks each title up by its enum index.
constexpr std::array<const char*, nRequired> RequiredTitle = {"Cruise",
                                                              "Station",
                                                              "Year",
                                                              "Month",
                                                              "Day",
                                                              "Latitude [degrees_north]",
                                                              "Longitude [degrees_east]",
                                                              "Depth [m]"};
constexpr const char* HourTitle = "Hour";
constexpr const char* MinuteTitle = "Minute";
constexpr const char* SulphideTitle = "Hydrogen Sulphide (H2S-S) [umol/l]";
// In the order of ParamCode. Nitrate+nitrite has a title the provider never uses, so it is
// always derived from nitrate and nitrite.
constexpr std::array<const char*, nParams> ParamTitle = {"Temperature [degC]",
                                                         "Practical Salinity [dmnless]",
                                                         "Dissolved Oxygen [ml/l]",
                                                         "Phosphate Phosphorus (PO4-P) [umol/l]",
                                                         "Total Phosphorus (P) [umol/l]",
                                                         "Silicate Silicon (SiO4-Si) [umol/l]",
                                                         "Nitrate Nitrogen (NO3-N) [umol/l]",
                                                         "Nitrite Nitrogen (NO2-N) [umol/l]",
                                                         "missing",
                                                         "Ammonium Nitrogen (NH4-N) [umol/l]",
                                                         "Total Nitrogen (N) [umol/l]",
                                                         "Chlorophyll a [ug/l]"};
// Indexes into ParamTitle: dissolved oxygen, nitrate, nitrite and nitrate+nitrite. A flag of 0
// marks a value that is absent.
constexpr int pTOTOXY = 2, pNO3N = 6, pNO2N = 7, pNO23N = 8;
constexpr int FlagGood = 1, FlagCalculated = 8;

// Field positions by title, -1 for an absent column; a title given twice counts at its first
// position.
struct IcesColumns {
    std::vector<std::string> titles;
    std::array<int, nRequired> required{};
    int hour = -1, minute = -1, sulphide = -1;
    std::array<int, nParams> param{};

    IcesColumns(const std::string& path, std::string_view titleLine) {
        std::string line(titleLine);
        // The byte-order mark is removed before toUtf8, so a UTF-8 file with a mark matches the
        // titles in the same way as one without.
        if (line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        toUtf8(line);
        std::unordered_map<std::string, int> position;
        titles = splitStrict(line, '\t');
        for (std::size_t i = 0; i < titles.size(); ++i)
            position.emplace(titles[i], int(i)); // keeps the first of twice-named titles
        auto find = [&](const char* title) {
            auto it = position.find(title);
            return it == position.end() ? -1 : it->second;
        };
        for (int r = 0; r < nRequired; ++r) {
            required[std::size_t(r)] = find(RequiredTitle[std::size_t(r)]);
            if (required[std::size_t(r)] < 0)
                throw FileError(path, 1,
                                std::string("the column \"") + RequiredTitle[std::size_t(r)] +
                                    "\" is missing");
        }
        hour = find(HourTitle);
        minute = find(MinuteTitle);
        sulphide = find(SulphideTitle);
        for (int p = 0; p < nParams; ++p)
            param[std::size_t(p)] = find(ParamTitle[std::size_t(p)]);
    }
};

// One sample line turned into the 32 values of a HydroChem row and bound to the insert.
class IcesRowBinder {
  public:
    IcesRowBinder(const std::string& path, const IcesColumns& c, SQLite::Statement& insert,
                  int serverId)
        : path_(path), c_(c), insert_(insert), serverId_(serverId) {}

    void bind(const std::vector<std::string>& f, long lineNo) {
        // f_ points to the caller's field vector only while this call runs; number() and
        // required() read through it.
        checkFieldCount(path_, lineNo, f, c_.titles, false);
        f_ = &f;
        lineNo_ = lineNo;
        auto field = [&](int r) -> const std::string& {
            return f[std::size_t(c_.required[std::size_t(r)])];
        };
        cruise_ = field(Cruise);
        station_ = field(Station);
        toUtf8(cruise_);
        toUtf8(station_);
        // The sample id is cruise and station run together, and the ship text joins them with a
        // space. For cruise "AB12" and station "7" these give "AB127" and "AB12 7".
        id_ = cruise_ + station_;
        ship_ = cruise_ + " " + station_;

        auto integer = [&](int r, const char* what) {
            auto v = parseInt(field(r));
            if (!v)
                fail(c_.required[std::size_t(r)],
                     std::string("the ") + what + " \"" + field(r) + "\" is not an integer");
            return *v;
        };
        // A position or depth that is not a number has no value to stand in for it.
        const double lat = required(Latitude), lon = required(Longitude), dep = required(Depth);
        const long long y = integer(Year, "year"), mo = integer(Month, "month"),
                        d = integer(Day, "day");
        // An hour or minute that is a number but not a whole one counts as absent.
        auto optionalInt = [&](int pos, int absent) -> long long {
            const auto v = number(pos);
            if (!v) return absent;
            return parseInt(f[std::size_t(pos)]).value_or(absent);
        };
        // When a column is absent or blank, the hour is taken as 12 and the minute as 0.
        const long long h = optionalInt(c_.hour, 12), mi = optionalInt(c_.minute, 0);
        // The values are clamped first so that the conversions to int and unsigned cannot
        // overflow. The real range check follows on the unclamped numbers.
        const std::chrono::year_month_day date{
            std::chrono::year(int(std::clamp(y, -30000LL, 30000LL))),
            std::chrono::month(unsigned(std::clamp(mo, 0LL, 99LL))),
            std::chrono::day(unsigned(std::clamp(d, 0LL, 99LL)))};
        // date.ok() catches days that a month lacks. For example, year 2021, month 2 and day 30
        // pass the ranges but fail here.
        if (y < 1 || y > 9999 || mo < 1 || mo > 12 || d < 1 || d > 31 || !date.ok())
            throw FileError(path_, int(lineNo),
                            "there is no date with year " + std::to_string(y) + ", month " +
                                std::to_string(mo) + " and day " + std::to_string(d));
        if (h < 0 || h > 23 || mi < 0 || mi > 59)
            throw FileError(path_, int(lineNo),
                            "there is no time of day with hour " + std::to_string(h) +
                                " and minute " + std::to_string(mi));
        char obs[32];
        // This gives, for example, "2021-03-05 12:00:00". substr(11) then leaves "12:00:00" as the
        // time.
        std::snprintf(obs, sizeof obs, "%04d-%02d-%02d %02d:%02d:00", int(y), int(mo), int(d),
                      int(h), int(mi));
        obsDate_ = obs;
        obsTime_ = obsDate_.substr(11);

        std::array<double, nParams> value{};
        std::array<int, nParams> flag{};
        // A parameter that is absent or blank is bound as 0 with flag 0; one that is read is bound
        // with FlagGood.
        for (int p = 0; p < nParams; ++p)
            if (auto v = number(c_.param[std::size_t(p)])) {
                value[std::size_t(p)] = *v;
                flag[std::size_t(p)] = FlagGood;
            }
        // The sum is only made when both parts were read and nothing was read for the combined
        // column. With nitrate 5.0 and nitrite 0.5 it stores 5.5 with FlagCalculated.
        if (flag[pNO2N] == FlagGood && flag[pNO3N] == FlagGood && flag[pNO23N] == 0) {
            value[pNO23N] = value[pNO2N] + value[pNO3N];
            flag[pNO23N] = FlagCalculated;
        }
        // Anoxic water: the sulphide is kept as the oxygen it would take to oxidise it.
        if (auto h2s = number(c_.sulphide); h2s && value[pTOTOXY] < 0.001) {
            value[pTOTOXY] = *h2s * -2.0 / 42.6;
            flag[pTOTOXY] = FlagCalculated;
        }

        bindStation(insert_, serverId_, id_, lat, lon, obsDate_, obsTime_, ship_);
        // Depth goes to parameter 8; the parameters before it are bound by bindStation.
        insert_.bind(8, dep);
        for (int p = 0; p < nParams; ++p) {
            insert_.bind(valueColumn(p) + 1, value[std::size_t(p)]);
            insert_.bind(flagColumn(p) + 1, flag[std::size_t(p)]);
        }
    }

  private:
    [[noreturn]] void fail(int pos, const std::string& what) const {
        throw FileError(path_, int(lineNo_),
                        columnText(pos, c_.titles[std::size_t(pos)]) + ": " + what);
    }

    // The number of an optional column; nullopt when the column is absent or its field is
    // empty. Anything else that is no number stops the conversion: a letter where a tab was
    // would otherwise be stored as a missing or a different value.
    std::optional<double> number(int pos) const {
        if (pos < 0) return std::nullopt;
        const std::string& s = (*f_)[std::size_t(pos)];
        // A field made only of spaces counts as empty.
        if (s.find_first_not_of(' ') == std::string::npos) return std::nullopt;
        const auto v = parseReal(s);
        if (!v) fail(pos, "\"" + s + "\" is not a number");
        return v;
    }

    double required(int r) const {
        const int pos = c_.required[std::size_t(r)];
        const auto v = number(pos);
        // The column always exists here, since the constructor refused a title line without it.
        // This is reached only for a blank field.
        if (!v) fail(pos, "there is no number");
        return *v;
    }

    const std::string& path_;
    const IcesColumns& c_;
    SQLite::Statement& insert_;
    int serverId_;
    const std::vector<std::string>* f_ = nullptr;
    long lineNo_ = 0;
    std::string cruise_, station_, id_, ship_, obsDate_, obsTime_;
};

} // namespace

std::string icesPortalPage(const Settings& settings) {
    std::string address = settings.value(IcesPortalPageKey);
    // An empty setting counts as unset.
    return address.empty() ? IcesPortalPageDefault : address;
}

std::string icesDatabaseName(const std::string& textPath) {
    // replace_extension turns "data.txt" into "data.sqlite" and appends ".sqlite" to a name
    // without an extension.
    return fs::path(textPath).replace_extension(".sqlite").string();
}

long convertIcesFile(const std::string& textPath, const std::string& dbPath, int serverId,
                     const IcesProgress& progress) {
    LineReader in(textPath);
    std::string_view line;
    // The title line is read here, so the file's first line is never treated as a sample.
    if (!in.next(line)) throw FileError(textPath, 1, "the file is empty");
    const IcesColumns columns(textPath, line);

    return convertSampleLines(
        in, 1, dbPath,
        [](std::string_view l) { return l.empty(); }, // a blank line (often the last) is no sample
        [&](SQLite::Statement& insert) -> SampleBinder {
            // The binder refers to textPath and columns, which are locals of this function. The
            // shared pointer lets copies of the returned function use one binder.
            auto b = std::make_shared<IcesRowBinder>(textPath, columns, insert, serverId);
            // The field vector is captured by value and reused for every line, which is why the
            // lambda is mutable.
            return [b, f = std::vector<std::string>()](std::string_view l, long n) mutable {
                splitStrict(l, '\t', f);
                b->bind(f, n);
            };
        },
        progress);
}

std::vector<int> stationFileServerIds(const std::string& dbPath) {
    if (!fs::exists(dbPath)) throw FileError(dbPath, 0, "the file does not exist");
    return namingStationFile(dbPath, [&] {
        SQLite::Database db = openStationFile(dbPath);
        // Distinct makes each number appear once in the result.
        SQLite::Statement q(db, "select distinct server_id from HydroChem");
        std::vector<int> ids;
        while (q.executeStep())
            ids.push_back(q.getColumn(0).getInt());
        return ids;
    });
}

bool isStationFileName(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    // The cast to unsigned char keeps tolower defined for bytes above 127. "A.SQLite" therefore
    // counts as a station file.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".sqlite";
}

IcesDataset readIcesDataset(const std::string& path, int serverId, const IcesProgress& progress) {
    IcesDataset d;
    // The chosen number always comes first. Numbers found in a station file are appended after it,
    // even one equal to it.
    d.server_id = {serverId};
    if (!isStationFileName(path)) {
        d.db_filename = icesDatabaseName(path);
        d.rows = convertIcesFile(path, d.db_filename, serverId, progress);
    } else {
        std::vector<int> found = stationFileServerIds(path);
        d.db_filename = path;
        d.server_id.insert(d.server_id.end(), found.begin(), found.end());
    }
    return d;
}

int registerIcesDataset(AccountsLogic& accounts, const IcesDataset& d) {
    std::error_code ec;
    // The error_code overload keeps a failing file-system check from throwing; it counts as no
    // file.
    if (d.db_filename.empty() || !fs::is_regular_file(d.db_filename, ec)) return 0;
    // The count added is the growth of listOfServers across the call.
    const std::size_t before = accounts.listOfServers.size();
    accounts.addIcesDatabases(d.db_filename, d.server_id);
    return int(accounts.listOfServers.size() - before);
}

} // namespace quorlen
