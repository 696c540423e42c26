// The station store: the three-table schema shared by the embedded store and local station
// files, the SQL functions every station connection needs, and the embedded store's life.
#pragma once

#include "core/FileError.h"
#include "core/InUseLock.h"
#include "core/RemoveOnSignal.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace quorlen {

extern const char* const HydroChemCreateSql;
extern const char* const HydroChemInsertSql;
extern const char* const QualityCodeCreateSql;
extern const char* const QualityCodeInsertSql;
extern const char* const UnitCreateSql;
extern const char* const UnitInsertSql;

// SQLite's messages ("database disk image is malformed", "unable to open database file") do
// not say which file. Runs `f` and turns an SQLite error into a FileError naming `path`:
// every error, or with `damageOnly` only those of a damaged or unreadable file (where
// another file, the store, takes part too).
template <class F>
decltype(auto) namingStationFile(const std::string& path, F&& f, bool damageOnly = false) {
    try {
        return f();
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode() & 0xff;
        if (damageOnly && code != SQLITE_CORRUPT && code != SQLITE_NOTADB &&
            code != SQLITE_CANTOPEN)
            throw;
        throw FileError(path, 0, e.what());
    }
}

// Registers the two-argument floating-point remainder `Mod` on a connection.
void registerStationFunctions(SQLite::Database& db);
// Opens a station file (or any SQLite file) with `Mod` registered. `flags` are SQLiteCpp's
// open flags; read-only by default.
SQLite::Database openStationFile(const std::string& path, int flags = SQLite::OPEN_READONLY);
// Creates the three tables of an empty station file and fills QualityCode and Unit.
void createStationTables(SQLite::Database& db);
// (Re)creates the five single-column indexes of HydroChem ("if not exists").
void createStationIndexes(SQLite::Database& db);

// Folder of the embedded store: USERPROFILE when that variable is set, otherwise
// $XDG_CACHE_HOME/quorlen or $HOME/.cache/quorlen. Null arguments stand for unset
// variables. The folder is created when missing (throws FileError when it cannot be).
std::string storeFolder(const char* userProfile, const char* xdgCacheHome, const char* home);
std::string storeFolder(); // from the process environment
// Removes the stores (and their journals) in the default folder that no running process
// holds: those of a process that was killed. Does nothing when the folder does not exist.
void removeAbandonedStores();
// "embed" + milliseconds since midnight + ".sqlite" inside `folder`.
std::string storeFileName(const std::string& folder, long msSinceMidnight);
long msSinceMidnight(); // local time
// Creates the empty file storeFileName(folder, ms) exclusively and returns its path; while
// the name is taken (another store of this or another process, started in the same
// millisecond or left over) the next millisecond's name is tried, so no two stores ever
// share or delete each other's file. Throws FileError when the folder refuses the file.
std::string claimStoreFile(const std::string& folder, long msSinceMidnight);

// The embedded store of one station window: created empty (tables, no indexes) in its
// folder, deleted with its connection when the object goes.
class EmbeddedStore {
  public:
    // Store in the default folder, named after the current time of day.
    EmbeddedStore();
    // Store at `path`; a leftover file of that name is deleted first, never reused.
    explicit EmbeddedStore(const std::string& path);
    // Store in the empty file claimStoreFile made at `path`, which is kept.
    struct Claimed {};
    EmbeddedStore(const std::string& path, Claimed);
    ~EmbeddedStore();
    EmbeddedStore(const EmbeddedStore&) = delete;
    EmbeddedStore& operator=(const EmbeddedStore&) = delete;

    SQLite::Database& embedConnection() { return *db_; }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
    InUseLock lock_; // tells other processes that the store is in use
    // The store and its journal go with the process even when a signal ends it.
    RemoveOnSignal onSignal_, journalOnSignal_;
    std::unique_ptr<SQLite::Database> db_;
};

} // namespace quorlen
