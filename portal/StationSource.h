// Read-only connections to one station file, handed out to concurrent requests from a
// bounded pool: a request takes one for as long as it streams and gives it back.
#pragma once

#include <SQLiteCpp/Database.h>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorlen {

// Throws std::runtime_error when `db` has no HydroChem table with the 32 station columns in
// order.
void checkStationTable(SQLite::Database& db);

class StationSource {
  public:
    // Opens a first connection and checks that the file holds the HydroChem table with its
    // 32 columns in order; throws std::runtime_error naming the file otherwise.
    StationSource(std::string path, int maxConnections);

    class Lease {
      public:
        Lease(StationSource& s, std::unique_ptr<SQLite::Database> db)
            : s_(&s), db_(std::move(db)) {}
        Lease(Lease&&) = default;
        ~Lease();
        SQLite::Database& db() { return *db_; }

      private:
        StationSource* s_;
        std::unique_ptr<SQLite::Database> db_;
    };
    // Waits while every connection is in use.
    Lease acquire();
    const std::string& path() const { return path_; }

  private:
    std::unique_ptr<SQLite::Database> open() const;
    void release(std::unique_ptr<SQLite::Database> db);

    std::string path_;
    int max_;
    int open_ = 0;
    std::vector<std::unique_ptr<SQLite::Database>> idle_;
    std::mutex mutex_;
    std::condition_variable freed_;
};

} // namespace quorlen
