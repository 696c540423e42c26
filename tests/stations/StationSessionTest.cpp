// The station session without widgets: creation from the settings, the map page and the
// request fields, the checks before a request and the request area it records.
#include "stations/StationSession.h"

#include "core/Coordinates.h"
#include "core/RegionFile.h"
#include "core/Workspace.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

using test::ScriptedMessages;
using test::TempDir;

struct Session {
    TempDir dir;
    Workspace ws;
    ScriptedMessages msg;
    Session() {
        ws.settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
        loadRegion(ws, test::bundledData("tiny.rgn"), msg);
    }
};

TEST(StationSession, RequestFieldsFollowTheMapAndAreCheckedBeforeARequest) {
    Session t;
    StationSession s(t.ws, t.msg, t.dir.file("embed.sqlite"));
    EXPECT_TRUE(t.msg.has("error", "Problems with the file " + t.dir.file("quorlen.servers")));
    EXPECT_EQ(s.DateBegin, (Date{1985, 5, 1}));
    EXPECT_DOUBLE_EQ(s.LatBegin, latitudeOf(t.ws.model, t.ws.projection, 1, 1));
    EXPECT_DOUBLE_EQ(s.LonEnd, longitudeOf(t.ws.model, t.ws.projection, 12, 10));
    EXPECT_FALSE(s.getPutEnabled);
    int x = s.MapPage.iPixel(5);
    EXPECT_NEAR(s.MapPage.xCoord(x), 5, 1 / s.MapPage.Scale);

    ScriptedMessages m;
    NoProgress progress;
    s.requestFieldsChanged();
    EXPECT_FALSE(s.RequestBtnClick(m, progress));
    EXPECT_TRUE(m.has("error", "Coordinates in the request panel don't match the map area!"));

    EXPECT_FALSE(s.btnApplyClick(s.LatEnd, s.LatBegin, s.LonBegin, s.LonEnd, m));
    EXPECT_TRUE(m.has("error", "Discordant values"));
    const Model& g = t.ws.model;
    ASSERT_TRUE(s.btnApplyClick(
        latitudeOf(g, t.ws.projection, 3.2, 2.4), latitudeOf(g, t.ws.projection, 9.6, 7.5),
        longitudeOf(g, t.ws.projection, 3.2, 2.4), longitudeOf(g, t.ws.projection, 9.6, 7.5), m));
    EXPECT_FALSE(s.getPutEnabled);
    EXPECT_EQ(s.MapPage.xB, 3);
    EXPECT_EQ(s.MapPage.yE, 8); // 7.5 rounds to the even 8

    s.DateEnd = {1985, 4, 1};
    EXPECT_FALSE(s.RequestBtnClick(m, progress));
    EXPECT_TRUE(m.has("error", "Wrong values"));

    // Nothing checked: the request fails after emptying the store, yet records its area.
    s.DateEnd = {1985, 8, 31};
    EXPECT_FALSE(s.RequestBtnClick(m, progress));
    EXPECT_EQ(s.requestArea, (RequestArea{3, 10, 2, 8}));
    EXPECT_EQ(s.stationsLoaded, 0);

    // The bundled station file checked and the fields set to the whole Baltic: its stations
    // come in and are counted.
    s.accounts.serverByID = {{}, {1, true, test::bundledData("stations.sqlite"), "FF8C00", "", ""}};
    s.accounts.listOfServers = {{"demo", 1, true}};
    s.LatBegin = 53;
    s.LatEnd = 66;
    s.LonBegin = 9;
    s.LonEnd = 31;
    s.DateBegin = {1985, 5, 1};
    s.DateEnd = {2004, 9, 30};
    ASSERT_TRUE(s.RequestBtnClick(m, progress)) << m.log.back().text;
    EXPECT_GT(s.stationsLoaded, 0);
    EXPECT_EQ(s.stationsLoaded, s.stationCount());
    EXPECT_EQ(s.log.back().substr(0, 16), "Locally removed ");
}

// A new user's first request, with the settings a first start writes and the bundled
// stations checked, finds them: the default period spans the whole bundled period.
TEST(StationSession, AFirstRequestOfTheBundledStationsFindsThem) {
    TempDir dir;
    Workspace ws;
    ScriptedMessages msg;
    ws.settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
    loadRegion(ws, test::bundledData("bs9260.rgn"), msg);
    StationSession s(ws, msg, dir.file("embed.sqlite"));
    s.accounts.serverByID = {{}, {1, true, test::bundledData("stations.sqlite"), "FF8C00", "", ""}};
    s.accounts.listOfServers = {{"demo", 1, true}};
    NoProgress progress;
    ASSERT_TRUE(s.RequestBtnClick(msg, progress)) << msg.log.back().text;
    EXPECT_GT(s.stationsLoaded, 700);
}

TEST(StationSession, ThePeriodStaysInOrderAndIsSavedAsDefault) {
    Session t;
    StationSession s(t.ws, t.msg, t.dir.file("embed.sqlite"));
    s.setDateEnd({1990, 1, 1});
    s.setDateBegin({1996, 6, 1});
    EXPECT_EQ(s.DateEnd, (Date{1996, 6, 1})); // moved along
    s.setDateEnd({1998, 8, 31});
    EXPECT_EQ(s.periodLabel(), "01 Jun - 31 Aug, 1996-98");
    s.setDateEnd({1995, 2, 3});
    EXPECT_EQ(s.DateBegin, (Date{1995, 2, 3})); // moved back
    EXPECT_EQ(s.periodLabel(), "03 Feb - 03 Feb, 1995-95");
    ASSERT_TRUE(s.saveDatesAsDefault(t.msg));
    Settings reread;
    reread.loadFile(t.dir.file("quorlen.ini"), t.dir.file("quorlen.servers"));
    EXPECT_EQ(reread.value("RequestDateBegin"), "1995-02-03");
    EXPECT_EQ(reread.value("RequestDateEnd"), "1995-02-03");
}

TEST(StationSession, ABadRequestDateInTheSettingsStopsTheCreation) {
    Session t;
    t.ws.settings.setValue("RequestDateEnd", "1985-02-30");
    EXPECT_THROW(StationSession(t.ws, t.msg, t.dir.file("embed.sqlite")), std::invalid_argument);
}

} // namespace
} // namespace quorlen
