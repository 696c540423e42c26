// The data portal's work, apart from HTTP: the database list, and for a station request
// the answer as a stream of text chunks (log lines, marker, names and types, the rows of
// each allowed database, marker) with coastal stations and duplicates left out on request.
#pragma once

#include "portal/AccountCheck.h"
#include "portal/PortalConfig.h"
#include "portal/PortalLog.h"
#include "portal/PortalQuery.h"
#include "portal/StationBackend.h"

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorlen {

class Portal;

// How long a refusal waits while the client's address is held back after failed checks.
inline constexpr std::chrono::milliseconds ThrottledAnswerDelay{500};

// One station answer, produced piece by piece so that a large answer never sits whole in
// memory. Runs on one thread at a time.
class StationAnswer {
  public:
    // Appends the next piece (about 64 KiB) to `out`; false once the answer is complete.
    // SQL errors throw; the caller then ends the transfer as failed.
    bool next(std::string& out);
    // Server log lines of what was sent, one per database.
    void logSent();

  private:
    friend class Portal;

    struct Part {
        const DatabaseConfig* db = nullptr;
        std::set<std::string, std::less<>> leftOut; // station ids not sent (coastal, duplicates)
        long stationsSent = 0, rowsSent = 0, rowsSkipped = 0;
        std::set<std::string> idsSent;
    };
    Portal* portal_ = nullptr;
    std::string client_;
    StationFilter filter_;
    std::string head_; // log part, marker, names and types lines
    std::vector<Part> parts_;
    std::size_t current_ = 0;
    std::unique_ptr<StationRows> rows_;
    bool headSent_ = false, done_ = false;
};

class Portal {
  public:
    // Opens every station file once; throws std::runtime_error naming a file that is not a
    // station file. A PostgreSQL database that cannot be reached yet is only logged: its
    // requests fail until it can.
    Portal(PortalConfig config, PortalLog& log);
    ~Portal();

    // Request 1: one line per database.
    std::string databaseList() const;
    // Request 2: checks the credentials and, when asked for, finds coastal stations and
    // duplicates; refusals and unknown numbers give log lines and no rows. `client` names
    // the client in the log; failed checks are counted under `address` (empty: the host
    // part of `client`).
    std::unique_ptr<StationAnswer> answer(const StationQuery& q, const std::string& client,
                                          const std::string& address = {});

    const PortalConfig& config() const { return config_; }
    PortalLog& log() { return log_; }

  private:
    friend class StationAnswer;
    const DatabaseConfig* database(int id) const;
    StationBackend& backend(const DatabaseConfig& d) { return *backends_.at(backendKey(d)); }
    static std::string backendKey(const DatabaseConfig& d);
    void findLeftOut(const StationQuery& q, StationAnswer& a, std::vector<std::string>& logLines);

    PortalConfig config_;
    PortalLog& log_;
    AccountCheck accounts_;
    std::map<std::string, std::unique_ptr<StationBackend>> backends_; // by backendKey
};

} // namespace quorlen
