// The manual pages are written by hand beside the README: they must name every script
// command the program knows, as the README does, and every option of the portal.
#include "app/ScriptCommands.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// Checks that the hand-written manual pages stay in step with the program and the README. Files
// are read relative to the parent folder of QUORLEN_DATA. section cuts a README or man page from
// one heading to the next heading of the same kind, and matches collects capture group 1 of every
// regex hit in that text. The script-command test compares the names from programScriptCommands
// with both the README table rows and the .TP entries of the man page. The option test requires
// every --option in a README section to appear in the matching page.
std::string sourceFile(const std::string& name) {
    return test::readFile((fs::path(QUORLEN_DATA).parent_path() / name).string());
}

// Only capture group 1 is kept, so each pattern needs a first group around the wanted text;
// repeated hits collapse in the set.
std::set<std::string> matches(const std::string& text, const std::string& pattern) {
    std::set<std::string> found;
    const std::regex re(pattern);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
         ++it)
        found.insert((*it)[1].str());
    return found;
}

// The text from `from` up to the next line starting with `to`.
std::string section(const std::string& text, const std::string& from, const std::string& to) {
    const auto begin = text.find(from);
    EXPECT_NE(begin, std::string::npos) << from;
    // EXPECT_NE does not stop the test, so an empty section is returned and the set comparison
    // that follows fails too.
    if (begin == std::string::npos) return {};
    // Prefixing a newline matches `to` only at a line start, and searching past `from` stops a
    // `to` such as "## " from matching the heading "## Script language" itself; with no later
    // heading the rest of the text is returned.
    const auto end = text.find("\n" + to, begin + from.size());
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST(ManualPages, ListTheScriptCommandsOfTheProgramAndTheReadme) {
    std::set<std::string> program;
    const ScriptCommands table = programScriptCommands();
    for (const auto& c : table.all())
        program.insert(c.name);
    const std::string readme = sourceFile("README.md");
    const std::string page = sourceFile("man/quorlen.1.in");
    EXPECT_EQ(matches(section(readme, "## Script language", "## "), R"(\n\| `([a-z]+)` \|)"),
              program);
    EXPECT_EQ(matches(section(page, ".SH SCRIPT COMMANDS", ".SH "), R"(\.TP\n\\fB([a-z]+)\\fR)"),
              program);
}

TEST(ManualPages, NameEveryOptionOfTheCommandLines) {
    const std::string readme = sourceFile("README.md");
    struct Case {
        std::string page, readmeSection;
    } cases[] = {{"man/quorlen.1.in", "## Command line"},
                 {"man/quorlen-portal.1.in", "## The data portal"}};
    for (const auto& c : cases) {
        const std::string page = sourceFile(c.page);
        const auto options =
            matches(section(readme, c.readmeSection, "## "), R"((--[a-z][a-z-]*))");
        EXPECT_FALSE(options.empty()) << c.readmeSection;
        // A roff page writes '-' as '\-', so an option such as --a-b is searched for as \-\-a\-b.
        for (const auto& o : options)
            EXPECT_NE(page.find(std::regex_replace(o, std::regex("-"), "\\-")), std::string::npos)
                << c.page << " lacks " << o;
    }
}

} // namespace
} // namespace quorlen
