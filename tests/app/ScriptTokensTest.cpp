// Script line tokenising: separators, quotes, empty tokens.
#include "app/ScriptTokens.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

// One line and the tokens it must give, in order; an empty list for a line with no tokens.
struct Case {
    const char* line;
    std::vector<std::string> tokens;
};

TEST(ScriptTokens, SplitsLikeTheScriptLanguageSays) {
    const Case cases[] = {
        {"", {}},
        {"   \t  ", {}},
        {"save out.fld T S", {"save", "out.fld", "T", "S"}},
        {"save,out.fld,T,S", {"save", "out.fld", "T", "S"}},
        {"  save ,  out.fld\t,T   S  ", {"save", "out.fld", "T", "S"}},
        {"draw,1,,20", {"draw", "1", "", "20"}},
        {"build,,", {"build", "", ""}},
        {",a", {"", "a"}},
        {"a,", {"a", ""}},
        {"a, ,b", {"a", "", "b"}},
        {"a, ", {"a"}},
        {R"(message "Hello, dear world")", {"message", "Hello, dear world"}},
        {R"(message "say ""hi"", then go")", {"message", R"(say "hi", then go)"}},
        {R"(save "my file.fld","T, first" "")", {"save", "my file.fld", "T, first", ""}},
        {R"(message "unterminated, rest)", {"message", "unterminated, rest"}},
        {R"("ab"cd)", {"ab", "cd"}},
        {"a\x01\x1f"
         "b",
         {"a", "b"}},
        {"DRAW 1", {"DRAW", "1"}},
    };
    // Commas make an empty token where nothing stands between them, while blanks and control
    // characters only separate. A quoted token keeps its commas and blanks, and a doubled quote
    // inside it gives one quote. An unterminated quote runs to the end of the line.
    for (const auto& c : cases)
        EXPECT_EQ(tokeniseScriptLine(c.line), c.tokens) << c.line;
}

} // namespace
} // namespace quorlen
