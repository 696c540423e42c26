// A data request that runs away from the window: it fills a fresh store of its own, so the
// window keeps browsing the old one meanwhile, and a cancelled or failed request leaves the
// old store exactly as it was. Only a finished request takes the old store's place.
// Counters can be read from any thread while it runs; cancel() ends it soon after.
#pragma once

#include "stations/RequestArea.h"
#include "stations/RequestData.h"
#include "stations/StationStore.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace quorlen {

class StationSession;

// The progress line of a running request: bytes from the portal and rows loaded, then
// the stations left while duplicates are removed (`stationsLeft` -1: not yet).
std::string requestProgressText(std::uint64_t bytes, long long rows, long stationsLeft);

class RequestJob {
  public:
    // Takes the request fields, accounts and options of the session (on its thread).
    // `fetch` replaces the portal client when given (tests).
    explicit RequestJob(StationSession& s, PortalFetch fetch = {});
    ~RequestJob();
    RequestJob(const RequestJob&) = delete;
    RequestJob& operator=(const RequestJob&) = delete;

    // The request itself; on any thread, once. Never throws: failures are kept.
    void run();
    // Any thread: the portal transfer and SQLite's statements stop at their next check.
    void cancel() { cancelled_ = true; }

    // On the session's thread after run(): a completed request puts its store in the
    // session's place with the log, the request area and the station count; a failed one
    // leaves the session its store and changes the log (emptied) and the request area; a
    // cancelled one changes nothing. A request cancelled before this call counts as
    // cancelled even when run() had completed it. Returns whether the request's stations
    // were taken.
    bool finish(StationSession& s);

    std::uint64_t bytesReceived() const { return bytes_; }
    long long rowsLoaded() const { return rows_; }
    bool cancelled() const { return cancelled_; }
    // The text to show after a failure (empty after success or cancel).
    const std::string& error() const { return error_; }
    long stations() const { return stations_; }
    // Any thread: the stations left while duplicates are removed; -1 before that begins.
    long stationsLeft() const { return stationsLeft_; }
    const std::vector<std::string>& log() const { return log_; }

  private:
    RequestInput in_;
    RequestArea area_;
    PortalFetch fetch_;
    std::string storeFolder_;
    std::unique_ptr<EmbeddedStore> store_;
    std::vector<std::string> log_;
    std::string error_;
    long stations_ = 0;
    bool completed_ = false;
    std::atomic<bool> cancelled_{false};
    std::atomic<std::uint64_t> bytes_{0};
    std::atomic<long long> rows_{0};
    std::atomic<long> stationsLeft_{-1};
};

} // namespace quorlen
