/*
 * Tests the embedded station store: its file's naming, claiming and removal, the folder chosen
 * from the environment, the SQL functions registered on a connection, station rows read back
 * through TStation, and cleanup when a signal ends the process. Each test works in its own
 * TempDir, so the file names it expects are fixed and never collide with another test.
 */
#include "stations/StationStore.h"

#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "core/RemoveOnSignal.h"
#include "stations/TStation.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorlen;
using quorlen::test::TempDir;

namespace {

// Runs the query and returns the first column of every row as text, so counts and names compare as
// strings; a query with no rows gives an empty vector.
std::vector<std::string> column(SQLite::Database& db, const std::string& sql) {
    std::vector<std::string> v;
    SQLite::Statement q(db, sql);
    while (q.executeStep())
        v.push_back(q.getColumn(0).getString());
    return v;
}

} // namespace

TEST(EmbeddedStore, IsCreatedEmptyWithItsTablesAndRemovedAtClose) {
    TempDir dir;
    // The name is "embed", then the number, then ".sqlite", placed in the given folder.
    std::string path = storeFileName(dir.path().string(), 45296789);
    EXPECT_EQ(path, dir.file("embed45296789.sqlite"));
    // A non-database file is left at the name first, so opening must replace it rather than fail
    // on it.
    test::writeFile(path, "a leftover that is not a database");
    {
        EmbeddedStore store(path);
        auto& db = store.embedConnection();
        // SQLite keeps the statement as given, with its keywords in capitals.
        std::string given = HydroChemCreateSql;
        EXPECT_EQ(db.execAndGet("select sql from sqlite_master where name='HydroChem'").getString(),
                  "CREATE TABLE" + given.substr(12, given.size() - 13));
        // A new store has no indexes until createStationIndexes is called.
        EXPECT_EQ(column(db, "select name from sqlite_master where type='index'").size(), 0u);
        EXPECT_EQ(column(db, "select count(*) from HydroChem"), std::vector<std::string>{"0"});
        EXPECT_EQ(column(db, "select explanation from QualityCode where code=9"),
                  std::vector<std::string>{"Questionable"});
        auto units = column(db, "select unit from Unit");
        ASSERT_EQ(units.size(), 20u);
        EXPECT_EQ(units[2], "degree");
        EXPECT_EQ(units[7], "m");
        EXPECT_EQ(units[8], "\u02DA"
                            "C");
        EXPECT_EQ(units[19], "\u00B5g/l");
        // Indexes can be made again and again.
        createStationIndexes(db);
        // The second call must not fail on indexes that already exist, and must still leave
        // exactly the five listed.
        createStationIndexes(db);
        EXPECT_EQ(
            column(db, "select name from sqlite_master where type='index' order by name"),
            (std::vector<std::string>{"Latitude", "Longitude", "ObsDate", "id", "server_id"}));
    }
    // Leaving the block closes the store, which deletes its file.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_NE(storeFileName("f", 1000), storeFileName("f", 1001));
}

// Two stores started in the same millisecond, or a file left at the name, never share a
// file nor delete another store's: each claims the next free name.
TEST(EmbeddedStore, ClaimsAFreeNameAndKeepsWhatIsThere) {
    TempDir dir;
    const std::string folder = dir.path().string();
    test::writeFile(dir.file("embed500.sqlite"), "someone else's store");
    // embed500 is taken, so the first claim gets 501; that file then exists, so the second claim
    // gets 502.
    const std::string first = claimStoreFile(folder, 500);
    const std::string second = claimStoreFile(folder, 500);
    EXPECT_EQ(first, dir.file("embed501.sqlite"));
    EXPECT_EQ(second, dir.file("embed502.sqlite"));
    EXPECT_EQ(test::readFile(dir.file("embed500.sqlite")), "someone else's store");
    test::writeFile(second + "-journal", "stale journal");
    {
        // The Claimed tag opens a name already reserved by claimStoreFile; the test expects the
        // stale journal beside it to be gone.
        EmbeddedStore store(second, EmbeddedStore::Claimed{});
        EXPECT_EQ(store.path(), second);
        EXPECT_FALSE(std::filesystem::exists(second + "-journal"));
        EXPECT_TRUE(std::filesystem::exists(first)); // still claimed by its owner
    }
    EXPECT_FALSE(std::filesystem::exists(second));
    // A folder that does not exist makes the claim throw FileError rather than return a name.
    EXPECT_THROW(claimStoreFile(dir.file("no/such/folder"), 1), FileError);
}

TEST(EmbeddedStore, FolderFollowsTheEnvironment) {
    TempDir dir;
    std::string profile = dir.file("profile"), xdg = dir.file("xdg"), home = dir.file("home");
    // A non-empty first argument wins; a null or empty one falls through to the second with
    // "/quorlen" added, and then to the third with "/.cache/quorlen" added.
    EXPECT_EQ(storeFolder(profile.c_str(), xdg.c_str(), home.c_str()), profile);
    EXPECT_EQ(storeFolder(nullptr, xdg.c_str(), home.c_str()), xdg + "/quorlen");
    EXPECT_EQ(storeFolder("", "", home.c_str()), home + "/.cache/quorlen");
    // The chosen folder is also created, which is why the xdg folder from the earlier call exists
    // as well.
    EXPECT_TRUE(std::filesystem::is_directory(home + "/.cache/quorlen"));
    EXPECT_TRUE(std::filesystem::is_directory(xdg + "/quorlen"));
}

TEST(StationStore, ModIsTheFloatingPointRemainder) {
    SQLite::Database db(":memory:", SQLite::OPEN_READWRITE);
    registerStationFunctions(db);
    // 7.5 = 3 × 2 + 1.5, so the result is 1.5.
    EXPECT_DOUBLE_EQ(db.execAndGet("select Mod(7.5, 2)").getDouble(), 1.5);
    // The result keeps the sign of the dividend: -1 mod 365 stays -1, not 364.
    EXPECT_DOUBLE_EQ(db.execAndGet("select Mod(-1, 365.0)").getDouble(), -1.0);
    EXPECT_DOUBLE_EQ(db.execAndGet("select Mod(731.0, 365.0)").getDouble(), 1.0);
    EXPECT_TRUE(db.execAndGet("select Mod(null, 2)").isNull());
    // A null argument or a zero divisor gives NULL instead of an error.
    EXPECT_TRUE(db.execAndGet("select Mod(1, 0)").isNull());
}

TEST(TStation, HorizonsAndText) {
    TempDir dir;
    EmbeddedStore store(dir.file("s.sqlite"));
    auto& db = store.embedConnection();
    for (double d : {0.0, 10.0, 20.0})
        db.exec("insert into HydroChem(server_id, id, Latitude, Longitude, ObsDate, ObsTime, Ship, "
                "ObsDep) values (2, 'it''s', 55, 15, '1985-08-01 10:00:00', '10:00:00', 'S', " +
                std::to_string(d) + ")");
    // Only server 2 and id "it's" match the three rows above (the quote is doubled in the SQL), so
    // that station counts 3 horizons.
    TStation s{2, "it's", 55.25, -7.123456, 31260.5};
    EXPECT_EQ(s.getNumberOfHorizons(db), 3);
    EXPECT_EQ(TStation({1, "it's"}).getNumberOfHorizons(db), 0);
    // Latitude and longitude are printed to 4 decimals in a padded field, so -7.123456 shows as
    // -7.1235; the .5 day fraction shows as 12:00:00.
    EXPECT_EQ(s.ToString(), "2, it's,   55.2500,   -7.1235, 1985-08-01 12:00:00");
}

// A store, and a save in progress, do not outlive a process ended by SIGTERM.
TEST(StationStore, StoreAndTemporaryFilesGoWhenASignalEndsTheProcess) {
    quorlen::test::TempDir dir;
    std::string store = dir.file("embed1.sqlite"), target = dir.file("out.fld");
    pid_t pid = ::fork();
    // The child sets up removal on signal, creates a store and an unfinished atomic save, then
    // ends itself with SIGTERM.
    if (pid == 0) {
        quorlen::removeFilesOnSignal();
        quorlen::EmbeddedStore s(store);
        quorlen::AtomicFile f(target);
        f.write("half of it");
        ::raise(SIGTERM);
        ::_exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The parent checks that the child was killed by SIGTERM and did not exit normally.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    // Both the store file and the temporary file of the save must be gone, leaving the folder
    // empty.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "left behind in " << dir.path();
}
