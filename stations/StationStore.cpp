// Schema statements, connection set-up and the embedded store file's creation and removal.
#include "stations/StationStore.h"

#include "core/FileError.h"
#include "core/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <string_view>
#include <unistd.h>

namespace quorlen {

const char* const HydroChemCreateSql =
    "create table HydroChem( server_id integer not null, id varchar not null, Latitude float "
    "not null, Longitude float not null, ObsDate timestamp not null, ObsTime varchar not null, "
    "Ship varchar not null, ObsDep float not null, TEMP float default null, qTEMP integer not "
    "null default 0, SALIN float default null, qSALIN integer not null default 0, TOTOXY float "
    "default null, qTOTOXY integer not null default 0, PO4P float default null, qPO4P integer "
    "not null default 0, TOTP float default null, qTOTP integer not null default 0, SIO4 float "
    "default null, qSIO4 integer not null default 0, NO3N float default null, qNO3N integer not "
    "null default 0, NO2N float default null, qNO2N integer not null default 0, NO23N float "
    "default null, qNO23N integer not null default 0, NH4N float default null, qNH4N integer "
    "not null default 0, TOTN float default null, qTOTN integer not null default 0, CHL float "
    "default null, qCHL integer not null default 0);";

const char* const HydroChemInsertSql =
    "insert into HydroChem values( :server_id, :id, :Latitude, :Longitude, :ObsDate,:ObsTime, "
    ":Ship, :ObsDep, :TEMP, :qTEMP, :SALIN, :qSALIN, :TOTOXY, :qTOTOXY, :PO4P, :qPO4P, :TOTP, "
    ":qTOTP, :SIO4, :qSIO4, :NO3N, :qNO3N, :NO2N, :qNO2N, :NO23N, :qNO23N, :NH4N, :qNH4N, "
    ":TOTN, :qTOTN, :CHL, :qCHL);";

const char* const QualityCodeCreateSql =
    "CREATE TABLE QualityCode (code INTEGER NOT NULL, explanation VARCHAR);";

const char* const QualityCodeInsertSql =
    "INSERT INTO QualityCode(code, explanation) VALUES (0, 'Missing data'),(1, 'Good "
    "data'),(2, 'Data will be changed'),(3, 'Modified data'),(4, 'Manually interpolated "
    "data'),(5, 'Under method limitation'),(6, '>'),(7, '<'),(8, 'Calculated'),(9, "
    "'Questionable');";

const char* const UnitCreateSql = "CREATE TABLE Unit (parameter VARCHAR NOT NULL, unit VARCHAR);";

const char* const UnitInsertSql =
    "INSERT INTO Unit(parameter, unit) VALUES ('server_id', ''),('id', ''),('Latitude', "
    "'degree'),('Longitude', 'degree'),('ObsDate', ''),('ObsTime', ''),('Ship', ''),('ObsDep', "
    "'m'),('TEMP', '\u02DA"
    "C'),('SALIN', 'PSU'),('TOTOXY', 'ml/l'),('PO4P', '\u00B5mol/l'),('TOTP', "
    "'\u00B5mol/l'),('SIO4', '\u00B5mol/l'),('NO3N', '\u00B5mol/l'),('NO2N', "
    "'\u00B5mol/l'),('NO23N', '\u00B5mol/l'),('NH4N', '\u00B5mol/l'),('TOTN', "
    "'\u00B5mol/l'),('CHL', '\u00B5g/l');";

namespace {

void sqlMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    double y = sqlite3_value_double(argv[1]);
    if (y == 0) {
        sqlite3_result_null(ctx);
        return;
    }
    sqlite3_result_double(ctx, std::fmod(sqlite3_value_double(argv[0]), y));
}

const char* const indexSql[] = {
    "create index if not exists server_id on HydroChem(server_id)",
    "create index if not exists id on HydroChem(id)",
    "create index if not exists Latitude on HydroChem(Latitude)",
    "create index if not exists Longitude on HydroChem(Longitude)",
    "create index if not exists ObsDate on HydroChem(ObsDate)",
};

void removeStoreFiles(const std::string& path, bool keepMainFile = false) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        if (*suffix || !keepMainFile) std::filesystem::remove(path + suffix, ec);
}

// `path` after the files of an earlier store there are deleted.
const std::string& withoutLeftovers(const std::string& path) {
    removeStoreFiles(path);
    return path;
}

} // namespace

void registerStationFunctions(SQLite::Database& db) {
    db.createFunction("Mod", 2, true, nullptr, &sqlMod);
}

SQLite::Database openStationFile(const std::string& path, int flags) {
    // SQLite would open a pipe and wait on it for ever, or take a device for a database.
    refuseIfNotRegular(path);
    SQLite::Database db(path, flags);
    registerStationFunctions(db);
    return db;
}

void createStationTables(SQLite::Database& db) {
    db.exec(HydroChemCreateSql);
    db.exec(QualityCodeCreateSql);
    db.exec(QualityCodeInsertSql);
    db.exec(UnitCreateSql);
    db.exec(UnitInsertSql);
}

void createStationIndexes(SQLite::Database& db) {
    for (const char* sql : indexSql)
        db.exec(sql);
}

namespace {

std::filesystem::path storeFolderPath(const char* userProfile, const char* xdgCacheHome,
                                      const char* home) {
    namespace fs = std::filesystem;
    fs::path folder;
    if (userProfile && *userProfile)
        folder = userProfile;
    else if (xdgCacheHome && *xdgCacheHome)
        folder = fs::path(xdgCacheHome) / "quorlen";
    else if (home && *home)
        folder = fs::path(home) / ".cache" / "quorlen";
    else
        folder = fs::temp_directory_path() / "quorlen";
    return folder;
}

// "embed<digits>.sqlite", the names storeFileName gives.
bool isStoreName(std::string_view name) {
    constexpr std::string_view head = "embed", tail = ".sqlite";
    if (name.size() <= head.size() + tail.size() || !name.starts_with(head) ||
        !name.ends_with(tail))
        return false;
    name = name.substr(head.size(), name.size() - head.size() - tail.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace

std::string storeFolder(const char* userProfile, const char* xdgCacheHome, const char* home) {
    const std::filesystem::path folder = storeFolderPath(userProfile, xdgCacheHome, home);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) throw FileError(folder.string(), 0, "cannot create the folder: " + ec.message());
    return folder.string();
}

std::string storeFolder() {
    return storeFolder(std::getenv("USERPROFILE"), std::getenv("XDG_CACHE_HOME"),
                       std::getenv("HOME"));
}

void removeAbandonedStores() {
    const std::filesystem::path folder = storeFolderPath(
        std::getenv("USERPROFILE"), std::getenv("XDG_CACHE_HOME"), std::getenv("HOME"));
    removeAbandoned(folder.string(), isStoreName, {"-journal", "-wal", "-shm"});
}

std::string storeFileName(const std::string& folder, long ms) {
    return (std::filesystem::path(folder) / ("embed" + std::to_string(ms) + ".sqlite")).string();
}

long msSinceMidnight() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&t, &local);
    long ms = long(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    return ((local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec) * 1000L + ms;
}

std::string claimStoreFile(const std::string& folder, long ms) {
    for (;; ++ms) {
        std::string path = storeFileName(folder, ms);
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST && errno != EINTR)
            throw FileError(
                path, 0, std::string("cannot create the station store: ") + std::strerror(errno));
    }
}

EmbeddedStore::EmbeddedStore()
    : EmbeddedStore(claimStoreFile(storeFolder(), msSinceMidnight()), Claimed{}) {}

EmbeddedStore::EmbeddedStore(const std::string& path)
    : EmbeddedStore(withoutLeftovers(path), Claimed{}) {}

EmbeddedStore::EmbeddedStore(const std::string& path, Claimed)
    : path_(path), lock_(path), onSignal_(path), journalOnSignal_(path + "-journal") {
    if (!lock_.held()) {
        // A process clearing debris took the new, still unlocked file for one.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) ::close(fd);
        lock_ = InUseLock(path);
        if (!lock_.held())
            throw FileError(path, 0, "cannot create the station store: it was removed at once");
    }
    // A journal left by an earlier store of the same name would be played into this one.
    removeStoreFiles(path_, true);
    try {
        db_ =
            std::make_unique<SQLite::Database>(path_, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        registerStationFunctions(*db_);
        // A working set that is deleted at close needs no flush to the disk per statement.
        // Its journal, which undoes a failed statement or a request that breaks off, is a
        // file: one in memory held every page the request replaced, so a request into a
        // store of a million rows took five times the memory of the first one (the
        // request's rows are loaded in one transaction that begins by emptying the store).
        // Sorts keep SQLite's default temporary store: with it an index is sorted in runs
        // the size of the page cache and merged, which took a third less time than one sort
        // of all rows in memory. (A larger page cache made the sorts slower: filling it
        // costs more than the system's file cache it duplicates.) Reads copy pages out of
        // the system's cache rather than map the file: every mapped page that the station
        // scan and the five index builds read stayed in the process, so its memory grew
        // with the answer (past 1 GB for ten million rows), while the copies cost 4 % more
        // processor time and no more wall time for a million rows. Pages of 8 KiB halve the
        // pages a bulk copy and an index build go through (16 KiB made deletions dearer for
        // no further gain).
        db_->exec("PRAGMA page_size = 8192");
        db_->exec("PRAGMA synchronous = OFF");
        db_->exec("PRAGMA journal_mode = DELETE");
        db_->exec("PRAGMA mmap_size = 0"); // whatever the library's default
        createStationTables(*db_);
    } catch (...) {
        db_.reset();
        removeStoreFiles(path_);
        throw;
    }
}

EmbeddedStore::~EmbeddedStore() {
    db_.reset();
    removeStoreFiles(path_);
}

} // namespace quorlen
