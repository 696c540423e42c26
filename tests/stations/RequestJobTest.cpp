// A request away from the window: a completed one replaces the session's store, while a
// cancelled or failed one leaves the store it had exactly as it was.
#include "stations/RequestJob.h"

#include "core/RegionFile.h"
#include "core/Workspace.h"
#include "stations/HydroChemLoader.h"
#include "stations/StationSession.h"
#include "tests/stations/LoopbackServer.h"
#include "tests/stations/SessionFixture.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace quorlen {
namespace {

using test::rowLine;

struct Fixture : test::SmallRegionSession {
    Fixture() {
        // One old station in the store, one remote database checked.
        std::vector<std::string> old = {test::namesLine(), test::typesLine(),
                                        rowLine(5, "OLD", 55, 14, "1990-01-01 00:00:00", 3)};
        consumeHTTPdata(s->store(), old, 2);
        // Entries are indexed by database id, so ids 0 and 1 are empty placeholders and only
        // database 2 is defined and checked.
        s->accounts.serverByID = {{}, {}, {2, true, "remote", "00FF00", "", ""}};
        s->accounts.listOfServers = {{"remote", 2, true}};
        s->LatBegin = 54;
        s->LatEnd = 56;
        s->LonBegin = 12;
        s->LonEnd = 15;
        s->DateBegin = {1997, 1, 1};
        s->DateEnd = {1997, 12, 31};
        s->log = {"before"};
    }
    // Returns the ids in the store, sorted and joined by commas, or an empty string when the store
    // holds no rows.
    std::string ids() {
        SQLite::Statement q(s->store(), "select group_concat(id) from (select id from HydroChem "
                                        "order by id)");
        q.executeStep();
        return q.getColumn(0).getString();
    }
};

// This answer carries no log lines: the first marker comes straight away.
const std::string answer = "*** The end ***\r\n" + test::namesLine() + "\r\n" + test::typesLine() +
                           "\r\n" + rowLine(2, "R1", 55.5, 14, "1997-01-20 08:00:00", 10) + "\r\n" +
                           rowLine(2, "R2", 55.6, 14, "1997-02-20 08:00:00", 10) +
                           "\r\n*** The end ***\r\n";

TEST(RequestJob, ACompletedRequestReplacesTheStore) {
    Fixture f;
    const std::string oldPath = f.s->storePath();
    RequestJob job(*f.s, [](const std::string&) { return answer; });
    // The job runs on another thread, as it does away from the window.
    std::thread t([&] { job.run(); });
    t.join();
    EXPECT_EQ(f.ids(), "OLD"); // untouched until the window takes the result
    // finish hands the job's store to the session and reports success; the error text is printed
    // if it fails.
    ASSERT_TRUE(job.finish(*f.s)) << job.error();
    EXPECT_EQ(f.ids(), "R1,R2");
    EXPECT_EQ(f.s->stationsLoaded, 2);
    EXPECT_EQ(job.rowsLoaded(), 2);
    EXPECT_EQ(job.stationsLeft(), 2);
    EXPECT_EQ(f.s->log.back(), "Locally removed 0 stations");
    // Finishing deletes the replaced store's file from disk.
    EXPECT_FALSE(std::filesystem::exists(oldPath)); // the old store went with its file
    EXPECT_EQ(f.s->requestArea, (RequestArea{1, 12, 1, 10}));
}

TEST(RequestJob, ProgressTextAddsTheStationsOnceDuplicateRemovalBegins) {
    // A station count of -1 means duplicate removal has not begun, so that part of the text is
    // left out.
    EXPECT_EQ(requestProgressText(0, 0, -1), "0 bytes received, 0 rows loaded");
    EXPECT_EQ(requestProgressText(123456, 789, 12),
              "123456 bytes received, 789 rows loaded, 12 stations after duplicate removal");
}

TEST(RequestJob, CancelledOrFailedRequestsLeaveTheStoreAsItWas) {
    struct Case {
        const char* what;
        bool cancel;
        std::function<std::string(RequestJob&)> fetch;
        bool cancelAfterRun = false; // Cancel pressed before the window took the result
    };
    const Case cases[] = {
        {"cancelled while the answer arrives", true,
         [](RequestJob& j) {
             j.cancel();
             return answer;
         }},
        {"unreachable portal", false,
         [](RequestJob&) -> std::string { throw std::runtime_error("Could not connect"); }},
        {"answer cut short", false,
         [](RequestJob&) { return answer.substr(0, answer.size() - 20); }},
        {"cancelled after the last row", true, [](RequestJob&) { return answer; }, true},
        {"bad data line", false,
         [](RequestJob&) {
             return "*** The end ***\r\n" + test::namesLine() + "\r\n" + test::typesLine() +
                    "\r\n2,\"X\",oops\r\n*** The end ***\r\n";
         }},
    };
    for (const Case& c : cases) {
        Fixture f;
        const std::string path = f.s->storePath();
        const RequestArea before{2, 3, 4, 5}; // of the stations in the store
        f.s->requestArea = before;
        RequestJob* self = nullptr;
        // The fetch needs the job in order to cancel it, so it goes through a pointer that is set
        // right after the job is built. The pointer is used only once run calls the fetch.
        RequestJob job(*f.s, [&](const std::string&) { return c.fetch(*self); });
        self = &job;
        job.run();
        // A cancel that comes after run, but before finish, must still stop the result from being
        // taken.
        if (c.cancelAfterRun) job.cancel();
        EXPECT_FALSE(job.finish(*f.s)) << c.what;
        EXPECT_EQ(job.cancelled(), c.cancel) << c.what;
        EXPECT_EQ(job.error().empty(), c.cancel) << c.what;
        EXPECT_EQ(f.ids(), "OLD") << c.what;
        EXPECT_EQ(f.s->storePath(), path) << c.what;
        // A cancel leaves the area and the log of the stations kept; a failure records the
        // area it was asked for.
        EXPECT_EQ(f.s->requestArea == before, c.cancel) << c.what;
        // A failure writes to the session log, while a cancel leaves it untouched.
        EXPECT_EQ(f.s->log == std::vector<std::string>{"before"}, c.cancel) << c.what;
        // The store the request filled is gone with its file.
        int files = 0;
        for (auto& e :
             std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            files += e.path().extension() == ".sqlite";
        // Only the session's original store file remains; the file the request filled was deleted.
        EXPECT_EQ(files, 1) << c.what;
    }
}

TEST(RequestJob, AnEndlessAnswerLoadsUntilCancelled) {
    test::LoopbackServer server;
    server.svr.Get("/p/getStations", [](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider(
            "text/plain", [](std::size_t offset, httplib::DataSink& sink) {
                // The names and types lines are sent only in the first chunk. Every call then adds
                // 100 more rows, named by offset, and the stream never ends.
                std::string piece = offset == 0 ? "*** The end ***\r\n" + test::namesLine() +
                                                      "\r\n" + test::typesLine() + "\r\n"
                                                : std::string();
                for (int n = 0; n < 100; ++n)
                    piece += rowLine(2, "R" + std::to_string(offset + std::size_t(n)), 55.5, 14,
                                     "1997-01-20 08:00:00", 10) +
                             "\r\n";
                return sink.write(piece.data(), piece.size());
            });
    });
    server.start();
    Fixture f;
    f.s->accounts.options.dataPortal = server.url("/p");
    RequestJob job(*f.s);
    // Polls the job's row count from a second thread and cancels once 20000 rows have arrived,
    // which is the only way run can return.
    std::thread watcher([&] {
        while (job.rowsLoaded() < 20000)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        job.cancel();
    });
    job.run();
    watcher.join();
    EXPECT_TRUE(job.cancelled());
    // A cancel is not an error: the error text stays empty.
    EXPECT_EQ(job.error(), "");
    EXPECT_FALSE(job.finish(*f.s));
    EXPECT_EQ(f.ids(), "OLD");
}

TEST(RequestJob, APortalThatFallsSilentFailsTheRequestAndKeepsTheStations) {
    test::MisbehavingPortal portal;
    Fixture f;
    f.s->accounts.options.dataPortal = portal.url("/p");
    // With lowSpeedTime at one second, a portal that stops sending fails the request; the message
    // names the setting and its value.
    f.s->accounts.options.lowSpeedTime = 1;
    RequestJob job(*f.s);
    job.run();
    EXPECT_FALSE(job.finish(*f.s));
    EXPECT_FALSE(job.cancelled());
    EXPECT_NE(job.error().find("came for 1 s (lowSpeedTime)"), std::string::npos) << job.error();
    EXPECT_EQ(f.ids(), "OLD");
}

} // namespace
} // namespace quorlen
