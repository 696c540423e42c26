/*
 * Runs the built portal end to end: started on a config or station file, asked over HTTP with the
 * client library, its answers loaded into an embedded store as the station window does. The
 * PortalTest fixture writes one station file with rows for server ids 1 and 2. Its config serves
 * them as open database 1 and as database 2, which belongs to user ann. The tests cover the server
 * list merge, answers matching the file row by row, coastal and duplicate removal, refused
 * credentials and what the log keeps, error replies, concurrent clients, and the command-line
 * modes.
 */
#include "core/Version.h"
#include "portal/PasswordHash.h"
#include "stations/Duplicates.h"
#include "stations/HttpClient.h"
#include "stations/HydroChemLoader.h"
#include "stations/PortalAnswer.h"
#include "stations/PortalRequest.h"
#include "stations/Servers.h"
#include "stations/StationFilter.h"
#include "stations/StationStore.h"
#include "stations/TextSplit.h"
#include "tests/portal/PortalProcess.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>
#include <set>
#include <thread>

using namespace quorlen;
using namespace quorlen::test;

namespace {

const std::string AnnPassword = "pa&ss+wo rd,%";

// "server_id:id" of every station in a store.
std::set<std::string> ids(SQLite::Database& db) {
    std::set<std::string> s;
    // The id of a station alone can repeat across servers, so each station is keyed as
    // "server_id:id".
    SQLite::Statement q(db, "select distinct server_id || ':' || id from HydroChem");
    while (q.executeStep())
        s.insert(q.getColumn(0).getString());
    return s;
}

StationRequest requestFor(double lat1, double lat2, double lon1, double lon2, Date first, Date last,
                          std::vector<RequestedDatabase> databases) {
    StationRequest r;
    r.LatBegin = lat1;
    r.LatEnd = lat2;
    r.LonBegin = lon1;
    r.LonEnd = lon2;
    r.DateBegin = first;
    r.DateEnd = last;
    // The seasonal window is derived from the dates, so each request carries the same timeWindow
    // the station window would send.
    r.timeWindow = seasonalWindow(first, last);
    r.databases = std::move(databases);
    return r;
}

// Loads a station answer as a request of the station window does; returns the log lines.
std::vector<std::string> loadAnswer(const std::string& body, SQLite::Database& store) {
    auto lines = splitLines(body);
    std::vector<std::string> log;
    EXPECT_TRUE(takeAnswerLog(lines, log));
    long end = findEndMarker(lines);
    EXPECT_GE(end, 2);
    EXPECT_EQ(end, long(lines.size()) - 1);
    consumeHTTPdata(store, lines, end - 1, "portal answer");
    return log;
}

// Two databases in one station file: 1 is open, 2 belongs to ann.
class PortalTest : public ::testing::Test {
  protected:
    // deep has three depths and shallow two. far lies at latitude 60, outside 54.5..56. winter is
    // in January, outside the seasonal window. dupe, from server 2, is 30 s and 0.001 degrees from
    // deep. ship, in 1991, has a quoted name with a comma and doubled quotes.
    void SetUp() override {
        auto db =
            openStationFile(dir.file("coast.sqlite"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        createStationTables(db);
        std::vector<std::string> lines = {namesLine(), typesLine()};
        for (double depth : {0.0, 10.0, 50.0})
            lines.push_back(rowLine(1, "deep", 55.0, 15.0, "1990-07-01 12:00:00", depth, 8.5));
        for (double depth : {0.0, 5.0})
            lines.push_back(rowLine(1, "shallow", 55.2, 15.2, "1990-07-02 08:30:00", depth));
        lines.push_back(rowLine(1, "far", 60.0, 15.0, "1990-07-01 12:00:00", 0));
        lines.push_back(rowLine(1, "winter", 55.0, 15.0, "1990-01-15 12:00:00", 0));
        for (double depth : {0.0, 25.0})
            lines.push_back(rowLine(2, "dupe", 55.001, 15.0, "1990-07-01 12:00:30", depth));
        lines.push_back(rowLine(2, "ship", 55.3, 15.3, "1991-06-20 00:00:00", 30, -1.25,
                                "\"Baltic, \"\"the\"\" one\""));
        consumeHTTPdata(db, lines, long(lines.size()) - 1);
        // A value absent as null, and one absent by its flag although it holds a number.
        db.exec("update HydroChem set SALIN = null, qSALIN = 0, TOTOXY = 6.5, qTOTOXY = 0 where id "
                "= 'deep'");
        writeFile(dir.file("portal.conf"),
                  "threads = 4\ncoastalDepth = 20\n"
                  "[database 1]\nname = Open data\ncolor = navy\nfile = coast.sqlite\n"
                  "[database 2]\nname = Ann's data\ncolor = #FFA500\nchecked = false\n"
                  "file = coast.sqlite\nuser = ann\npasswordHash = " +
                      makePasswordHash(AnnPassword, MinHashIterations) + "\n");
        portal = std::make_unique<PortalProcess>(
            std::vector<std::string>{"--config", dir.file("portal.conf")}, dir.file("portal.log"));
    }

    // The request asks for both databases, with ann's correct password unless another one is
    // given.
    StationRequest request(const std::string& password = AnnPassword) const {
        return requestFor(54.5, 56, 14, 16, {1990, 6, 1}, {1991, 8, 31},
                          {{1, "", ""}, {2, "ann", password}});
    }

    std::vector<std::string> load(const StationRequest& r, SQLite::Database& store) {
        return loadAnswer(HttpClient().get(stationRequestUrl(portal->url(), r), PortalUserAgent),
                          store);
    }

    TempDir dir;
    std::unique_ptr<PortalProcess> portal;
};

PortalFetch realFetch() {
    return [](const std::string& url) { return HttpClient().get(url); };
}

} // namespace

TEST_F(PortalTest, DatabaseListMergesIntoTheAccounts) {
    AccountsLogic a;
    a.options.dataPortal = portal->url();
    ScriptedMessages m;
    ASSERT_TRUE(a.modifyServersParameters(realFetch(), m));
    ASSERT_EQ(a.listOfServers.size(), 2u);
    EXPECT_EQ(a.listOfServers[0].name, "Open data");
    EXPECT_TRUE(a.listOfServers[0].checked);
    EXPECT_EQ(a.listOfServers[1].name, "Ann's data");
    EXPECT_FALSE(a.listOfServers[1].checked);
    // navy arrives in the accounts as 000080, and "#FFA500" loses its '#'.
    EXPECT_EQ(a.serverByID[1].color, "000080");
    EXPECT_EQ(a.serverByID[2].color, "FFA500");
    EXPECT_EQ(a.labelModifiedListOfServers,
              "List of servers has been downloaded from the data portal");

    a.options.dataPortal = portal->url() + "/no/such";
    // The server list is still served when a path is appended to the portal URL.
    EXPECT_TRUE(a.modifyServersParameters(realFetch(), m)); // any path prefix answers
    portal->stop();
    // Once the portal is stopped, the fetch fails, the call returns false, and an error message is
    // recorded.
    EXPECT_FALSE(a.modifyServersParameters(realFetch(), m));
    EXPECT_TRUE(m.has("error", "Cannot connect to the data portal"));
}

TEST_F(PortalTest, StationAnswerLoadsIntoTheStoreAsTheFileHoldsIt) {
    EmbeddedStore store(dir.file("store.sqlite"));
    auto log = load(request(), store.embedConnection());
    // The counts are stations/rows. Open data has deep (3 rows) and shallow (2): 2/5. Ann's data
    // has dupe (2) and ship (1): 2/3. far and winter fall outside the request.
    EXPECT_EQ(log, (std::vector<std::string>{"         2/5 from Open data",
                                             "         2/3 from Ann's data"}));
    EXPECT_EQ(ids(store.embedConnection()),
              (std::set<std::string>{"1:deep", "1:shallow", "2:dupe", "2:ship"}));

    // Row by row the same as the file's own rows, absent values as 0 with flag 0.
    auto file = openStationFile(dir.file("coast.sqlite"));
    // Applies the request's own filter to the file, so both sides select the same rows.
    StationFilter f{54.5, 56, 14, 16, {1990, 6, 1}, {1991, 8, 31}, request().timeWindow};
    SQLite::Statement want(file, localStationQuery() + " order by server_id, id, ObsDep");
    bindStationFilter(want, f);
    SQLite::Statement got(store.embedConnection(),
                          "select * from HydroChem order by server_id, id, ObsDep");
    int rows = 0;
    while (want.executeStep()) {
        ASSERT_TRUE(got.executeStep());
        ++rows;
        // The first 8 columns are compared as text.
        for (int c = 0; c < 8; ++c)
            EXPECT_EQ(got.getColumn(c).getString(), want.getColumn(c).getString()) << c;
        // A value is compared only when its flag is above 0 and must be 0 otherwise. deep's TOTOXY
        // of 6.5 with flag 0 therefore arrives as 0.
        for (int p = 0; p < nParams; ++p) {
            int flag = want.getColumn(flagColumn(p)).getInt();
            EXPECT_EQ(got.getColumn(flagColumn(p)).getInt(), flag);
            EXPECT_DOUBLE_EQ(got.getColumn(valueColumn(p)).getDouble(),
                             flag > 0 ? want.getColumn(valueColumn(p)).getDouble() : 0.0);
        }
    }
    EXPECT_FALSE(got.executeStep());
    // 5 rows from database 1 plus 3 from database 2.
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(store.embedConnection()
                  .execAndGet("select Ship from HydroChem where id='ship'")
                  .getString(),
              "Baltic, \"the\" one");
    // Loading the answer leaves the store with its 5 indexes.
    EXPECT_EQ(store.embedConnection()
                  .execAndGet("select count(*) from sqlite_master where type='index'")
                  .getInt(),
              5);
}

TEST_F(PortalTest, CoastalStationsAndDuplicatesAreLeftOutOnRequest) {
    EmbeddedStore store(dir.file("store.sqlite"));
    StationRequest r = request();
    r.includeCoastalStations = false;
    r.removeDuplicates = true;
    r.diffTime = "1";
    r.diffCoordinates = "1";
    // shallow's deepest sample is 5 m, under the 20 m limit, so it is left out as coastal. dupe
    // lies within 1 minute and 1 arcminute of deep and is removed as its duplicate, while ship at
    // 30 m stays. This leaves 1/3 and 1/1.
    auto log = load(r, store.embedConnection());
    EXPECT_EQ(log, (std::vector<std::string>{
                       "         1/3 from Open data", "         1/1 from Ann's data",
                       "Left out 1 coastal stations (deepest sample shallower than 20 m)",
                       "Removed 1 duplicate stations"}));
    EXPECT_EQ(ids(store.embedConnection()), (std::set<std::string>{"1:deep", "2:ship"}));
}

TEST_F(PortalTest, RefusedCredentialsGiveALogLineAndNoRows) {
    EmbeddedStore store(dir.file("store.sqlite"));
    auto log = load(request("wrong password"), store.embedConnection());
    // The refusal comes before the rows of database 1 in the log. With the refused database
    // sending nothing, only server_id 1 rows are loaded.
    EXPECT_EQ(log, (std::vector<std::string>{"Access to database 2 (Ann's data) refused",
                                             "         2/5 from Open data"}));
    EXPECT_EQ(ids(store.embedConnection()), (std::set<std::string>{"1:deep", "1:shallow"}));
    StationRequest noAccount = request();
    // Database 2 without credentials is refused, and database 9, which has no section, is reported
    // as not served.
    noAccount.databases = {{2, "", ""}, {9, "", ""}};
    EmbeddedStore store2(dir.file("store2.sqlite"));
    EXPECT_EQ(load(noAccount, store2.embedConnection()),
              (std::vector<std::string>{"Access to database 2 (Ann's data) refused",
                                        "Database 9 is not served here"}));
    EXPECT_TRUE(ids(store2.embedConnection()).empty());

    portal->stop();
    std::string serverLog = portal->log();
    // The first line names the release that served.
    const auto start =
        serverLog.find(std::string("quorlen-portal ") + versionNumber() + " starting");
    EXPECT_LT(start, serverLog.find("listening on")) << serverLog;
    EXPECT_NE(serverLog.find("refused for database 2 as user \"ann\""), std::string::npos)
        << serverLog;
    EXPECT_NE(serverLog.find("database=2,ann,*****"), std::string::npos) << serverLog;
    EXPECT_EQ(serverLog.find("wrong"), std::string::npos) << serverLog;
    EXPECT_EQ(serverLog.find("pa%26ss"), std::string::npos) << serverLog;
    EXPECT_NE(serverLog.find("sent database 1 \"Open data\": 2 stations, 5 rows"),
              std::string::npos)
        << serverLog;
}

TEST_F(PortalTest, MalformedQueriesGetAReason) {
    HttpClient client;
    struct Case {
        std::string path;
        long status;
        const char* message;
    } cases[] = {
        {"/getStations?latBegin=54", 400, "The data portal answered HTTP 400: missing latEnd"},
        {"/getStations?latBegin=54&latEnd=55&lonBegin=1&lonEnd=2&dateBegin=1990-01-01"
         "&dateEnd=1990-13-01&timeWindow=1",
         400, "The data portal answered HTTP 400: dateEnd is not a date yyyy-mm-dd: 1990-13-01"},
        {"/stations", 404, "The data portal answered HTTP 404: not found: ask for /getStations"},
    };
    // Each failing reply is an HttpError carrying the status and the portal's reason text.
    for (const auto& c : cases) {
        try {
            client.get(portal->url() + c.path);
            ADD_FAILURE() << c.path;
        } catch (const HttpError& e) {
            EXPECT_EQ(e.status(), c.status);
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // Bad requests do not stop the server, and SIGTERM ends it with status 0.
    EXPECT_EQ(portal->stop(), 0); // still serving, and it stops cleanly
}

TEST(PortalDemo, DuplicatesGoAsTheLocalRemovalTakesThemAndConcurrentAnswersAgree) {
    TempDir dir;
    // Serves the bundled demo station file directly, without a config.
    PortalProcess portal({bundledData("stations.sqlite")}, dir.file("portal.log"));
    StationRequest r =
        requestFor(50, 70, 5, 35, {1985, 1, 1}, {2005, 12, 31}, {{1, "", ""}, {2, "", ""}});
    std::string all = stationRequestUrl(portal.url(), r);
    r.removeDuplicates = true;
    r.diffTime = "1";
    r.diffCoordinates = "1";
    std::string noDuplicates = stationRequestUrl(portal.url(), r);

    EmbeddedStore local(dir.file("local.sqlite")), remote(dir.file("remote.sqlite"));
    HttpClient client;
    loadAnswer(client.get(all), local.embedConnection());
    EXPECT_EQ(local.embedConnection().execAndGet("select count(*) from HydroChem").getInt(), 8508);
    // Local removal with 1 minute and one arcminute given in metres, the same tolerances the
    // second request sends as "1" and "1", removes as many stations as the portal does.
    EXPECT_EQ(removeDupicates(local.embedConnection(), 1, MetresPerArcMinute), 40);
    auto log = loadAnswer(client.get(noDuplicates), remote.embedConnection());
    EXPECT_EQ(log.back(), "Removed 40 duplicate stations");
    EXPECT_EQ(ids(local.embedConnection()), ids(remote.embedConnection()));

    // Eight clients at once get the same answer.
    std::string expected = client.get(noDuplicates);
    // Eight threads each fetch three times and keep the last body, or the error text, so any
    // failure shows as a mismatch.
    std::vector<std::string> bodies(8);
    std::vector<std::thread> clients;
    for (auto& b : bodies)
        clients.emplace_back([&b, &noDuplicates] {
            try {
                for (int i = 0; i < 3; ++i)
                    b = HttpClient().get(noDuplicates);
            } catch (const std::exception& e) {
                b = e.what();
            }
        });
    for (auto& t : clients)
        t.join();
    for (const auto& b : bodies)
        EXPECT_TRUE(b == expected) << b.substr(0, 200);
}

TEST(PortalCommand, HashesPasswordsAndRefusesBadUse) {
    // --hash-password reads the password from standard input and prints one "passwordHash =
    // <hash>" line.
    auto [status, out] = runPortal({"--hash-password", "--iterations", "1000"}, "s3cret pass\n");
    EXPECT_EQ(status, 0);
    ASSERT_EQ(out.rfind("passwordHash = ", 0), 0u) << out;
    // 15 is the length of "passwordHash = ".
    std::string hash = out.substr(15, out.find('\n') - 15);
    EXPECT_TRUE(verifyPassword("s3cret pass", hash));
    EXPECT_EQ(out.find("s3cret"), std::string::npos);

    // No arguments, a missing config file, a missing station file and an unknown option all end
    // with status 2.
    EXPECT_EQ(runPortal({}).first, 2);
    EXPECT_EQ(runPortal({"--config", "/no/such/file.conf"}).first, 2);
    EXPECT_EQ(runPortal({"--listen", "127.0.0.1:0", "/no/such/file.sqlite"}).first, 2);
    EXPECT_EQ(runPortal({"--bogus"}).first, 2);
}
