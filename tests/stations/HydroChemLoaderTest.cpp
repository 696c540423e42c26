#include "stations/HydroChemLoader.h"

#include "core/FileError.h"
#include "stations/StationStore.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <gtest/gtest.h>

using namespace quorlen;
using namespace quorlen::test;

namespace {

// Returns the first column of the first row as an integer, used here for row and index counts.
long count(SQLite::Database& db, const std::string& sql) {
    return long(db.execAndGet(sql).getInt64());
}

} // namespace

TEST(HydroChemLoader, LoadsRowsAndMakesTheIndexes) {
    TempDir dir;
    EmbeddedStore store(dir.file("s.sqlite"));
    auto& db = store.embedConnection();
    std::vector<std::string> lines = {
        namesLine(),
        typesLine(),
        rowLine(1, "A 1", 55.5, 15.25, "1985-08-01 10:00:00", 0, 17.25,
                "\"Baltic, the \"\"Old\"\" one\""),
        // an empty value field is an absent value; a flag-0 number stays as it is
        "2, B ,-0.5,1.5E-3,\"1985-08-02\",\"\",S,5.5,,0,7,0,1,1,2,1,3,1,4,1,5,1,6,1,7,1,8,1,9,1,"
        "10,8,11,9,extra",
    };
    // With four lines iEnd is 3, so the rows at indexes 2 and 3 are loaded.
    consumeHTTPdata(db, lines, long(lines.size()) - 1);
    EXPECT_EQ(count(db, "select count(*) from HydroChem"), 2);
    // The quoted field keeps its inner comma, and each doubled quote becomes one quote.
    EXPECT_EQ(db.execAndGet("select Ship from HydroChem where id='A 1'").getString(),
              "Baltic, the \"Old\" one");
    EXPECT_DOUBLE_EQ(db.execAndGet("select TEMP from HydroChem where id='A 1'").getDouble(), 17.25);
    // The padded " B " is found as B, so spaces around a value are dropped; this row has fields
    // past the 32nd and still loads.
    SQLite::Statement q(db, "select * from HydroChem where id='B'");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 2);
    EXPECT_DOUBLE_EQ(q.getColumn(2).getDouble(), -0.5);
    EXPECT_DOUBLE_EQ(q.getColumn(3).getDouble(), 0.0015);
    EXPECT_EQ(q.getColumn(4).getString(), "1985-08-02");
    // The quoted empty field 6 is stored as an empty string, while the unquoted empty field 9 is
    // NULL.
    EXPECT_EQ(q.getColumn(5).getString(), "");
    EXPECT_TRUE(q.getColumn(8).isNull());
    EXPECT_DOUBLE_EQ(q.getColumn(10).getDouble(), 7.0);
    EXPECT_EQ(q.getColumn(11).getInt(), 0);
    EXPECT_EQ(q.getColumn(31).getInt(), 8);
    EXPECT_EQ(count(db, "select count(*) from sqlite_master where type='index'"), 5);

    // Nothing is deleted first: a second load adds; iEnd below 2 adds nothing.
    consumeHTTPdata(db, lines, 2);
    consumeHTTPdata(db, lines, 1);
    // Two rows, plus one from iEnd 2 (index 2 only), plus none from iEnd 1, make three.
    EXPECT_EQ(count(db, "select count(*) from HydroChem"), 3);
}

TEST(HydroChemLoader, BadLineStopsTheLoadKeepingTheRowsBefore) {
    const std::string good = rowLine(1, "A", 55, 15, "1985-08-01 10:00:00", 0);
    struct Case {
        std::string bad;
        const char* says;
    } cases[] = {
        {"1,A,55,15,\"1985-08-01\",x,S,0,1,1", "has 10 fields where 32 are needed"},
        {rowLine(1, "A", 55, 15, "1985-08-01 10:00:00", 0).replace(0, 1, "one"),
         "field 1 (server_id) \"one\" is not an integer"},
        {"1,A,5,5.5.5,d,t,s,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1",
         "field 4 (Longitude) \"5.5.5\" is not a number"},
        {good.substr(0, good.size() - 1) + "1.5", "field 32 (qCHL) \"1.5\" is not an integer"},
        {"1,A,,15,d,t,s,0,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1",
         "field 3 (Latitude) \"\" is not a number"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        EmbeddedStore store(dir.file("s.sqlite"));
        auto& db = store.embedConnection();
        std::vector<std::string> lines = {namesLine(), typesLine(), good, good, c.bad, good};
        try {
            consumeHTTPdata(db, lines, 5, "answer.txt");
            ADD_FAILURE() << "no error for " << c.bad;
        } catch (const FileError& e) {
            EXPECT_EQ(e.line(), 5) << c.bad;
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // The message opens with the file name passed as the fourth argument and then the line
            // number.
            EXPECT_EQ(std::string(e.what()).rfind("answer.txt, line 5: ", 0), 0u) << e.what();
        }
        EXPECT_EQ(count(db, "select count(*) from HydroChem"), 2) << c.bad;
        EXPECT_EQ(count(db, "select count(*) from sqlite_master where type='index'"), 0);
    }
}

TEST(HydroChemLoader, NamesAndTypesLinesMustExist) {
    TempDir dir;
    EmbeddedStore store(dir.file("s.sqlite"));
    // A names line alone with iEnd 0 is refused, and no index is made.
    EXPECT_THROW(consumeHTTPdata(store.embedConnection(), {namesLine()}, 0), FileError);
    EXPECT_EQ(
        count(store.embedConnection(), "select count(*) from sqlite_master where type='index'"), 0);
}
