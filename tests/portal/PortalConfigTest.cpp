#include "portal/PortalConfig.h"

#include "core/FileError.h"
#include "portal/AccountCheck.h"
#include "portal/PasswordHash.h"
#include "stations/HydroChemLoader.h"
#include "stations/StationStore.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorlen;
using namespace quorlen::test;

namespace {

// Writes a station SQLite file with one row per entry of serverIds, each for station "S" at the
// same place and time. A repeated id gives that server_id a second row, so {2, 1, 2} yields two
// distinct server ids.
void makeStationFile(const std::string& path, const std::vector<int>& serverIds) {
    auto db = openStationFile(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    createStationTables(db);
    // consumeHTTPdata expects the names and types header lines first, so data rows start at index
    // 2.
    std::vector<std::string> lines = {namesLine(), typesLine()};
    for (int id : serverIds)
        lines.push_back(rowLine(id, "S", 55, 15, "1990-07-01 12:00:00", 0));
    // The last argument is the index of the last data line. For {2, 1, 2} there are five lines and
    // it is 4.
    consumeHTTPdata(db, lines, long(lines.size()) - 1);
}

} // namespace

TEST(PortalConfig, ReadsSettingsAndDatabases) {
    TempDir dir;
    std::string hash = makePasswordHash("pw", MinHashIterations);
    writeFile(dir.file("portal.conf"), "# a portal\r\n"
                                       "listen = 0.0.0.0:9000\r\n"
                                       "threads = 4\r\n"
                                       "coastalDepth = 12.5\r\n"
                                       "trustedProxy = 10.0.0.1, ::ffff:10.0.0.2 ::1\r\n"
                                       "connectTimeout = 3\r\n"
                                       "statementTimeout = 2.5\r\n"
                                       "\r\n"
                                       "[database 3]\r\n"
                                       "name = Baltic, \"monitoring\"\r\n"
                                       "color = #1E90FF\r\n"
                                       "checked = false\r\n"
                                       "file = data/baltic.sqlite\r\n"
                                       "serverId = 1\r\n"
                                       "user = ann\r\n"
                                       "passwordHash = " +
                                           hash +
                                           "\n"
                                           "[database 4]\n"
                                           "name = Open\n"
                                           "file = /srv/open.sqlite\n"
                                           "[database 5]\n"
                                           "name = Archive\n"
                                           "connection = host=db1 dbname=sea\n"
                                           "connection = postgresql://db2/sea\n"
                                           "table = archive_2024\n");
    PortalConfig c = readPortalConfig(dir.file("portal.conf"));
    EXPECT_EQ(c.listen, "0.0.0.0:9000");
    EXPECT_EQ(c.threads, 4);
    EXPECT_DOUBLE_EQ(c.coastalDepth, 12.5);
    EXPECT_EQ(c.pgTimeouts.connectSeconds, 3);
    EXPECT_DOUBLE_EQ(c.pgTimeouts.statementSeconds, 2.5);
    EXPECT_DOUBLE_EQ(c.pgTimeouts.idleInTransactionSeconds, 60); // the default
    EXPECT_EQ(c.trustedProxies, (std::vector<std::string>{"10.0.0.1", "10.0.0.2", "::1"}));
    // Databases keep the order of their sections: 3, 4, 5.
    ASSERT_EQ(c.databases.size(), 3u);
    // A repeated connection key accumulates in order, and a database given connections and a table
    // has no file.
    EXPECT_EQ(c.databases[2].connections,
              (std::vector<std::string>{"host=db1 dbname=sea", "postgresql://db2/sea"}));
    EXPECT_EQ(c.databases[2].table, "archive_2024");
    EXPECT_TRUE(c.databases[2].file.empty());
    const DatabaseConfig& d = c.databases[0];
    EXPECT_EQ(d.id, 3);
    // The value is everything after "= ", taken verbatim: the comma and quotes are not treated as
    // syntax.
    EXPECT_EQ(d.name, "Baltic, \"monitoring\"");
    EXPECT_EQ(d.color, "#1E90FF");
    EXPECT_FALSE(d.checked);
    EXPECT_EQ(d.file, dir.file("data/baltic.sqlite"));
    // sourceId() is serverId when one is given (1 for database 3); otherwise it is the section
    // number, 4 for database 4.
    EXPECT_EQ(d.sourceId(), 1);
    EXPECT_EQ(d.user, "ann");
    EXPECT_EQ(d.passwordHash, hash);
    EXPECT_EQ(c.databases[1].sourceId(), 4);
    // checked is true when the section does not set it.
    EXPECT_TRUE(c.databases[1].checked);
    EXPECT_TRUE(c.databases[1].user.empty());
}

TEST(PortalConfig, ProblemsNameTheirLine) {
    struct Case {
        std::string text;
        int line;
        const char* says;
    } cases[] = {
        {"threads = 0\n", 1, "threads must be"},
        {"listen = here\n", 1, "is not HOST:PORT"},
        {"port = 1\n", 1, "unknown setting port"},
        {"[database x]\n", 1, "database number"},
        {"[database 1]\nname = a\nfile = f\n[database 1]\n", 4, "defined twice"},
        {"[database 1]\nname = a\nname = b\n", 3, "name is given twice"},
        {"[database 1]\ncolor = grey\n", 2, "neither RRGGBB nor a colour name"},
        {"[database 1]\npassword = secret\n", 2, "not kept in clear"},
        {"[database 1]\npasswordHash = secret\n", 2, "--hash-password"},
        {"[database 1]\nuser = a,b\n", 2, "comma"},
        {"[database 1]\nchecked = yes\n", 2, "true or false"},
        {"[database 1]\njust words\n", 2, "key = value"},
        {"[database 1]\nname = a\n", 0, "has no file"},
        {"[database 1]\nname = a\nfile = f\nuser = ann\n", 0, "go together"},
        {"[database 1]\nfile = f\n", 0, "has no name"},
        {"[database 1]\nname = a\nfile = f\nconnection = host=h\n", 0, "both a file and"},
        {"[database 1]\ntable = hydro;drop\n", 2, "table must be a name"},
        {"backoff = 0\n", 1, "backoff must be"},
        {"trustedProxy = 10.0.0.1, proxy.example\n", 1, "\"proxy.example\" is not one"},
        {"trustedProxy = ,\n", 1, "at least one"},
        {"connectTimeout = 1.5\n", 1, "whole number of seconds"},
        {"statementTimeout = 0\n", 1, "statementTimeout must be"},
        {"backoff = 10\nlongestBackoff = 5\n", 0, "shorter than backoff"},
    };
    // Each case gets a fresh directory so no file carries over between cases.
    for (const auto& c : cases) {
        TempDir dir;
        writeFile(dir.file("p.conf"), c.text);
        try {
            readPortalConfig(dir.file("p.conf"));
            // Reaching this line means the text was accepted. An exception other than FileError
            // escapes and fails the test.
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const FileError& e) {
            EXPECT_EQ(e.line(), c.line) << c.text;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
}

// Within both.sqlite the ids {2, 1, 2} collapse to 1 and 2 and come out in ascending order, named
// with the file stem and the server_id. other.sqlite has one server_id and is named by its stem
// alone.
TEST(PortalConfig, QuickSetUpMakesOneDatabasePerServerId) {
    TempDir dir;
    makeStationFile(dir.file("both.sqlite"), {2, 1, 2});
    makeStationFile(dir.file("other.sqlite"), {1});
    PortalConfig c = quickPortalConfig({dir.file("both.sqlite"), dir.file("other.sqlite")});
    ASSERT_EQ(c.databases.size(), 3u);
    EXPECT_EQ(c.databases[0].id, 1);
    EXPECT_EQ(c.databases[0].name, "both 1");
    EXPECT_EQ(c.databases[1].id, 2);
    EXPECT_EQ(c.databases[1].name, "both 2");
    // number 1 is taken: the next free one, serving the file's server_id 1
    EXPECT_EQ(c.databases[2].id, 3);
    EXPECT_EQ(c.databases[2].sourceId(), 1);
    EXPECT_EQ(c.databases[2].name, "other");
    EXPECT_TRUE(c.databases[2].checked);
    // Databases made in one call get different colours.
    EXPECT_NE(c.databases[0].color, c.databases[1].color);

    // A file that is not SQLite makes the set-up throw instead of yielding an empty database list.
    writeFile(dir.file("text.sqlite"), "not a database");
    EXPECT_THROW(quickPortalConfig({dir.file("text.sqlite")}), std::runtime_error);
}

// Brackets around an IPv6 host are removed, and port 0 is accepted. The bad forms are: no colon,
// empty host, empty port, a port above 65535, a negative port, and a non-numeric port.
TEST(PortalConfig, ListenAddresses) {
    EXPECT_EQ(parseListenAddress("127.0.0.1:8590"),
              (std::pair<std::string, int>{"127.0.0.1", 8590}));
    EXPECT_EQ(parseListenAddress("[::1]:0"), (std::pair<std::string, int>{"::1", 0}));
    for (const char* bad : {"8590", ":8590", "host:", "host:65536", "host:-1", "host:x"})
        EXPECT_THROW(parseListenAddress(bad), std::invalid_argument) << bad;
}

TEST(PasswordHash, SaltedHashesVerifyOnlyTheirPassword) {
    std::string a = makePasswordHash("correct horse", MinHashIterations);
    std::string b = makePasswordHash("correct horse", MinHashIterations);
    EXPECT_NE(a, b); // salted
    // The stored form starts with the scheme and the iteration count, separated by '$'.
    EXPECT_EQ(a.rfind("pbkdf2-sha256$1000$", 0), 0u);
    // The password text does not appear in its hash.
    EXPECT_EQ(a.find("correct"), std::string::npos);
    EXPECT_TRUE(verifyPassword("correct horse", a));
    EXPECT_FALSE(verifyPassword("correct horsE", a));
    EXPECT_FALSE(verifyPassword("", a));
    EXPECT_TRUE(isPasswordHash(a));
    // The rejected forms are text without a scheme, a scheme with count 10 and short parts, a real
    // hash cut by four characters, and a real hash with its first 13 characters ("pbkdf2-sha256")
    // replaced by "md5".
    for (const std::string& bad : {std::string("plain"), std::string("pbkdf2-sha256$10$AAAA$AAAA"),
                                   a.substr(0, a.size() - 4), "md5" + a.substr(13)})
        EXPECT_FALSE(isPasswordHash(bad)) << bad;
    EXPECT_TRUE(equalInConstantTime("ann", "ann"));
    // Strings of different lengths compare unequal.
    EXPECT_FALSE(equalInConstantTime("ann", "anne"));

    // The arguments are database id, configured user, stored hash, given user, given password.
    // Both the user and the password must match.
    AccountCheck check;
    EXPECT_TRUE(check.accepts(1, "ann", a, "ann", "correct horse"));
    EXPECT_TRUE(check.accepts(1, "ann", a, "ann", "correct horse")); // remembered
    EXPECT_FALSE(check.accepts(1, "ann", a, "bob", "correct horse"));
    EXPECT_FALSE(check.accepts(1, "ann", a, "ann", "wrong"));
    // A wrong password is refused for another database with its own hash as well.
    EXPECT_FALSE(check.accepts(2, "ann", b, "ann", "wrong"));
}
