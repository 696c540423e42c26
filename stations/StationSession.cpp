// StationSession: creation, map page geometry, request area buttons and the request.
#include "stations/StationSession.h"

#include "core/Coordinates.h"
#include "core/Format.h"
#include "core/Workspace.h"
#include "stations/HttpClient.h"

#include <SQLiteCpp/Statement.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <stdexcept>

namespace quorlen {

namespace {

int roundInt(double v) {
    return int(roundHalfEven(v));
}

// A setting that is not a date throws with its key named; the constructor lets that propagate.
Date settingsDate(const Settings& s, const char* key) {
    std::string text = s.value(key);
    if (auto d = parseDate(text)) return *d;
    throw std::invalid_argument("'" + text + "' is not a valid date (" + key + ")");
}

} // namespace

StationSession::StationSession(Workspace& ws, Messages& msg, const std::string& storePath)
    : ws_(ws) {
    // With no path, a fresh file is claimed in the default store folder; otherwise any earlier
    // store files at that path are removed first.
    store_ = storePath.empty() ? std::make_unique<EmbeddedStore>()
                               : std::make_unique<EmbeddedStore>(storePath);
    accounts.options.load(ws.settings);
    accounts.readServersParameters(ws.settings.ServersFileName(), msg);
    HttpOptions http = httpOptionsFrom(accounts.options);
    // The lambda captures the options by value. Each fetch builds its own client with the options
    // as they were at construction, so later edits to accounts.options do not reach it.
    fetch = [http](const std::string& url, const std::function<bool(std::string_view)>& sink) {
        HttpClient client(http);
        client.get(url, PortalUserAgent, {}, sink);
    };
    DateBegin = settingsDate(ws.settings, "RequestDateBegin");
    DateEnd = settingsDate(ws.settings, "RequestDateEnd");
    const Model& m = ws.model;
    // The page becomes the whole model grid at the default 800x600 size, and "Get" then copies its
    // corners into the request fields.
    SetMapPageParam(m.iBegin, m.iEnd, m.jBegin, m.jEnd);
    RegionButtonClick();
}

StationSession::~StationSession() {
    // Only a cell-data file that was written is removed, and a failed removal is ignored through
    // the error_code.
    if (!CellDataFileName.empty()) {
        std::error_code ec;
        std::filesystem::remove(CellDataFileName, ec);
    }
}

void StationSession::SetMapPageParam(double x1, double x2, double y1, double y2, int width,
                                     int height) {
    TMapPage& p = MapPage;
    // With a tolerance of 1e-6, a repeated call for the same area and size changes nothing, not
    // even getPutEnabled.
    auto same = [](double a, double b) { return std::abs(a - b) <= 1e-6; };
    if (same(x1, p.xB) && same(x2, p.xE) && same(y1, p.yB) && same(y2, p.yE) &&
        width == p.iPixelMax && height == p.jPixelMax)
        return;
    p.xB = x1;
    p.xE = x2;
    p.yB = y1;
    p.yE = y2;
    p.iPixelMax = width;
    p.jPixelMax = height;
    // Pixels per grid cell, leaving a cell of margin on each axis. Example: x 0..98 and y 0..58 at
    // 800x600 give min(800/100, 600/60) = 8, then shifts of (800 - 792) / 2 = 4 and (600 - 472) /
    // 2 = 64.
    p.Scale = std::min(width / (p.xE - p.xB + 2), height / (p.yE - p.yB + 2));
    p.iPixelShift = roundInt((width - (p.xE - p.xB + 1) * p.Scale) / 2);
    p.jPixelShift = roundInt((height - (p.yE - p.yB + 1) * p.Scale) / 2);
    // Without a loaded region, the geographic corners keep their earlier values.
    if (ws_.model.RegionLoaded) {
        std::tie(p.mpLatBegin, p.mpLonBegin) = latLonOf(ws_.model, ws_.projection, p.xB, p.yB);
        std::tie(p.mpLatEnd, p.mpLonEnd) = latLonOf(ws_.model, ws_.projection, p.xE, p.yE);
        // Asked of the stores, which keep longitudes within -180..180.
        p.mpLonBegin = stationLongitude(p.mpLonBegin);
        p.mpLonEnd = stationLongitude(p.mpLonEnd);
    }
    // Any change to the page marks the fields and the map as disagreeing until RegionButtonClick
    // clears the mark.
    getPutEnabled = true;
}

void StationSession::RegionButtonClick() {
    LatBegin = MapPage.mpLatBegin;
    LonBegin = MapPage.mpLonBegin;
    LatEnd = MapPage.mpLatEnd;
    LonEnd = MapPage.mpLonEnd;
    getPutEnabled = false;
}

bool StationSession::btnApplyClick(double latFrom, double latTo, double lonFrom, double lonTo,
                                   Messages& msg) {
    const Model& m = ws_.model;
    // The degrees become grid cells clamped to the model's range. An area off the grid or given in
    // reverse ends with x1 >= x2 or y1 >= y2.
    int x1 = roundInt(gridColumn(m, ws_.projection, latFrom, lonFrom));
    int y1 = roundInt(gridRow(m, ws_.projection, latFrom, lonFrom));
    int x2 = roundInt(gridColumn(m, ws_.projection, latTo, lonTo));
    int y2 = roundInt(gridRow(m, ws_.projection, latTo, lonTo));
    x1 = std::max(x1, m.iBegin);
    x2 = std::min(x2, m.iEnd);
    y1 = std::max(y1, m.jBegin);
    y2 = std::min(y2, m.jEnd);
    if (!(x1 < x2 && y1 < y2)) {
        msg.error("Discordant values");
        return false;
    }
    // The page size is kept, and "Get" then sets the fields from the clamped page, so they can
    // differ from the degrees given.
    SetMapPageParam(x1, x2, y1, y2, MapPage.iPixelMax, MapPage.jPixelMax);
    RegionButtonClick();
    return true;
}

void StationSession::RequestData() {
    // Records the grid rectangle before the request runs, so it is set even when the request
    // throws.
    requestArea = {roundInt(MapPage.xB), roundInt(MapPage.xE), roundInt(MapPage.yB),
                   roundInt(MapPage.yE)};
    RequestInput in{LatBegin,
                    LatEnd,
                    LonBegin,
                    LonEnd,
                    DateBegin,
                    DateEnd,
                    includeCoastalStations,
                    checkedSources(accounts),
                    accounts.options};
    // A station list kept for the window would no longer match the rows.
    store().exec("drop table if exists temp.StationList");
    quorlen::RequestData(store(), in, fetch, log);
}

long StationSession::stationCount() {
    SQLite::Statement q(store(), "select count(*) from (select distinct server_id, id from "
                                 "HydroChem);");
    q.executeStep();
    return long(q.getColumn(0).getInt64());
}

void StationSession::setDateBegin(const Date& d) {
    DateBegin = d;
    // Keeps DateBegin <= DateEnd, which RequestBtnClick requires.
    if (DateBegin > DateEnd) DateEnd = DateBegin;
}

void StationSession::setDateEnd(const Date& d) {
    DateEnd = d;
    if (DateEnd < DateBegin) DateBegin = DateEnd;
}

std::string StationSession::periodLabel() const {
    static constexpr const char* Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    auto dayMonth = [](const Date& d) {
        // The month is clamped to 1..12 so the index into Months stays in range.
        return fmtZeros(d.day, 2, 0) + " " + Months[std::size_t(std::clamp(d.month, 1, 12) - 1)];
    };
    return dayMonth(DateBegin) + " - " + dayMonth(DateEnd) + ", " + fmtZeros(DateBegin.year, 4, 0) +
           "-" + fmtZeros(DateEnd.year % 100, 2, 0);
}

bool StationSession::saveDatesAsDefault(Messages& msg) {
    ws_.settings.setValue("RequestDateBegin", formatDate(DateBegin));
    ws_.settings.setValue("RequestDateEnd", formatDate(DateEnd));
    try {
        ws_.settings.save();
    } catch (const std::exception& e) {
        msg.error(e.what());
        return false;
    }
    return true;
}

bool StationSession::RequestBtnClick(Messages& msg, Progress& progress) {
    // true means the fields and the map disagree, so no request is made until "Get" or "Put".
    if (getPutEnabled) {
        msg.error("Coordinates in the request panel don't match the map area!");
        return false;
    }
    if (!(LatBegin < LatEnd && LonBegin < LonEnd && DateBegin <= DateEnd)) {
        msg.error("Wrong values");
        return false;
    }
    BusyScope busy(progress);
    try {
        // Reset first so that a failed request leaves 0 rather than the previous count.
        stationsLoaded = 0;
        RequestData();
        stationsLoaded = stationCount();
    } catch (const std::exception& e) {
        msg.error(e.what());
        return false;
    }
    return true;
}

} // namespace quorlen
