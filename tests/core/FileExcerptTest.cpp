#include "core/FileExcerpt.h"

#include <gtest/gtest.h>

using namespace quorlen;

TEST(FileExcerpt, QuotesShortReadableText) {
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"12.5x", "\"12.5x\""},
        {"", "\"\""},
        {"S\xC3\xBC\x64see", "\"S\xC3\xBC\x64see\""},                  // UTF-8 letters stay
        {std::string("\x89PNG\x1a\x00\x7f", 7), "\"?PNG???\""},        // bytes and controls
        {"\xC3", "\"?\""},                                             // a cut sequence
        {"\xE0\x80\x80", "\"???\""},                                   // overlong
        {std::string(30, 'a'), "\"" + std::string(24, 'a') + "...\""}, // long text is cut
        {std::string(24, 'b'), "\"" + std::string(24, 'b') + "\""},    // up to the limit whole
    };
    for (const Case& c : cases)
        EXPECT_EQ(quotedExcerpt(c.in), c.out) << c.in;
}
