/*
 * Checks the text exchanged with the data portal. It covers how request fields become URL
 * parameters and how passwords in a URL are masked. It also covers how database-list lines and
 * bodies are parsed and decoded, and how an answer's leading log is split from its data at the
 * first end marker. Every test calls free functions on literal input, so no network or store is
 * involved.
 */
#include "stations/PortalAnswer.h"
#include "stations/PortalRequest.h"

#include <gtest/gtest.h>

using namespace quorlen;

TEST(PortalRequest, CoordinatesHaveFourDecimalsAndNoLeadingZero) {
    struct Case {
        double v;
        const char* want;
    } cases[] = {{0.25, ".2500"},        {0.5, ".5000"},  {-0.25, "-.2500"},   {-12.5, "-12.5000"},
                 {54.123456, "54.1235"}, {10, "10.0000"}, {-0.00001, ".0000"}, {0.99996, "1.0000"}};
    // Rounding comes before the sign is chosen: -0.00001 rounds to zero and prints as .0000 with
    // no minus sign, and 0.99996 carries into 1.0000. Only a lone 0 before the point is dropped,
    // so -0.25 gives -.2500 while 10 and -12.5 keep their digits.
    for (const auto& c : cases)
        EXPECT_EQ(formatRequestCoordinate(c.v), c.want) << c.v;
}

TEST(PortalRequest, StationRequestUrl) {
    StationRequest r;
    r.LatBegin = 54.25;
    r.LatEnd = 56;
    r.LonBegin = -0.5;
    r.LonEnd = 20.125;
    r.DateBegin = {1996, 6, 1};
    r.DateEnd = {1998, 8, 31};
    r.timeWindow = 91;
    // With these defaults the URL ends in verbose, printTypes and noRestriction. Coordinates use
    // the four-decimal form checked above, and dates are zero-padded year-month-day.
    const std::string head = "http://h:1/p/getStations?latBegin=54.2500&latEnd=56.0000"
                             "&lonBegin=-.5000&lonEnd=20.1250&dateBegin=1996-06-01"
                             "&dateEnd=1998-08-31&timeWindow=91&verbose&printTypes&noRestriction";
    EXPECT_EQ(stationRequestUrl("http://h:1/p", r), head);

    r.includeCoastalStations = false;
    r.setTimeout = true;
    r.connectTimeout = "30";
    r.readTimeout = "0";
    r.removeDuplicates = true;
    r.diffTime = "2";
    r.diffCoordinates = "3";
    r.databases = {{1, "", "ignored"}, {2, "ann", ""}, {3, "bob", "s3cret"}, {4, "c d", "a&b+c%"}};
    // Each option adds its own parameter. Coastal stations left out give excludeCoastal, and a
    // read timeout of "0" is left out while connectTimeout is sent. Duplicate removal sends time
    // then coordinates. Each database sends id, then username, then password: a password goes only
    // with a username, and both are percent-encoded.
    EXPECT_EQ(stationRequestUrl("http://h:1/p", r),
              head + "&excludeCoastal&connectTimeout=30&removeDuplicates=2,3&database=1"
                     "&database=2,ann&database=3,bob,s3cret&database=4,c%20d,a%26b%2Bc%25");

    r.readTimeout = "";
    // With setTimeout on, an empty timeout is refused instead of being sent.
    EXPECT_THROW(stationRequestUrl("http://h:1/p", r), std::invalid_argument);
    EXPECT_EQ(databaseListUrl("http://h:1/p"), "http://h:1/p/getStations?listOfDatabases");
}

TEST(PortalRequest, PasswordsAreMasked) {
    // Everything after the second comma of a database value is masked up to the next &, so a
    // password that holds a comma is hidden whole. Entries without a password stay as they are.
    EXPECT_EQ(maskPasswords("http://h/getStations?latBegin=1&database=1&database=2,ann"
                            "&database=3,bob,s3,cret&verbose"),
              "http://h/getStations?latBegin=1&database=1&database=2,ann"
              "&database=3,bob,*****&verbose");
    // A password in the URL's user part is masked as well as those in database values.
    EXPECT_EQ(maskPasswords("http://u:pw@h:8/x?database=3,bob,pw"),
              "http://u:*****@h:8/x?database=3,bob,*****");
    // Only a parameter named exactly database is matched; one that merely ends in it is left
    // alone.
    EXPECT_EQ(maskPasswords("http://h/x?mydatabase=1,a,b"), "http://h/x?mydatabase=1,a,b");
}

TEST(PortalAnswer, DatabaseListLines) {
    // Fields are trimmed and the quotes are taken off the name; fields past the fourth are
    // ignored.
    auto d = parseDatabaseLine("7, #FFA500, true, \"Baltic monitoring\", more");
    EXPECT_EQ(d.id, 7);
    EXPECT_EQ(d.color, "#FFA500");
    EXPECT_TRUE(d.checked);
    EXPECT_EQ(d.name, "Baltic monitoring");
    // Only lowercase true checks an entry. An id that is not a number or is too large, and a line
    // with fewer than four fields, each throw runtime_error.
    EXPECT_FALSE(parseDatabaseLine("8,navy,True,x").checked);
    EXPECT_THROW(parseDatabaseLine("x,navy,true,name"), std::runtime_error);
    EXPECT_THROW(parseDatabaseLine("1,navy,true"), std::runtime_error);
    EXPECT_THROW(parseDatabaseLine("99999999,navy,true,x"), std::runtime_error);

    // Each body comes out as UTF-8. A leading byte-order mark is dropped, and bodies marked as
    // two-byte text of either byte order are converted. Text already in UTF-8 passes unchanged,
    // and other bytes are read as an 8-bit code page.
    EXPECT_EQ(decodeDatabaseListBody("\xEF\xBB\xBF"
                                     "1,a"),
              "1,a");
    EXPECT_EQ(decodeDatabaseListBody(std::string("\xFF\xFE"
                                                 "1\0,\0\xE9\0",
                                                 8)),
              "1,\xC3\xA9");
    EXPECT_EQ(decodeDatabaseListBody(std::string("\xFE\xFF\0"
                                                 "1\0,\x20\xAC",
                                                 8)),
              "1,\xE2\x82\xAC");
    EXPECT_EQ(decodeDatabaseListBody("K\xC3\xB8"
                                     "ge"),
              "K\xC3\xB8"
              "ge");                                                               // UTF-8 stays
    EXPECT_EQ(decodeDatabaseListBody("K\xF8ge \x80"), "K\xC3\xB8ge \xE2\x82\xAC"); // 8-bit
}

TEST(PortalAnswer, LogPartIsTakenUpToTheFirstMarker) {
    std::vector<std::string> lines = {"log 1", "log 2", "*** The end ***", "names",
                                      "types", "row",   "*** The end ***"};
    std::vector<std::string> log = {"earlier"};
    // Lines before the first marker are appended after what the log already held. Those lines and
    // the marker are then removed from the answer, so the closing marker sits at index 3.
    EXPECT_TRUE(takeAnswerLog(lines, log));
    EXPECT_EQ(log, (std::vector<std::string>{"earlier", "log 1", "log 2"}));
    EXPECT_EQ(lines, (std::vector<std::string>{"names", "types", "row", "*** The end ***"}));
    EXPECT_EQ(findEndMarker(lines), 3);

    std::vector<std::string> none = {"names", "types"};
    // With no marker nothing moves and false is returned; findEndMarker reports -1 for such lines.
    EXPECT_FALSE(takeAnswerLog(none, log));
    EXPECT_EQ(none.size(), 2u);
    EXPECT_EQ(log.size(), 3u);
    EXPECT_EQ(findEndMarker(none), -1);
}
