// The station window without its widgets: the embedded store, the accounts, the station
// map's page geometry, the request fields and the log, and the request command. The window
// binds its controls to one of these; unattended scripts use one directly.
#pragma once

#include "core/MapPage.h"
#include "core/Messages.h"
#include "stations/RequestArea.h"
#include "stations/RequestData.h"
#include "stations/StationStore.h"

#include <memory>
#include <string>
#include <vector>

namespace quorlen {

struct Workspace;

class StationSession {
  public:
    // Creates the store (at `storePath`, or in the default folder when empty), reads the
    // portal options and the request period from the settings and the servers file, sets the
    // map page to the whole region and performs "Get". A request date in the settings that
    // is not a date throws std::invalid_argument.
    StationSession(Workspace& ws, Messages& msg, const std::string& storePath = {});
    // Deletes the cell-data file; the store file goes with the store.
    ~StationSession();
    StationSession(const StationSession&) = delete;
    StationSession& operator=(const StationSession&) = delete;

    SQLite::Database& store() { return store_->embedConnection(); }
    const std::string& storePath() const { return store_->path(); }
    // A store filled elsewhere (a request on its own connection) takes the place of the
    // current one, which goes with its file.
    void replaceStore(std::unique_ptr<EmbeddedStore> s) { store_ = std::move(s); }

    // Map page of a paint area of width x height pixels (unchanged when nothing differs).
    void SetMapPageParam(double x1, double x2, double y1, double y2, int width = 800,
                         int height = 600);
    // "Get": the request fields from the map page; the fields and the map agree afterwards.
    void RegionButtonClick();
    // "Put": the page from latitudes and longitudes in degrees; false with "Discordant
    // values" when they leave no area on the grid.
    bool btnApplyClick(double latFrom, double latTo, double lonFrom, double lonTo, Messages& msg);
    // A field was edited: the fields and the map disagree until "Get" or "Put".
    void requestFieldsChanged() { getPutEnabled = true; }

    // "Request": checks the fields, runs RequestData and counts the stations loaded into
    // `stationsLoaded` (the window opens its station list when there are any). Failures are
    // shown through `msg`; returns whether the request completed.
    bool RequestBtnClick(Messages& msg, Progress& progress);
    // The request itself: RequestArea from the map page, then RequestData. Throws.
    void RequestData();
    // Distinct stations in the store.
    long stationCount();

    // The time period: a first day after the last moves the last along, and a last day
    // before the first moves the first back.
    void setDateBegin(const Date& d);
    void setDateEnd(const Date& d);
    // "01 Jun - 31 Aug, 1996-98"
    std::string periodLabel() const;
    // "Save as default" of the period: the two settings keys, then the settings file (its
    // failure is shown).
    bool saveDatesAsDefault(Messages& msg);

    TMapPage MapPage;
    bool getPutEnabled = false;
    double LatBegin = 0, LatEnd = 0, LonBegin = 0, LonEnd = 0;
    Date DateBegin, DateEnd;
    bool includeCoastalStations = true;
    RequestArea requestArea; // grid rectangle of the last request
    long stationsLoaded = 0; // distinct stations after the last request
    AccountsLogic accounts;
    std::vector<std::string> log;
    PortalStream fetch;           // asks the data portal; HttpClient by default
    std::string CellDataFileName; // the last cell-data file written; deleted at the end

  private:
    Workspace& ws_;
    std::unique_ptr<EmbeddedStore> store_;
};

} // namespace quorlen
