/*
 * Tests the text splitters: the lenient one, where commas and whitespace both separate fields and
 * quoted fields may hold commas and doubled quotes; the strict one, which splits only at one given
 * delimiter and keeps blanks and spaces; and line splitting at any line end.
 */
#include "stations/TextSplit.h"

#include <gtest/gtest.h>

using namespace quorlen;
using V = std::vector<std::string>;

TEST(TextSplit, LenientSplitting) {
    struct Case {
        const char* line;
        V want;
    } cases[] = {
        {"a,,b", {"a", "", "b"}},
        {"a, b", {"a", "b"}},
        {"a b", {"a", "b"}},
        {"  \t a  ,  b  ", {"a", "b"}},
        {"a,b,", {"a", "b", ""}},
        {",", {"", ""}},
        {"", {}},
        {"   ", {}},
        {"1,\"Ship, the \"\"Old\"\" one\",3", {"1", "Ship, the \"Old\" one", "3"}},
        {"\"open quote, to the end", {"open quote, to the end"}},
        {"\"\",x", {"", "x"}},
        {"\"a\"b,c", {"a", "b", "c"}},
    };
    // Blank and whitespace-only lines give no fields, a trailing comma gives an empty last field,
    // an unclosed quote runs to the end, and text right after a closing quote starts a new field.
    for (const auto& c : cases)
        EXPECT_EQ(splitLenient(c.line), c.want) << c.line;
    // A NUL byte inside the line is passed over, not looped on.
    EXPECT_EQ(splitLenient(std::string("a\0b,c", 5)), (V{"a", "b", "c"}));
}

TEST(TextSplit, StrictSplittingKeepsBlanks) {
    struct Case {
        const char* line;
        char delim;
        V want;
    } cases[] = {
        {"1,\"FF0000\",\"true\",\"My base\",\"\",\"p w\"",
         ',',
         {"1", "FF0000", "true", "My base", "", "p w"}},
        {" a , b ", ',', {" a ", " b "}},
        {"a,,b,", ',', {"a", "", "b", ""}},
        {"x\t\ty", '\t', {"x", "", "y"}},
        {"\"q\"r,s", ',', {"q", "r", "s"}},
        {"", ',', {}},
    };
    // Unlike the lenient splitter, spaces around a field are kept and only the given delimiter
    // separates.
    for (const auto& c : cases)
        EXPECT_EQ(splitStrict(c.line, c.delim), c.want) << c.line;
}

TEST(TextSplit, LinesAtAnyLineEnd) {
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (V{"a", "b", "c", "d"}));
    // A final line end adds no empty line, but an empty line between two line ends is kept.
    EXPECT_EQ(splitLines("a\r\n\r\nb\r\n"), (V{"a", "", "b"}));
    EXPECT_EQ(splitLines(""), V{});
}
