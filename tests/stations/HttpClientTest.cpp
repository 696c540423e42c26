/*
 * Runs HttpClient against LoopbackServer on this machine and checks its behaviour. It must fetch a
 * whole body with progress reports, and send a User-Agent only when given one. Its HttpError must
 * carry the HTTP status and an address with the password masked. A progress callback returning
 * false must cancel the transfer, and stalls must end at the limits set in HttpOptions. Those
 * limits come either directly or from the settings file through PortalOptions and httpOptionsFrom.
 * The last tests cover the proxy and portal answers where a malformed line stops the reading but
 * keeps the rows before it.
 */
#include "stations/HttpClient.h"

#include "core/FileError.h"
#include "stations/HydroChemLoader.h"
#include "stations/PortalAnswer.h"
#include "stations/PortalRequest.h"
#include "stations/Servers.h"
#include "stations/StationStore.h"
#include "stations/TextSplit.h"
#include "tests/stations/LoopbackServer.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <thread>

using namespace quorlen;
using quorlen::test::LoopbackServer;
using quorlen::test::ScriptedMessages;
using quorlen::test::TempDir;

TEST(HttpClient, GetsTheWholeBodyWithTheGivenUserAgentOnly) {
    LoopbackServer s;
    // A 3 MB body spans many reads, so progress is reported more than once.
    std::string big(3 << 20, 'x');
    std::vector<std::string> agents;
    s.svr.Get("/getStations", [&](const httplib::Request& req, httplib::Response& res) {
        agents.push_back(req.has_header("User-Agent") ? req.get_header_value("User-Agent") : "-");
        res.set_content(big, "text/plain");
    });
    s.start();
    HttpClient client;
    std::uint64_t lastSeen = 0;
    std::string body = client.get(s.url("/getStations?listOfDatabases"), PortalUserAgent,
                                  [&](std::uint64_t now, std::uint64_t) {
                                      lastSeen = now;
                                      return true;
                                  });
    EXPECT_EQ(body, big);
    EXPECT_EQ(lastSeen, big.size());
    client.get(s.url("/getStations"));
    // The second request got no agent argument, so the server saw no User-Agent header and
    // recorded "-".
    EXPECT_EQ(agents, (std::vector<std::string>{"Mozilla/7.0 (Windows; Quorlen actually)", "-"}));
}

TEST(HttpClient, ErrorsCarryTheStatusAndNoPassword) {
    LoopbackServer s;
    s.svr.Get("/getStations", [](const httplib::Request&, httplib::Response& res) {
        res.status = 400;
        // The message keeps only the first line of the portal's error body.
        res.set_content("latBegin is not a number: x\nmore", "text/plain");
    });
    s.start();
    HttpClient client;
    try {
        client.get(s.url("/getStations?latBegin=x&database=1,ann,s3cret"));
        ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.status(), 400);
        EXPECT_STREQ(e.what(), "The data portal answered HTTP 400: latBegin is not a number: x");
    }
    // Nobody listens on a port of a stopped server.
    int deadPort = s.port;
    // With the server stopped, the connection fails and the status is 0.
    s.svr.stop();
    try {
        client.get("http://127.0.0.1:" + std::to_string(deadPort) +
                   "/getStations?database=1,ann,s3cret");
        ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
        std::string what = e.what();
        EXPECT_EQ(e.status(), 0);
        EXPECT_EQ(what.find("s3cret"), std::string::npos) << what;
        // The last field of the database parameter is replaced by asterisks, and the rest of the
        // address stays readable.
        EXPECT_NE(what.find("database=1,ann,*****"), std::string::npos) << what;
    }
    // A request address of a megabyte is cut to a readable length in the message.
    try {
        client.get("http://127.0.0.1:" + std::to_string(deadPort) + "/getStations?database=1," +
                   std::string(1 << 20, 'u') + ",s3cret");
        ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
        std::string what = e.what();
        // The address is cut short, and its full length follows "... (".
        EXPECT_LT(what.size(), 400u);
        EXPECT_NE(what.find("... (1048"), std::string::npos) << what.substr(0, 400);
    }
    // A scheme other than http is refused with HttpError.
    EXPECT_THROW(client.get("file:///etc/passwd"), HttpError);
}

TEST(HttpClient, CancelledAndStalledRequestsEnd) {
    LoopbackServer s;
    s.svr.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
        // The first chunk comes at once; the second comes after 2.5 s and ends the body.
        res.set_chunked_content_provider(
            "text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                if (offset > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2500));
                sink.write("chunk", 5);
                if (offset > 0) sink.done();
                return true;
            });
    });
    s.start();
    HttpClient client;
    // A callback that returns false ends the request with HttpCancelled instead of waiting for the
    // stall.
    EXPECT_THROW(client.get(s.url("/slow"), {}, [](std::uint64_t, std::uint64_t) { return false; }),
                 HttpCancelled);

    HttpOptions o;
    // A one-second read limit is shorter than the 2.5 s pause, so the request fails.
    o.readTimeoutSeconds = 1;
    HttpClient stalled(o);
    EXPECT_THROW(stalled.get(s.url("/slow")), HttpError);
    // Without a time limit the same request completes.
    EXPECT_EQ(client.get(s.url("/slow")), "chunkchunk");
}

// The limits come from the settings file, as an unattended run gets them.
HttpClient clientWithSettings(const std::vector<std::pair<std::string, std::string>>& values) {
    // Loads settings files that do not exist yet in an empty folder, then sets only the given
    // keys.
    TempDir dir;
    Settings settings;
    settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
    for (const auto& [key, value] : values)
        settings.setValue(key, value);
    PortalOptions o;
    o.load(settings);
    return HttpClient(httpOptionsFrom(o));
}

TEST(HttpClient, PortalsThatStallOrDripEndAtTheLimitsOfTheSettings) {
    struct Case {
        const char* what;
        int dripMs;
        const char* key;
    };
    // With headers followed by silence, nothing arrives, so lowSpeedTime ends the request.
    // Dripping one byte every 0.2 s keeps data coming, so only requestTimeLimit ends it. Each
    // message names the limit as "2 s (key)".
    for (const Case& c : {Case{"headers, then silence", 0, "lowSpeedTime"},
                          Case{"one byte every 0.2 s", 200, "requestTimeLimit"}}) {
        test::MisbehavingPortal portal(c.dripMs);
        HttpClient client = clientWithSettings({{c.key, "2"}});
        try {
            client.get(portal.url("/p/getStations?database=1"));
            ADD_FAILURE() << c.what << ": no error";
        } catch (const HttpCancelled&) {
            // A limit that runs out must raise HttpError, not HttpCancelled.
            ADD_FAILURE() << c.what << ": cancelled";
        } catch (const HttpError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("2 s (") + c.key + ")"),
                      std::string::npos)
                << c.what << ": " << e.what();
        }
    }

    // Cancel ends a transfer stalled before its first byte, well before the low-speed limit.
    test::MisbehavingPortal portal;
    HttpClient client = clientWithSettings({{"lowSpeedTime", "3"}});
    // Cancels once the portal has taken the request, long before the 3 s low-speed limit.
    EXPECT_THROW(client.get(portal.url("/p"), {},
                            [&](std::uint64_t, std::uint64_t) { return !portal.answering(); }),
                 HttpCancelled);
}

TEST(HttpClient, LimitsOfTheSettingsArePositiveSeconds) {
    TempDir dir;
    Settings settings;
    settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
    PortalOptions o;
    o.load(settings);
    // Defaults with no settings file: 600 s for the whole request and 60 s of low speed.
    EXPECT_EQ(o.requestTimeLimit, 600);
    EXPECT_EQ(o.lowSpeedTime, 60);
    // Keys are matched without regard to case.
    settings.setValue("LOWSPEEDTIME", "5");
    o.load(settings);
    EXPECT_EQ(o.lowSpeedTime, 5);
    // Zero, negative, non-numeric and fractional values are each refused with invalid_argument
    // naming the key.
    for (const char* bad : {"0", "-3", "ten", "1.5"}) {
        settings.setValue("requestTimeLimit", bad);
        try {
            o.load(settings);
            ADD_FAILURE() << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("(requestTimeLimit)"), std::string::npos)
                << e.what();
        }
    }
}

TEST(HttpClient, ProxyIsUsedOnlyWhenSwitchedOn) {
    LoopbackServer proxy;
    std::string seen;
    proxy.svr.Get(".*", [&](const httplib::Request& req, httplib::Response& res) {
        seen = req.get_header_value("Host") + " " + req.path;
        res.set_content("via proxy", "text/plain");
    });
    proxy.start();

    PortalOptions o;
    o.useProxy = true;
    o.proxyAddress = "127.0.0.1";
    o.proxyPort = std::to_string(proxy.port);
    o.setTimeout = true;
    o.connectTimeout = "5";
    // Unlike the settings file, an unreadable timeout here gives 0, which means no read limit.
    o.readTimeout = "abc";
    HttpOptions h = httpOptionsFrom(o);
    EXPECT_EQ(h.connectTimeoutSeconds, 5);
    EXPECT_EQ(h.readTimeoutSeconds, 0);
    // The .invalid host cannot resolve, so the answer can only come from the proxy.
    EXPECT_EQ(HttpClient(h).get("http://portal.invalid/getStations?listOfDatabases"), "via proxy");
    // The proxy gets the absolute address as the request path, with the original host in the Host
    // header.
    EXPECT_EQ(seen, "portal.invalid http://portal.invalid/getStations");

    o.useProxy = false;
    EXPECT_TRUE(httpOptionsFrom(o).proxyHost.empty());
    o.setTimeout = false;
    EXPECT_EQ(httpOptionsFrom(o).connectTimeoutSeconds, 0);
}

TEST(HttpClient, MalformedAnswerLinesKeepWhatCameBefore) {
    LoopbackServer s;
    s.svr.Get("/p/getStations", [](const httplib::Request& req, httplib::Response& res) {
        if (req.has_param("listOfDatabases")) {
            // The line between the two databases is malformed. Only the database before it is
            // kept, and the one after it is not read.
            res.set_content("1,navy,true,\"One\"\r\nbad line\r\n3,red,true,Three\r\n",
                            "text/plain");
            return;
        }
        // The answer holds a log, an end marker, the names and types lines, one good row, a row
        // with "x" as its date, and a closing marker.
        res.set_content("log\r\n*** The end ***\r\n" + test::namesLine() + "\r\n" +
                            test::typesLine() + "\r\n" +
                            test::rowLine(1, "A", 55, 15, "1990-07-01 12:00:00", 0) +
                            "\r\n1,B,55,15,x\r\n*** The end ***\r\n",
                        "text/plain");
    });
    s.start();
    AccountsLogic a;
    a.options.dataPortal = s.url("/p");
    ScriptedMessages m;
    EXPECT_FALSE(
        a.modifyServersParameters([](const std::string& u) { return HttpClient().get(u); }, m));
    EXPECT_TRUE(m.has("error", "Cannot connect to the data portal"));
    ASSERT_EQ(a.listOfServers.size(), 1u);

    StationRequest r;
    r.DateBegin = r.DateEnd = {1990, 7, 1};
    r.databases = {{1, "", ""}};
    auto lines =
        splitLines(HttpClient().get(stationRequestUrl(a.options.dataPortal, r), PortalUserAgent));
    std::vector<std::string> log;
    ASSERT_TRUE(takeAnswerLog(lines, log));
    TempDir dir;
    EmbeddedStore store(dir.file("s.sqlite"));
    try {
        consumeHTTPdata(store.embedConnection(), lines, findEndMarker(lines) - 1, "answer");
        ADD_FAILURE() << "a malformed line was loaded";
    } catch (const FileError& e) {
        EXPECT_EQ(e.line(), 4);
    }
    // The row read before the malformed line stays in the store.
    EXPECT_EQ(store.embedConnection().execAndGet("select count(*) from HydroChem").getInt(), 1);
}
