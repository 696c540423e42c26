/*
 * Checks the boundary file of six text lines. The writer puts each text on its own CRLF-ended
 * line. The reader trims blanks and returns the texts, and throws a FileError naming the line when
 * one of the lines it needs is missing or not a number. Corner lines are also read as degrees and
 * minutes, so minutes of 60 or more fail, while a negative "-2059" reads.
 */
#include "core/BoundaryFile.h"

#include "core/FileError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorlen;

TEST(BoundaryFile, SixTextsRoundTripWithCrLfAndBlanksTrimmed) {
    test::TempDir dir;
    const std::string f = dir.file("area.bnd");
    writeBoundaryFile(f, {"1030", "2015", "5405", "6000", "99", "-99"});
    EXPECT_EQ(test::readFile(f), "1030\r\n2015\r\n5405\r\n6000\r\n99\r\n-99\r\n");
    // Mixed LF, CR and CRLF endings, blanks around a text and a last line without an ending are
    // all read.
    test::writeFile(f, " 1030 \n2015\r5405\r\n6000\n-1.5\n 12.25");
    const BoundaryTexts t = readBoundaryFile(f);
    EXPECT_EQ(t, (BoundaryTexts{"1030", "2015", "5405", "6000", "-1.5", "12.25"}));
}

TEST(BoundaryFile, MissingOrNonNumericNeededLinesNameTheLine) {
    test::TempDir dir;
    const std::string f = dir.file("area.bnd");
    struct Case {
        const char* content;
        // How many leading lines must be present and numeric; lines past this count are not
        // checked.
        int needed;
        const char* line; // expected in the message; empty: reads
    } cases[] = {
        {"1030\n2015\n5405\n", 4, "line 4: the line is missing"},
        {"1030\n2015\n54x5\n6000\n", 4, "line 3"},
        {"1030\n2015\n5405\n6000\n", 4, ""}, // the station map needs only four
        {"1030\n2015\n5405\n6000\n", 6, "line 5"},
        {"1030\n2015\n5405\n6000\n99\nmax\n", 6, "line 6"},
        // The corners are degrees and minutes: minutes of 60 or more are no angle.
        {"1099\n2015\n5405\n6000\n", 4, "line 1: \"1099\" is not an angle"},
        {"1030\n2015\n5405\n6060\n99\n-99\n", 6, "line 4: \"6060\" is not an angle"},
        {"1030\n-2059\n5405\n6000\n", 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        test::writeFile(f, c.content);
        if (!*c.line) {
            EXPECT_EQ(readBoundaryFile(f, c.needed)[3], "6000");
            continue;
        }
        try {
            readBoundaryFile(f, c.needed);
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find(c.line), std::string::npos) << e.what();
        }
    }
}
