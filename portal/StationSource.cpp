// Pool of read-only station-file connections.
#include "portal/StationSource.h"

#include "stations/Parameters.h"
#include "stations/StationStore.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <stdexcept>
#include <strings.h>

namespace quorlen {

// A "limit 0" query returns no rows but still names the table's columns, so the shape is checked
// without reading any data. The count must match first, and then each name must match
// HydroChemColumn at the same position, compared without case.
void checkStationTable(SQLite::Database& db) {
    SQLite::Statement q(db, "select * from HydroChem limit 0");
    bool ok = q.getColumnCount() == nHydroChemColumns;
    for (int i = 0; ok && i < nHydroChemColumns; ++i)
        ok = strcasecmp(q.getColumnName(i), std::string(HydroChemColumn[std::size_t(i)]).c_str()) ==
             0;
    if (!ok) throw std::runtime_error("its HydroChem table does not have the 32 station columns");
}

StationSource::StationSource(std::string path, int maxConnections)
    : path_(std::move(path)), max_(std::max(1, maxConnections)) {
    std::unique_ptr<SQLite::Database> db;
    try {
        db = open();
        checkStationTable(*db);
    } catch (const std::exception& e) {
        throw std::runtime_error(path_ + " is not a station file: " + e.what());
    }
    // The checked connection is kept as the first idle one, so it counts against max_ from the
    // start.
    open_ = 1;
    idle_.push_back(std::move(db));
}

std::unique_ptr<SQLite::Database> StationSource::open() const {
    // A connection serves one request at a time, so SQLite need not lock it per call.
    auto db =
        std::make_unique<SQLite::Database>(path_, SQLite::OPEN_READONLY | SQLite::OPEN_NOMUTEX);
    registerStationFunctions(*db);
    db->exec("PRAGMA query_only = 1");
    return db;
}

StationSource::Lease StationSource::acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Idle connections are reused before a new one is opened.
    freed_.wait(lock, [&] { return !idle_.empty() || open_ < max_; });
    if (!idle_.empty()) {
        auto db = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(db));
    }
    // The slot is counted before the lock is released, so callers running at the same time cannot
    // open more than max_ connections while open() runs outside the lock.
    ++open_;
    lock.unlock();
    try {
        return Lease(*this, open());
    } catch (...) {
        std::lock_guard<std::mutex> again(mutex_);
        --open_;
        freed_.notify_one();
        throw;
    }
}

void StationSource::release(std::unique_ptr<SQLite::Database> db) {
    std::lock_guard<std::mutex> lock(mutex_);
    idle_.push_back(std::move(db));
    freed_.notify_one();
}

StationSource::Lease::~Lease() {
    // A lease that has been moved from holds no connection and gives nothing back.
    if (db_) s_->release(std::move(db_));
}

} // namespace quorlen
