#include "app/AccessKeys.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

TEST(AccessKeys, KeyOfCaption) {
    EXPECT_EQ(accessKeyOf("&Request"), 'r');
    EXPECT_EQ(accessKeyOf("Save as &Default"), 'd');
    EXPECT_EQ(accessKeyOf("Salt && pepper"), 0);
    EXPECT_EQ(accessKeyOf("A && &B"), 'b');
    EXPECT_EQ(accessKeyOf("Request"), 0);
    EXPECT_EQ(accessKeyOf("ends &"), 0);
}

TEST(AccessKeys, EachButtonOfAWindowGetsItsOwnKey) {
    // The station window's buttons under the main window's menu bar (File, Layers, Fields,
    // Options, Window, Databases, Help).
    const auto out = withAccessKeys({"Get", "Put", "Read", "Save", "Save as default",
                                     "Include coastal stations", "Accounts", "Request", "&Cancel"},
                                    "flifowdh");
    const std::vector<std::string> want = {
        "&Get",      "&Put",     "&Read",  "&Save", "Save &as default", "I&nclude coastal stations",
        "Acco&unts", "R&equest", "&Cancel"};
    EXPECT_EQ(out, want);
    std::string keys;
    for (const std::string& c : out) {
        const char k = accessKeyOf(c);
        ASSERT_NE(k, 0) << c;
        EXPECT_EQ(keys.find(k), std::string::npos) << c;
        keys += k;
    }
}

TEST(AccessKeys, CaptionsLeftAloneWhenNothingIsFree) {
    // An existing key is kept even when another caption comes first with the same letter;
    // a caption of taken letters only, an empty one and one with a plain ampersand stay.
    EXPECT_EQ(withAccessKeys({"OK", "&Open", "", "Salt && pepper", "ab"}, "ab"),
              (std::vector<std::string>{"O&K", "&Open", "", "Salt && pepper", "ab"}));
    // Letters other than ASCII are never keys.
    EXPECT_EQ(withAccessKeys({"\xc3\xa9t\xc3\xa9"}, ""),
              std::vector<std::string>{"\xc3\xa9&t\xc3\xa9"});
}

} // namespace
} // namespace quorlen
