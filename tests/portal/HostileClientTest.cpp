// The portal under hostile clients, run as the real server on loopback: encoded passwords,
// forged log lines, slow and idle connections, wrong-password floods and stopping with
// requests half sent. Every client here is bounded in number and time.
#include "portal/AccountCheck.h"
#include "portal/ClientAddress.h"
#include "portal/PasswordHash.h"
#include "portal/RequestText.h"
#include "stations/HttpClient.h"
#include "stations/HydroChemLoader.h"
#include "stations/StationStore.h"
#include "tests/portal/PortalProcess.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <latch>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace quorlen;
using namespace quorlen::test;
using Clock = std::chrono::steady_clock;

namespace {

const std::string Password = "s3cret-Pw";
const std::string Query = "/getStations?latBegin=54&latEnd=56&lonBegin=14&lonEnd=16&dateBegin="
                          "1990-01-01&dateEnd=1991-12-31&timeWindow=366&verbose";

// A raw connection to the portal on loopback; closed with the object.
class RawClient {
  public:
    explicit RawClient(const std::string& url) {
        int port = std::stoi(url.substr(url.rfind(':') + 1));
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(std::uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    bool send(const std::string& s) const {
        return ::send(fd_, s.data(), s.size(), MSG_NOSIGNAL) == ssize_t(s.size());
    }
    // Whether the portal closed the connection within `limit`; what it sent before is kept
    // in received().
    bool closedWithin(std::chrono::milliseconds limit) {
        auto end = Clock::now() + limit;
        char buf[4096];
        while (Clock::now() < end) {
            pollfd p{fd_, POLLIN, 0};
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
            if (::poll(&p, 1, int(std::max<long>(1, left.count()))) <= 0) continue;
            ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
            if (n <= 0) return true;
            received_.append(buf, std::size_t(n));
        }
        return false;
    }
    const std::string& received() const { return received_; }

  private:
    int fd_ = -1;
    std::string received_;
};

// One station file served as database 1 (open), 2 (ann's) and 3 (bob's, same password).
class HostilePortal : public ::testing::Test {
  protected:
    void start(int threads = 8, const std::string& settings = {}) {
        portal.reset();
        std::filesystem::remove(dir.file("st.sqlite"));
        auto db =
            openStationFile(dir.file("st.sqlite"), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        createStationTables(db);
        std::vector<std::string> lines = {namesLine(), typesLine()};
        lines.push_back(rowLine(1, "open", 55.0, 15.0, "1990-07-01 12:00:00", 5, 8.5));
        lines.push_back(rowLine(2, "ann", 55.1, 15.1, "1990-07-01 12:00:00", 5, 8.5));
        consumeHTTPdata(db, lines, long(lines.size()) - 1);
        const std::string hash = makePasswordHash(Password, MinHashIterations);
        writeFile(dir.file("portal.conf"),
                  settings + "threads = " + std::to_string(threads) +
                      "\n[database 1]\nname = Open\nfile = st.sqlite\n"
                      "[database 2]\nname = Ann\nfile = st.sqlite\nuser = ann\npasswordHash = " +
                      hash + "\n[database 3]\nname = Bob\nfile = st.sqlite\nserverId = 2\n" +
                      "user = bob\npasswordHash = " + hash + "\n");
        portal = std::make_unique<PortalProcess>(
            std::vector<std::string>{"--config", dir.file("portal.conf")}, dir.file("portal.log"));
    }
    // The body of a GET, or the error text.
    std::string get(const std::string& target, long readTimeout = 10) {
        HttpOptions o;
        o.readTimeoutSeconds = readTimeout;
        o.connectTimeoutSeconds = readTimeout;
        try {
            return HttpClient(o).get(portal->url() + target);
        } catch (const std::exception& e) {
            return std::string("error: ") + e.what();
        }
    }
    // The whole answer (head and body) to a GET sent with an X-Forwarded-For header.
    std::string forwardedGet(const std::string& target, const std::string& forwardedFor) {
        RawClient c(portal->url());
        c.send("GET " + target + " HTTP/1.1\r\nHost: portal\r\nX-Forwarded-For: " + forwardedFor +
               "\r\nConnection: close\r\n\r\n");
        c.closedWithin(std::chrono::seconds(10));
        return c.received();
    }

    TempDir dir;
    std::unique_ptr<PortalProcess> portal;
};

} // namespace

TEST(RequestText, EscapesControlCharactersCutsAndMasks) {
    EXPECT_EQ(loggable("a\nb\r\\c\x7f"), "a\\x0Ab\\x0D\\x5Cc\\x7F");
    EXPECT_EQ(loggable(std::string(10, 'x'), 4), "xxxx...(6 bytes more)");
    EXPECT_EQ(loggable("\xC3\xA9\xC3\xA9", 3), "\xC3\xA9...(2 bytes more)"); // whole characters
    EXPECT_EQ(maskedDatabaseValue("3,ann,pw,with,commas"), "3,ann,*****");
    EXPECT_EQ(maskedDatabaseValue("3,ann"), "3,ann");
    EXPECT_EQ(loggedRequest("/g", {{"database", "1,a,b"}, {"verbose", ""}, {"x", "1\n2"}}),
              "/g?database=1,a,*****&verbose&x=1\\x0A2");
}

TEST(RequestText, PasswordsAreMaskedUnderEverySpelling) {
    struct Case {
        const char* text;
        const char* masked;
    } cases[] = {
        // A ";" for "&" leaves a whole database key inside the value before it.
        {"timeWindow is not a number of days 0..366: 30;database=2,ann,S3cret-pw",
         "timeWindow is not a number of days 0..366: 30;database=2,ann,*****"},
        {"x,Database = 2,ann,S3cret-pw;verbose", "x,Database = 2,ann,*****"},
        {"30%3BDATABASE%3D2%2Cann%2CS3cret", "30%3BDATABASE%3D2%2Cann%2C*****"},
        {"30%253Bd%2561tabase%253D2%252Cann%252CS3cret",
         "30%253Bd%2561tabase%253D2%252Cann%252C*****"},
        {"1&PassWord=S3cret&verbose", "1&PassWord=*****"},
        {"database=2,ann", "database=2,ann"},
        {"the database 2,ann,x is not served", "the database 2,ann,x is not served"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(maskedSecrets(c.text), c.masked) << c.text;
        EXPECT_EQ(loggable(c.text, 400), c.masked) << c.text;
    }
    EXPECT_EQ(maskedDatabaseValue("2%2Cann%2cS3cret"), "2%2Cann%2c*****");
    EXPECT_EQ(maskedUser("ann%2CS3cret"), "ann%2C*****");
    EXPECT_EQ(maskedUser("ann"), "ann");
    EXPECT_EQ(loggedRequest("/g", {{"DataBase", "2,ann,S3cret"},
                                   {"Pass%77ord", "S3cret"},
                                   {"timeWindow", "30;database=2,ann,S3cret"}}),
              "/g?DataBase=2,ann,*****&Pass%77ord=*****&timeWindow=30;database=2,ann,*****");
    // The HTTP library reads "timeWindow=30;database=2,ann,S3cret&verbose" as timeWindow
    // "2,ann,S3cret": the target as sent tells where the password was.
    RequestSecrets secrets("/g?timeWindow=30;database=2,ann,S3cret%2B1+2&verbose");
    EXPECT_EQ(secrets.loggable("timeWindow is not a number of days 0..366: 2,ann,S3cret+1 2"),
              "timeWindow is not a number of days 0..366: 2,ann,*****");
    EXPECT_EQ(secrets.request("/g", {{"timeWindow", "2,ann,S3cret+1 2"}, {"verbose", ""}}),
              "/g?timeWindow=2,ann,*****&verbose");
    EXPECT_EQ(RequestSecrets("/g?database=2,ann,*").loggable("a*b"), "a*****b");
}

TEST_F(HostilePortal, PasswordsNeverReachTheLogOrTheAnswersHoweverEncoded) {
    start();
    const std::string accepted[] = {
        Query + "&database=2%2Cann%2Cs3cret-Pw",
        Query + "&datab%61se=2,ann,s3cret-Pw",
        Query + "&%64atabase=2,%61nn,%73%33%63%72%65%74%2D%50%77",
    };
    for (const auto& q : accepted) {
        std::string body = get(q);
        EXPECT_NE(body.find("\"ann\""), std::string::npos) << q << "\n" << body; // granted
        EXPECT_EQ(body.find("s3cret"), std::string::npos);
    }
    // Refused and malformed requests with passwords in them.
    const std::string refused[] = {
        Query + "&database=2%2Cann%2Cs3cret-Pw-not",
        Query.substr(0, 30) + "&database=2,ann,s3cret-Pw",
        Query + "&Database=2,ann,s3cret-Pw",
        Query.substr(0, Query.find("&verbose")) + ";database=2,ann,s3cret-Pw",
        Query + "&database=2,ann%252Cs3cret-Pw",
    };
    for (const auto& q : refused) {
        std::string body = get(q);
        EXPECT_EQ(body.find("s3cret"), std::string::npos) << body;
    }
    portal->stop();
    std::string log = portal->log();
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    EXPECT_EQ(log.find("%73%33"), std::string::npos) << log;
    EXPECT_NE(log.find("database=2,ann,*****"), std::string::npos) << log;
}

TEST_F(HostilePortal, RequestValuesCannotForgeLogLines) {
    start();
    std::string forged = "1%0A2026-12-13%2022:00:00Z%20127.0.0.1:1%20GET%20/getStations%20FORGED";
    std::string body = get("/getStations?latBegin=" + forged + "&x%0D%0AFORGED=1");
    EXPECT_NE(body.find("HTTP 400: latBegin is not a number: 1\\x0A2026"), std::string::npos)
        << body;
    EXPECT_EQ(body.find('\n', body.find("latBegin")), std::string::npos) << body; // one line
    get("/nothing?q=" + std::string(100000, 'v')); // a very long value is cut
    portal->stop();
    std::string log = portal->log();
    std::size_t lines = 0;
    for (std::size_t at = 0, end; at < log.size(); at = end + 1, ++lines) {
        end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);
        EXPECT_LT(line.size(), 1000u) << line.substr(0, 200);
        if (line.find("FORGED") != std::string::npos) {
            EXPECT_NE(line.find("latBegin=1\\x0A2026"), std::string::npos) << line;
        }
    }
    EXPECT_GT(lines, 3u);
}

TEST_F(HostilePortal, SlowAndIdleConnectionsDoNotHoldTheWorkers) {
    start(8);
    // 32 idle connections and 32 that send a header line every second: far more than the
    // portal has threads; and 8 that stop after the request line.
    std::vector<std::unique_ptr<RawClient>> idle, slow, stalled;
    for (int i = 0; i < 32; ++i) {
        idle.push_back(std::make_unique<RawClient>(portal->url()));
        slow.push_back(std::make_unique<RawClient>(portal->url()));
        ASSERT_TRUE(idle.back()->ok() && slow.back()->ok());
        slow.back()->send("GET " + Query + " HTTP/1.1\r\n");
        if (i % 4 == 0) {
            stalled.push_back(std::make_unique<RawClient>(portal->url()));
            ASSERT_TRUE(stalled.back()->send("GET " + Query + " HTTP/1.1\r\n"));
        }
    }
    std::atomic<bool> dripping{true};
    std::thread drip([&] {
        for (int n = 0; dripping && n < 25; ++n) {
            for (auto& s : slow)
                s->send("X-Slow-" + std::to_string(n) + ": 1\r\n");
            for (int k = 0; dripping && k < 10; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    // A normal query keeps answering meanwhile (a stuck one would wait for the 25 s of
    // dripping and hit the client's limit; the limit leaves room for a busy machine).
    for (int i = 0; i < 3; ++i) {
        std::string body = get(Query + "&database=1", 8);
        EXPECT_NE(body.find("\"open\""), std::string::npos) << body;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    // The slow senders never finish their request: they are cut at the request limit.
    EXPECT_TRUE(slow.front()->closedWithin(std::chrono::seconds(12)));
    EXPECT_EQ(slow.front()->received(), "");
    // So are those that stopped half-way, silently, without an answer: an answer (such as
    // the HTTP library's own 400 when its read gives up first) would start the limit anew,
    // and a client dripping a line after each answer would never be cut.
    for (auto& s : stalled) {
        EXPECT_TRUE(s->closedWithin(std::chrono::seconds(12)));
        EXPECT_EQ(s->received(), "");
    }
    dripping = false;
    drip.join();
    portal->stop();
    EXPECT_NE(portal->log().find("closed: no complete request within 10 s"), std::string::npos);
}

TEST_F(HostilePortal, MoreSlowConnectionsThanServingThreadsDoNotDelayOthers) {
    start(8);
    // More unfinished request heads than the portal has threads to serve connections (256):
    // were each given a thread, a normal query would wait for the first of them to be cut
    // (10 s) and the client below would give up first.
    std::vector<std::unique_ptr<RawClient>> slow;
    for (int i = 0; i < 300; ++i) {
        slow.push_back(std::make_unique<RawClient>(portal->url()));
        ASSERT_TRUE(slow.back()->ok());
        ASSERT_TRUE(
            slow.back()->send("GET " + Query + "&database=1 HTTP/1.1\r\nHost: x\r\nX-Slow: "));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1)); // all of them accepted meanwhile
    for (int i = 0; i < 3; ++i) {
        std::string body = get(Query + "&database=1", 5);
        EXPECT_NE(body.find("\"open\""), std::string::npos) << body;
    }
    // A head that ends after waiting is served as usual.
    ASSERT_TRUE(slow.front()->send("1\r\nConnection: close\r\n\r\n"));
    EXPECT_TRUE(slow.front()->closedWithin(std::chrono::seconds(5)));
    EXPECT_NE(slow.front()->received().find("\"open\""), std::string::npos);

    // The same after an answer: kept-alive connections that send their next head slowly
    // give back their threads to requests that wait for one (kept, they would hold them for
    // seconds, past this client's limit).
    slow.clear();
    for (int i = 0; i < 300; ++i) {
        slow.push_back(std::make_unique<RawClient>(portal->url()));
        ASSERT_TRUE(slow.back()->send("GET /getStations?listOfDatabases HTTP/1.1\r\nHost: x\r\n\r\n"
                                      "GET " +
                                      Query + " HTTP/1.1\r\nX-Slow: "));
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
    for (int i = 0; i < 3; ++i) {
        std::string body = get(Query + "&database=1", 2);
        EXPECT_NE(body.find("\"open\""), std::string::npos) << body;
    }
}

TEST_F(HostilePortal, WrongPasswordsAreHeldBackPerAddressWithoutHashing) {
    start();
    std::string right = Query + "&database=2,ann," + Password;
    auto wrong = [&](int i) {
        EXPECT_NE(get(Query + "&database=2,ann,guess" + std::to_string(i)).find("refused"),
                  std::string::npos);
    };
    EXPECT_NE(get(right).find("\"ann\""), std::string::npos);
    for (int i = 0; i < 3; ++i)
        wrong(i);
    // The address is held back now: even the right password is refused (without a hash),
    // while open data still flows.
    EXPECT_NE(get(right).find("Access to database 2 (Ann) refused"), std::string::npos);
    EXPECT_NE(get(Query + "&database=1").find("\"open\""), std::string::npos);
    for (int i = 3; i < 8; ++i)
        wrong(i);
    portal->stop();
    std::string log = portal->log();
    auto count = [&](const std::string& what) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = log.find(what, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    // Each hashed refusal has its line; of the 9 refusals at most 6 can have been hashed,
    // because the back-off grows from 1 s and each held-back refusal waits 0.5 s.
    std::size_t hashed = count("refused for database 2");
    EXPECT_GE(hashed, 3u) << log;
    EXPECT_LE(hashed, 6u) << log;
    EXPECT_GE(count("failed password checks"), 1u) << log;
    EXPECT_LE(count("failed password checks"), hashed - 2) << log; // once per back-off
}

TEST_F(HostilePortal, OneUsersWrongPasswordsDoNotLockOutTheOthersBehindTheSameAddress) {
    start();
    const std::string ann = Query + "&database=2,ann,", bob = Query + "&database=3,bob,";
    // All clients come from the loopback here, as they would from a proxy.
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(get(ann + "guess").find("refused"), std::string::npos);
    EXPECT_NE(get(ann + Password).find("Access to database 2 (Ann) refused"), std::string::npos);
    EXPECT_NE(get(bob + Password).find("\"ann\""), std::string::npos); // bob's rows (server 2)
    portal->stop();
    EXPECT_NE(portal->log().find("127.0.0.1 as user \"ann\": 3 failed password checks"),
              std::string::npos)
        << portal->log();
}

TEST_F(HostilePortal, ForwardedForIsBelievedOnlyFromTrustedProxies) {
    const std::string ann = Query + "&database=2,ann,";
    const std::string granted = "\"ann\"", held = "Access to database 2 (Ann) refused";
    // Not trusted: a client cannot escape its back-off by naming another address.
    start(8);
    for (int i = 0; i < 3; ++i)
        forwardedGet(ann + "guess", "198.51.100." + std::to_string(i));
    EXPECT_NE(forwardedGet(ann + Password, "198.51.100.9").find(held), std::string::npos);
    portal->stop();
    EXPECT_EQ(portal->log().find("198.51.100"), std::string::npos) << portal->log();

    // Trusted: the proxy's clients are told apart by the address it names.
    start(8, "trustedProxy = 192.0.2.1, 127.0.0.1\n");
    for (int i = 0; i < 3; ++i)
        forwardedGet(ann + "guess", "198.51.100.1");
    EXPECT_NE(forwardedGet(ann + Password, "198.51.100.1").find(held), std::string::npos);
    // Another client of the same proxy, through a second trusted proxy in front of it.
    std::string other = forwardedGet(ann + Password, "198.51.100.2, 192.0.2.1");
    EXPECT_NE(other.find(granted), std::string::npos) << other;
    portal->stop();
    std::string log = portal->log();
    EXPECT_NE(log.find("198.51.100.1 as user \"ann\": 3 failed password checks"), std::string::npos)
        << log;
    EXPECT_NE(log.find("198.51.100.2 via 127.0.0.1:"), std::string::npos) << log;
}

TEST(ClientAddress, ForwardedForIsWalkedBackPastTrustedProxiesOnly) {
    const std::vector<std::string> trusted = {"10.0.0.1", "10.0.0.2", "::1"};
    struct Case {
        const char* peer;
        std::vector<std::string> forwardedFor;
        const char* client;
    } cases[] = {
        {"192.0.2.5", {"198.51.100.7"}, "192.0.2.5"}, // an untrusted peer's header is ignored
        {"10.0.0.1", {}, "10.0.0.1"},
        {"10.0.0.1", {"198.51.100.7"}, "198.51.100.7"},
        {"::ffff:10.0.0.1", {" 198.51.100.7 "}, "198.51.100.7"},
        {"10.0.0.1", {"203.0.113.1, 198.51.100.7, 10.0.0.2"}, "198.51.100.7"},
        {"10.0.0.1", {"203.0.113.1", "198.51.100.7"}, "198.51.100.7"},
        {"::1", {"[2001:DB8::1]"}, "2001:db8::1"},
        {"10.0.0.1", {"198.51.100.7, unknown"}, "10.0.0.1"}, // garbage ends the walk
        {"10.0.0.1", {"10.0.0.2"}, "10.0.0.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clientAddress(c.peer, c.forwardedFor, trusted), c.client) << c.peer;
    EXPECT_EQ(normalAddress("::ffff:127.0.0.1"), "127.0.0.1");
    EXPECT_FALSE(normalAddress("127.0.0.1:80"));
}

TEST(AccountCheck, BackOffGrowsAndASuccessEndsIt) {
    std::string hash = makePasswordHash("pw", MinHashIterations);
    AccountCheckLimits limits;
    limits.freeFailures = 2;
    limits.firstBackOff = std::chrono::milliseconds(200);
    limits.maxBackOff = std::chrono::milliseconds(1000);
    AccountCheck check(limits);
    using V = AccountCheck::Verdict;
    auto as = [&](const std::string& addr, const std::string& pw) {
        return check.check(addr, 1, "ann", hash, "ann", pw);
    };
    EXPECT_EQ(as("a", "x").verdict, V::Refused);
    auto second = as("a", "x");
    EXPECT_EQ(second.verdict, V::Refused);
    EXPECT_NE(second.logLine.find("a as user \"ann\": 2 failed password checks"), std::string::npos)
        << second.logLine;
    EXPECT_NE(second.logLine.find("200 ms"), std::string::npos);
    EXPECT_EQ(as("a", "pw").verdict, V::Throttled); // even the right one, without a hash
    EXPECT_EQ(as("b", "pw").verdict, V::Accepted);  // another address is not held back
    std::string bobHash = makePasswordHash("bobs", MinHashIterations);
    EXPECT_EQ(check.check("a", 2, "bob", bobHash, "bob", "bobs").verdict, V::Accepted); // nor user
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    auto third = as("a", "x");
    EXPECT_NE(third.logLine.find("400 ms"), std::string::npos) << third.logLine; // it grows
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
    EXPECT_EQ(as("a", "pw").verdict, V::Accepted);
    EXPECT_EQ(as("a", "x").verdict, V::Refused); // counted afresh after a success
    EXPECT_TRUE(as("a", "x").logLine.find("200 ms") != std::string::npos);
}

TEST(AccountCheck, AnAddressStartsNoMoreHashesThanItsFreeFailures) {
    // Slow enough that all eight requests below arrive while the first are hashing.
    std::string hash = makePasswordHash("pw", 100 * MinHashIterations);
    AccountCheckLimits limits;
    limits.freeFailures = 3;
    limits.firstBackOff = std::chrono::seconds(30);
    limits.hashSlots = 8;
    AccountCheck check(limits);
    using V = AccountCheck::Verdict;
    // Eight wrong requests of one address at once: three are hashed (and fail, which
    // starts the back-off), the five that waited for them are held back without a hash.
    std::vector<std::thread> clients;
    std::atomic<int> refused{0}, throttled{0};
    std::latch go(8);
    for (int k = 0; k < 8; ++k)
        clients.emplace_back([&] {
            go.arrive_and_wait();
            auto v = check.check("a", 1, "ann", hash, "ann", "x").verdict;
            (v == V::Refused ? refused : throttled)++;
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(refused, 3);
    EXPECT_EQ(throttled, 5);
    // Many users behind one address with the right password wait their turn, and all get in.
    clients.clear();
    std::atomic<int> accepted{0};
    for (int k = 0; k < 6; ++k)
        clients.emplace_back([&] {
            if (check.check("b", 1, "ann", hash, "ann", "pw").verdict == V::Accepted) ++accepted;
        });
    for (auto& t : clients)
        t.join();
    EXPECT_EQ(accepted, 6);
}

TEST_F(HostilePortal, StopsAtOnceWithARequestHalfSent) {
    start();
    RawClient half(portal->url());
    ASSERT_TRUE(half.send("GET " + Query + " HTTP/1.1\r\nHost: x\r\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto t0 = Clock::now();
    EXPECT_EQ(portal->stop(), 0);
    // Bounded by the connection being cut, not by the 10 s read limit.
    EXPECT_LT(Clock::now() - t0, std::chrono::seconds(3));
    EXPECT_TRUE(half.closedWithin(std::chrono::seconds(1)));
}
