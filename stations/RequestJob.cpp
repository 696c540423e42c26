// RequestJob: the request into a store of its own, with counters and cancellation.
#include "stations/RequestJob.h"

#include "core/Format.h"
#include "stations/HttpClient.h"
#include "stations/PortalRequest.h"
#include "stations/StationBrowser.h"
#include "stations/StationSession.h"

#include <SQLiteCpp/Statement.h>
#include <filesystem>
#include <fmt/format.h>
#include <sqlite3.h>

namespace quorlen {

namespace {

std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

RequestJob::RequestJob(StationSession& s, PortalFetch fetch)
    : in_{s.LatBegin,
          s.LatEnd,
          s.LonBegin,
          s.LonEnd,
          s.DateBegin,
          s.DateEnd,
          s.includeCoastalStations,
          checkedSources(s.accounts),
          s.accounts.options},
      area_{int(roundHalfEven(s.MapPage.xB)), int(roundHalfEven(s.MapPage.xE)),
            int(roundHalfEven(s.MapPage.yB)), int(roundHalfEven(s.MapPage.yE))},
      fetch_(std::move(fetch)), storeFolder_(folderOf(s.storePath())) {}

RequestJob::~RequestJob() = default;

std::string requestProgressText(std::uint64_t bytes, long long rows, long stationsLeft) {
    std::string s = fmt::format("{} bytes received, {} rows loaded", bytes, rows);
    if (stationsLeft >= 0) s += fmt::format(", {} stations after duplicate removal", stationsLeft);
    return s;
}

void RequestJob::run() {
    try {
        // Beside the session's store, under a name no other store has.
        store_ = std::make_unique<EmbeddedStore>(claimStoreFile(storeFolder_, msSinceMidnight()),
                                                 EmbeddedStore::Claimed{});
        sqlite3* db = store_->embedConnection().getHandle();
        // Every statement asks now and then whether to go on: a cancel ends the copy of a
        // local file, the loader or the duplicate removal at once.
        sqlite3_progress_handler(
            db, 20000,
            [](void* self) { return static_cast<RequestJob*>(self)->cancelled_ ? 1 : 0; }, this);
        sqlite3_update_hook(
            db,
            [](void* self, int op, const char*, const char*, sqlite3_int64) {
                if (op == SQLITE_INSERT) ++static_cast<RequestJob*>(self)->rows_;
            },
            this);
        PortalStream fetch;
        if (fetch_) {
            fetch = streamOf(fetch_);
        } else {
            HttpOptions http = httpOptionsFrom(in_.options);
            fetch = [this, http](const std::string& url,
                                 const std::function<bool(std::string_view)>& sink) {
                HttpClient client(http);
                client.get(
                    url, PortalUserAgent,
                    [this](std::uint64_t received, std::uint64_t) {
                        bytes_ = received;
                        return !cancelled_.load();
                    },
                    sink);
            };
        }
        RequestData(store_->embedConnection(), in_, fetch, log_,
                    [this](long left) { stationsLeft_ = left; });
        if (cancelled_) throw HttpCancelled();
        sqlite3_update_hook(db, nullptr, nullptr);
        // The window lists and draws the stations from here on.
        refreshStationList(store_->embedConnection());
        stations_ = long(stationListCount(store_->embedConnection()));
        sqlite3_progress_handler(db, 0, nullptr, nullptr);
        completed_ = !cancelled_;
    } catch (const std::exception& e) {
        if (!cancelled_) error_ = e.what();
    }
    if (!completed_) store_.reset(); // with its file
}

bool RequestJob::finish(StationSession& s) {
    // The window shows the request as running until it takes the result here, so a Cancel
    // pressed after the last row but before this point was pressed on a running request:
    // it keeps the stations as they were, like any other cancel, and with them the area
    // they were requested for (interpolation reads it together with the stations).
    if (cancelled_) {
        store_.reset(); // with its file
        return false;
    }
    s.requestArea = area_; // changes even when the request fails later
    s.log = log_;
    if (!completed_) return false;
    s.replaceStore(std::move(store_));
    s.stationsLoaded = stations_;
    return true;
}

} // namespace quorlen
