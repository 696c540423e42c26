/*
 * Tests parseStationQuery, which turns a multimap of request parameters into a StationQuery and
 * throws BadQuery with an exact reason text. base() supplies the required keys, and each test
 * adds, replaces or removes keys from it.
 */
#include "portal/PortalQuery.h"

#include <gtest/gtest.h>

using namespace quorlen;

namespace {

// "-.5" checks that a number without a leading digit is accepted.
QueryParams base() {
    return {{"latBegin", "54.5"},        {"latEnd", "56"},
            {"lonBegin", "-.5"},         {"lonEnd", "20"},
            {"dateBegin", "1996-06-01"}, {"dateEnd", "1998-08-31"},
            {"timeWindow", "91"}};
}

} // namespace

TEST(PortalQuery, ReadsTheKeysOfAStationRequest) {
    QueryParams p = base();
    // Flags count as set with an empty value, and the unknown key somethingNew is ignored.
    p.insert({{"verbose", ""},
              {"printTypes", ""},
              {"noRestriction", ""},
              {"readTimeout", "300"},
              {"removeDuplicates", "2,3"},
              {"database", "2"},
              {"database", "1,ann"},
              {"database", "3,bob,pass,with,commas"},
              {"database", "2,again,ignored"},
              {"somethingNew", "x"}});
    StationQuery q = parseStationQuery(p);
    EXPECT_DOUBLE_EQ(q.filter.LonBegin, -0.5);
    EXPECT_EQ(q.filter.DateEnd, (Date{1998, 8, 31}));
    EXPECT_EQ(q.filter.timeWindow, 91);
    EXPECT_TRUE(q.verbose && q.printTypes && q.noRestriction);
    EXPECT_FALSE(q.excludeCoastal);
    // "2,3" gives the time tolerance in minutes and the coordinate tolerance in arcminutes.
    EXPECT_TRUE(q.removeDuplicates);
    EXPECT_DOUBLE_EQ(q.diffTimeMinutes, 2);
    EXPECT_DOUBLE_EQ(q.diffCoordinatesMinutes, 3);
    // Each database value is id[,user[,password]], and the password takes the rest, commas
    // included. The later "2,again,ignored" is dropped, so the first entry for an id wins.
    ASSERT_EQ(q.databases.size(), 3u);
    EXPECT_EQ(q.databases[0].id, 2);
    EXPECT_EQ(q.databases[0].user, "");
    EXPECT_EQ(q.databases[1].user, "ann");
    EXPECT_EQ(q.databases[1].password, "");
    EXPECT_EQ(q.databases[2].user, "bob");
    EXPECT_EQ(q.databases[2].password, "pass,with,commas");
}

TEST(PortalQuery, MalformedRequestsGiveAReason) {
    struct Case {
        const char* key;
        const char* value; // null: the key is left out
        const char* reason;
    } cases[] = {
        {"latBegin", nullptr, "missing latBegin"},
        {"latEnd", "north", "latEnd is not a number: north"},
        {"lonEnd", "inf", "lonEnd is not a number: inf"},
        {"dateBegin", "1996-6-1", "dateBegin is not a date yyyy-mm-dd: 1996-6-1"},
        {"dateEnd", "1997-02-29", "dateEnd is not a date yyyy-mm-dd: 1997-02-29"},
        {"timeWindow", "-1", "timeWindow is not a number of days 0..366: -1"},
        {"removeDuplicates", "2", "removeDuplicates is written minutes,arcminutes: 2"},
        {"removeDuplicates", "2,-1", "removeDuplicates needs numbers of 0 or more: -1"},
        {"connectTimeout", "soon", "connectTimeout needs numbers of 0 or more: soon"},
        {"database", "one,ann,pw", "database is not a database number: one"},
    };
    // Each case removes its key and, when a value is given, puts that value in its place; the
    // reason must match exactly.
    for (const auto& c : cases) {
        QueryParams p = base();
        p.erase(c.key);
        if (c.value) p.insert({c.key, c.value});
        try {
            parseStationQuery(p);
            ADD_FAILURE() << "accepted " << c.key;
        } catch (const BadQuery& e) {
            EXPECT_STREQ(e.what(), c.reason);
        }
    }
    // A required key given twice is refused as well.
    QueryParams twice = base();
    twice.insert({"latBegin", "55"});
    EXPECT_THROW(parseStationQuery(twice), BadQuery);
}
