// Command-line interpretation: file arguments by extension, "-b" scripts, help.
#include "app/CommandLine.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

using K = CommandLine::Kind;

TEST(CommandLine, ChoosesWhatToDoFromTheArguments) {
    test::TempDir dir;
    // The extensions differ in case; the expectations below show they are matched without regard
    // to it ("a.FLD", "e.NC", "c.Rgn").
    for (const char* f : {"a.FLD", "b.ufld", "c.Rgn", "d.txt", "run.qs", "e.NC"})
        test::writeFile(dir.file(f), "x");
    const std::string base = dir.path().string();
    // Both "-b" and "-B" start a script and set batch mode. A missing or unreadable script, or an
    // unknown switch, gives Terminate while keeping batch mode. Extra arguments after the script
    // are ignored.
    struct Case {
        std::vector<std::string> args;
        K kind;
        std::string file; // expected path, relative to the folder
        bool batch;
    } cases[] = {
        {{}, K::None, "", false},
        {{"a.FLD"}, K::OpenField, "a.FLD", false},
        {{"b.ufld"}, K::OpenField, "b.ufld", false},
        {{"e.NC"}, K::OpenField, "e.NC", false},
        {{"c.Rgn"}, K::OpenRegion, "c.Rgn", false},
        {{"d.txt"}, K::Ignored, "d.txt", false},
        {{"missing.fld"}, K::Ignored, "", false},
        {{"--help"}, K::Help, "", false},
        {{"--version"}, K::Version, "", false},
        {{"-b", "run.qs"}, K::RunScript, "run.qs", true},
        {{"-B", "run.qs"}, K::RunScript, "run.qs", true},
        {{"-b", dir.file("run.qs")}, K::RunScript, "run.qs", true},
        {{"-b", "missing.qs"}, K::Terminate, "", true},
        {{"-b", "."}, K::Terminate, "", true},
        {{"-x", "run.qs"}, K::Terminate, "", true},
        {{"-b", "run.qs", "extra"}, K::RunScript, "run.qs", true},
    };
    // Failures are labelled with the first argument only, which is enough to tell the cases apart.
    for (const auto& c : cases) {
        std::string label = c.args.empty() ? "(none)" : c.args[0];
        CommandLine cl = parseCommandLine(c.args, base);
        EXPECT_EQ(cl.kind, c.kind) << label;
        EXPECT_EQ(cl.BatchMode, c.batch) << label;
        // An empty expected path leaves the path unchecked, e.g. for Help, Version and Terminate.
        if (!c.file.empty()) {
            EXPECT_EQ(cl.path, dir.file(c.file)) << label;
        }
    }
}

} // namespace
} // namespace quorlen
