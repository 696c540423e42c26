// The portal on PostgreSQL, against a server the tests make: the bundled stations imported
// through quorlen-portal --import answer byte for byte as their station file does; bad
// connections, tables and servers that go away mid-answer fail cleanly and name the
// database; a replica that stops is left out and its requests finish on the primary.
#include "portal/PgSupport.h"
#include "portal/Portal.h"
#include "portal/PortalQuery.h"
#include "tests/postgres/PgServer.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Database.h>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

using namespace quorlen;
using namespace quorlen::test;

namespace {

// "k=v&k&…" as the HTTP server hands the keys over.
StationQuery query(const std::string& keys) {
    QueryParams p;
    std::size_t i = 0;
    while (i <= keys.size()) {
        std::size_t amp = keys.find('&', i);
        if (amp == std::string::npos) amp = keys.size();
        std::string kv = keys.substr(i, amp - i);
        std::size_t eq = kv.find('=');
        p.emplace(kv.substr(0, eq), eq == std::string::npos ? "" : kv.substr(eq + 1));
        i = amp + 1;
    }
    return parseStationQuery(p);
}

const std::string Everything = "latBegin=50&latEnd=70&lonBegin=0&lonEnd=40&dateBegin=1980-01-01&"
                               "dateEnd=2010-12-31&timeWindow=365&verbose&printTypes&"
                               "database=1&database=2";

std::string drain(StationAnswer& a) {
    std::string body, chunk;
    while (a.next(chunk)) {
        body += chunk;
        chunk.clear();
    }
    return body;
}

std::string answerOf(Portal& portal, const std::string& keys) {
    return drain(*portal.answer(query(keys), "test"));
}

DatabaseConfig database(int id, const std::string& name) {
    DatabaseConfig d;
    d.id = id;
    d.name = name;
    return d;
}

PortalConfig fileConfig() {
    PortalConfig c;
    for (int id : {1, 2}) {
        c.databases.push_back(database(id, "Station file " + std::to_string(id)));
        c.databases.back().file = bundledData("stations.sqlite");
    }
    return c;
}

PortalConfig pgConfig(std::vector<std::string> connections,
                      const std::string& table = "hydrochem") {
    PortalConfig c = fileConfig();
    for (auto& d : c.databases) {
        d.file.clear();
        d.connections = connections;
        d.table = table;
    }
    c.backoff = {0.2, 1};
    return c;
}

// quorlen-portal run to its end; its exit status and what it wrote to both outputs.
std::pair<int, std::string> portalRun(const std::vector<std::string>& args) {
    std::string command = std::string(QUORLEN_BIN) + "/quorlen-portal";
    for (const auto& a : args) {
        command += " '";
        for (char c : a)
            command += c == '\'' ? std::string("'\\''") : std::string(1, c);
        command += "'";
    }
    return shell("timeout 120 " + command);
}

long rowsIn(const std::string& answer) {
    long lines = 0;
    for (char c : answer)
        lines += c == '\n';
    return lines;
}

// A log written to a file the test reads back.
class CapturedLog {
  public:
    CapturedLog() : f_(std::tmpfile()), log(f_) {}
    ~CapturedLog() { std::fclose(f_); }
    std::string text() {
        std::fflush(f_);
        std::rewind(f_);
        std::string s;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f_)) > 0)
            s.append(buf, n);
        return s;
    }

  private:
    std::FILE* f_;

  public:
    PortalLog log;
};

class PortalOnPostgres : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        try {
            server_ = std::make_unique<PgServer>();
            import_ = portalRun(
                {"--import", bundledData("stations.sqlite"), "--into", server_->conninfo()});
        } catch (const std::exception& e) {
            startError_ = e.what();
        }
    }
    static void TearDownTestSuite() { server_.reset(); }
    void SetUp() override {
        ASSERT_TRUE(server_) << "PostgreSQL could not be started: " << startError_;
        ASSERT_EQ(import_.first, 0) << import_.second;
    }

    // A replica of the server that has caught up with the imported rows; none (after a
    // failure is reported) when it cannot be made.
    std::unique_ptr<PgServer> caughtUpReplica() {
        std::unique_ptr<PgServer> replica;
        try {
            replica = std::make_unique<PgServer>(*server_);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the replica could not be made: " << e.what();
            return nullptr;
        }
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (replica->sql("select count(*) from hydrochem") !=
                   server_->sql("select count(*) from hydrochem") &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(replica->sql("select pg_is_in_recovery()"), "t");
        return replica;
    }

    static std::unique_ptr<PgServer> server_;
    static std::string startError_;
    static std::pair<int, std::string> import_;
};

std::unique_ptr<PgServer> PortalOnPostgres::server_;
std::string PortalOnPostgres::startError_;
std::pair<int, std::string> PortalOnPostgres::import_;

TEST_F(PortalOnPostgres, ImportedStationsAnswerAsTheirFileDoes) {
    EXPECT_NE(import_.second.find("8508 rows, 8508 new"), std::string::npos) << import_.second;
    CapturedLog logs;
    Portal files(fileConfig(), logs.log), tables(pgConfig({server_->conninfo()}), logs.log);
    const std::string cases[] = {
        Everything,
        // A summer window that crosses the turn of the year in its period, and one area.
        "latBegin=54.5&latEnd=58&lonBegin=10&lonEnd=21.25&dateBegin=1990-06-01&"
        "dateEnd=2003-08-31&timeWindow=91&verbose&printTypes&database=2&database=1",
        "latBegin=53&latEnd=66&lonBegin=9&lonEnd=30&dateBegin=1985-11-15&dateEnd=2004-02-15&"
        "timeWindow=92&verbose&printTypes&excludeCoastal&removeDuplicates=600,30&database=1&"
        "database=2",
        // Without verbose the rows are not grouped first; no rows at all.
        "latBegin=55&latEnd=57&lonBegin=15&lonEnd=20&dateBegin=1995-01-01&dateEnd=1999-12-31&"
        "timeWindow=0&printTypes&database=1",
        "latBegin=0&latEnd=1&lonBegin=0&lonEnd=1&dateBegin=1995-01-01&dateEnd=1999-12-31&"
        "timeWindow=365&verbose&printTypes&database=1&database=2",
    };
    for (const auto& keys : cases) {
        std::string expected = answerOf(files, keys);
        EXPECT_EQ(answerOf(tables, keys), expected) << keys;
    }
    EXPECT_GT(rowsIn(answerOf(files, cases[0])), 8000);
    EXPECT_GT(rowsIn(answerOf(files, cases[1])), 100);

    // Importing the same file again adds nothing, and answers stay the same.
    auto again =
        portalRun({"--import", bundledData("stations.sqlite"), "--into", server_->conninfo()});
    EXPECT_EQ(again.first, 0) << again.second;
    EXPECT_NE(again.second.find("8508 rows, 0 new, 8508 already there"), std::string::npos)
        << again.second;
    EXPECT_EQ(server_->sql("select count(*) from hydrochem"), "8508");
    EXPECT_EQ(answerOf(tables, Everything), answerOf(files, Everything));
}

TEST_F(PortalOnPostgres, ImportsAnIcesTextFileUnderItsNumber) {
    TempDir dir;
    auto bad = portalRun({"--import", bundledData("ices_sample.txt"), "--into", server_->conninfo(),
                          "--table", "ices"});
    EXPECT_EQ(bad.first, 2);
    EXPECT_NE(bad.second.find("--server-id"), std::string::npos) << bad.second;
    auto r = portalRun({"--import", bundledData("ices_sample.txt"), "--into", server_->conninfo(),
                        "--table", "ices", "--server-id", "7"});
    ASSERT_EQ(r.first, 0) << r.second;
    EXPECT_NE(r.second.find("397 rows, 397 new"), std::string::npos) << r.second;
    EXPECT_EQ(server_->sql("select count(*), min(server_id), max(server_id) from ices"), "397|7|7");
    // The indexes are there for the portal's queries.
    EXPECT_EQ(server_->sql("select count(*) from pg_indexes where tablename = 'ices'"), "5");
}

TEST_F(PortalOnPostgres, ImportStoresRowsByAreaButKeepsTheFilesOrderAndFirstSamples) {
    TempDir dir;
    {
        SQLite::Database bundled(bundledData("stations.sqlite"));
        SQLite::Database db(dir.file("repeats.sqlite"),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.exec(bundled.execAndGet("select sql from sqlite_master where name = 'HydroChem'")
                    .getString());
        // Sample B repeats in an area stored before the first B's (and A's): in area order
        // the later B would come first, yet the file's first is the one kept.
        db.exec("attach '" + bundledData("stations.sqlite") + "' as b");
        for (const char* row : {"'B', 57.2, 1.5", "'A', 56.2, 2.5", "'B', 55.2, 3.5"})
            db.exec(std::string("insert into HydroChem select * from b.HydroChem limit 1; "
                                "update HydroChem set (server_id, ObsDate, ObsDep, Longitude, "
                                "id, Latitude, TEMP) = (1, '1999-07-01 10:00:00', 5, 18.1, ") +
                    row + ") where rowid = last_insert_rowid()");
    }
    auto r = portalRun({"--import", dir.file("repeats.sqlite"), "--into", server_->conninfo(),
                        "--table", "repeats"});
    ASSERT_EQ(r.first, 0) << r.second;
    EXPECT_NE(r.second.find("3 rows, 2 new"), std::string::npos) << r.second;
    EXPECT_EQ(server_->sql("select seq, id, temp from repeats order by seq"), "1|B|1.5\n2|A|2.5");
    EXPECT_EQ(server_->sql("select string_agg(id, '' order by ctid) from repeats"), "AB");
}

TEST_F(PortalOnPostgres, ImportThatFailsChangesNothing) {
    TempDir dir;
    writeFile(dir.file("not.sqlite"), "not a station file");
    auto r = portalRun({"--import", dir.file("not.sqlite"), "--into", server_->conninfo(),
                        "--table", "hydrochem"});
    EXPECT_EQ(r.first, 1);
    EXPECT_NE(r.second.find("is not a station file"), std::string::npos) << r.second;
    // A table of another shape is refused, inside the transaction.
    server_->sql("create table othershape (server_id integer, note text)");
    r = portalRun({"--import", bundledData("stations.sqlite"), "--into", server_->conninfo(),
                   "--table", "othershape"});
    EXPECT_EQ(r.first, 1);
    EXPECT_NE(r.second.find("nothing was changed"), std::string::npos) << r.second;
    EXPECT_EQ(server_->sql("select count(*) from othershape"), "0");
    // The password of a refused connection is not shown.
    r = portalRun({"--import", bundledData("stations.sqlite"), "--into",
                   "host=127.0.0.1 port=1 user=x password=Secret1 connect_timeout=2"});
    EXPECT_EQ(r.first, 1);
    EXPECT_NE(r.second.find("cannot connect"), std::string::npos) << r.second;
    EXPECT_EQ(r.second.find("Secret1"), std::string::npos) << r.second;
    r = portalRun(
        {"--import", bundledData("stations.sqlite"), "--into", "host=127.0.0.1 password Secret1"});
    EXPECT_EQ(r.first, 1);
    EXPECT_NE(r.second.find("not valid"), std::string::npos) << r.second;
    EXPECT_EQ(r.second.find("Secret1"), std::string::npos) << r.second;
}

TEST_F(PortalOnPostgres, BadDatabasesFailCleanlyAndTheOthersServe) {
    server_->sql("create table thin (server_id integer, id text, latitude float8)");
    CapturedLog logs;
    PortalConfig c = pgConfig({server_->conninfo()});
    c.databases[0].connections = {"host=127.0.0.1 port=1 user=postgres password=Secret2 "
                                  "connect_timeout=2"};
    c.databases[1].table = "thin";
    c.databases.push_back(database(3, "Good"));
    c.databases.back().connections = {server_->conninfo()};
    c.databases.back().serverId = 2;
    Portal portal(c, logs.log);
    for (int id : {1, 2}) {
        try {
            answerOf(portal, Everything.substr(0, Everything.find("&database")) +
                                 "&database=" + std::to_string(id));
            ADD_FAILURE() << "database " << id << " answered";
        } catch (const std::exception& e) {
            std::string why = e.what();
            EXPECT_NE(why.find("database " + std::to_string(id)), std::string::npos) << why;
            if (id == 2) {
                EXPECT_NE(why.find("lacks the station columns"), std::string::npos) << why;
            }
        }
    }
    EXPECT_GT(rowsIn(answerOf(portal,
                              Everything.substr(0, Everything.find("&database")) + "&database=3")),
              4000);
    std::string log = logs.text();
    EXPECT_NE(log.find("database 1 \"Station file 1\""), std::string::npos) << log;
    EXPECT_NE(log.find("password=***"), std::string::npos) << log;
    EXPECT_EQ(log.find("Secret2"), std::string::npos) << log;
}

TEST_F(PortalOnPostgres, LostConnectionsAndAServerGoneMidAnswer) {
    CapturedLog quiet;
    Portal files(fileConfig(), quiet.log);
    const std::string expected = answerOf(files, Everything);
    CapturedLog logs;
    Portal portal(pgConfig({server_->conninfo()}), logs.log);
    auto started = [&] {
        auto a = portal.answer(query(Everything), "test");
        std::string chunk;
        EXPECT_TRUE(a->next(chunk)); // head
        EXPECT_TRUE(a->next(chunk)); // the first rows
        return std::make_pair(std::move(a), chunk);
    };

    // The connections are cut but the server stays: the answer carries on over a new one.
    auto [a, body] = started();
    server_->sql("select pg_terminate_backend(pid) from pg_stat_activity where "
                 "application_name = 'quorlen-portal'");
    body += drain(*a);
    EXPECT_EQ(body, expected);
    EXPECT_NE(logs.text().find("request continued on"), std::string::npos) << logs.text();

    // The only server stops: the answer is broken off with the database named.
    auto [b, partial] = started();
    server_->stop();
    try {
        drain(*b);
        ADD_FAILURE() << "the answer went on without its server";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("database 1 \"Station file 1\""), std::string::npos)
            << e.what();
    }
    server_->start();
    // Out for its back-off, then it serves the same answer again.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(answerOf(portal, Everything), expected);
    std::string log = logs.text();
    EXPECT_NE(log.find("taken out for 0.2 s"), std::string::npos) << log;
    EXPECT_NE(log.find("in service again"), std::string::npos) << log;
}

TEST_F(PortalOnPostgres, AServerThatHangsIsTakenOutAndTheAnswerCarriesOnElsewhere) {
    std::unique_ptr<PgServer> replica = caughtUpReplica();
    ASSERT_TRUE(replica);
    const std::string rows = Everything.substr(0, Everything.find("&verbose")) + "&database=1";
    CapturedLog quiet;
    Portal files(fileConfig(), quiet.log);
    const std::string expected = answerOf(files, rows), expectedAll = answerOf(files, Everything);

    CapturedLog logs;
    PortalConfig c = pgConfig({server_->conninfo(), replica->conninfo()});
    c.backoff = {30, 30};
    c.pgTimeouts.connectSeconds = 2;
    c.pgTimeouts.statementSeconds = 1;
    Portal portal(c, logs.log);
    // The first answer goes to the primary, which then stops answering without closing
    // anything. Were it never noticed, the server would be let go on after a while, so
    // that the test ends either way.
    auto a = portal.answer(query(rows), "test");
    std::string body;
    ASSERT_TRUE(a->next(body));
    ASSERT_TRUE(a->next(body));
    server_->freeze();
    std::mutex m;
    std::condition_variable done;
    bool finished = false;
    std::thread letGo([&] {
        std::unique_lock<std::mutex> lock(m);
        done.wait_for(lock, std::chrono::seconds(20), [&] { return finished; });
        server_->thaw();
    });
    try {
        body += drain(*a);
        EXPECT_EQ(body, expected);
        // While it hangs, new requests go to the replica alone.
        EXPECT_EQ(answerOf(portal, Everything), expectedAll);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    {
        std::lock_guard<std::mutex> lock(m);
        finished = true;
    }
    done.notify_all();
    letGo.join();
    std::string log = logs.text();
    EXPECT_NE(log.find("port=" + std::to_string(server_->port()) +
                       " user=postgres dbname=postgres taken out for 30 s: "
                       "no answer within 1 s"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("request continued on host=127.0.0.1 port=" + std::to_string(replica->port())),
        std::string::npos)
        << log;
}

TEST_F(PortalOnPostgres, AnAnswerLeftIdlePastTheServersLimitCarriesOnOverANewSession) {
    CapturedLog quiet;
    Portal files(fileConfig(), quiet.log);
    const std::string expected = answerOf(files, Everything);
    CapturedLog logs;
    PortalConfig c = pgConfig({server_->conninfo()});
    c.pgTimeouts.idleInTransactionSeconds = 0.3;
    Portal portal(c, logs.log);
    // A client that reads slowly leaves the transaction idle past the server's limit: the
    // server ends the session, and the answer goes on over a new one on the same server.
    auto a = portal.answer(query(Everything), "test");
    std::string body;
    ASSERT_TRUE(a->next(body));
    ASSERT_TRUE(a->next(body));
    std::this_thread::sleep_for(std::chrono::seconds(1));
    body += drain(*a);
    EXPECT_EQ(body, expected);
    std::string log = logs.text();
    EXPECT_NE(log.find("ended an idle session"), std::string::npos) << log;
    EXPECT_EQ(log.find("taken out"), std::string::npos) << log;
}

TEST_F(PortalOnPostgres, ReplicaThatStopsIsLeftOutAndItsRequestsFinishOnThePrimary) {
    std::unique_ptr<PgServer> replica = caughtUpReplica();
    ASSERT_TRUE(replica);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);

    CapturedLog quiet;
    Portal files(fileConfig(), quiet.log);
    const std::string expected = answerOf(files, Everything);

    // A query the replica cancels for a recovery conflict (made here by a view that
    // raises the standby's error code there) is answered by the primary.
    server_->sql("create function replayed() returns boolean language plpgsql as $$ begin "
                 "if pg_is_in_recovery() then raise exception 'canceling statement due to "
                 "conflict with recovery' using errcode = '40001'; end if; return true; end $$; "
                 "create view conflicted as select * from hydrochem where replayed()");
    while (replica->sql("select count(*) from pg_views where viewname = 'conflicted'") != "1" &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    {
        CapturedLog conflicts;
        Portal portal(pgConfig({server_->conninfo(), replica->conninfo()}, "conflicted"),
                      conflicts.log);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(answerOf(portal, Everything), expected);
        std::string log = conflicts.text();
        EXPECT_NE(log.find("port=" + std::to_string(replica->port()) +
                           " user=postgres dbname=postgres cancelled a query"),
                  std::string::npos)
            << log;
        EXPECT_EQ(log.find("taken out"), std::string::npos) << log;
    }

    CapturedLog logs;
    PortalConfig c = pgConfig({server_->conninfo(), replica->conninfo()});
    c.backoff = {1, 1};
    Portal portal(c, logs.log);

    // Answers in flight on both servers when the replica stops.
    std::vector<std::unique_ptr<StationAnswer>> answers;
    std::vector<std::string> bodies(4);
    for (int i = 0; i < 4; ++i) {
        answers.push_back(portal.answer(query(Everything), "client " + std::to_string(i)));
        ASSERT_TRUE(answers.back()->next(bodies[std::size_t(i)]));
        ASSERT_TRUE(answers.back()->next(bodies[std::size_t(i)]));
    }
    replica->stop();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        bodies[i] += drain(*answers[i]);
        EXPECT_EQ(bodies[i], expected) << "answer " << i;
    }
    // New requests go to the primary alone, without errors.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(answerOf(portal, Everything), expected);
    std::string log = logs.text();
    EXPECT_NE(log.find("port=" + std::to_string(replica->port()) +
                       " user=postgres dbname=postgres taken out"),
              std::string::npos)
        << log;
    EXPECT_NE(
        log.find("request continued on host=127.0.0.1 port=" + std::to_string(server_->port())),
        std::string::npos)
        << log;

    // Started again, the replica is taken back after its back-off.
    replica->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(answerOf(portal, Everything), expected);
    log = logs.text();
    EXPECT_NE(log.find("port=" + std::to_string(replica->port()) +
                       " user=postgres dbname=postgres is in service again"),
              std::string::npos)
        << log;
}

TEST(PgConninfo, PasswordsAreMasked) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"host=a password=s3cret user=b", "host=a password=*** user=b"},
        {"host=a password = 'se cr\\'et' user=b", "host=a password = *** user=b"},
        {"postgresql://ann:s3cret@db1:5432/sea?sslmode=require",
         "postgresql://ann:***@db1:5432/sea?sslmode=require"},
        {"postgres://ann@db1/sea?password=s3cret&sslmode=require",
         "postgres://ann@db1/sea?password=***&sslmode=require"},
        {"host=a user=b", "host=a user=b"},
        {"host=a PassWord=s3cret", "host=a PassWord=***"},
        {"postgres://db1/sea?PASSWORD=s3cret", "postgres://db1/sea?PASSWORD=***"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskConninfo(c.in), c.out);
}

} // namespace
