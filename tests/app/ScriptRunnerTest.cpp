// Script running: dispatch through the command table, skipping, failure stops.
#include "app/ScriptRunner.h"

#include "app/MainFormLogic.h"
#include "app/UnattendedMessages.h"
#include "tests/app/FakeMainView.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

// Fixture whose command table holds only three test commands, so each test sees dispatch, argument
// parsing and failure reporting without the program's own commands.
class ScriptRunnerTest : public ::testing::Test, protected test::ScriptedShell {
  protected:
    // Each entry gives the name, usage text, description, the number of arguments required before
    // the handler runs, and the handler; "rec" needs one, so a bare "rec" fails.
    ScriptRunnerTest() {
        // A command that records its arguments read in each of the typed ways.
        table.add(
            {"rec", "A [N] [R] [B] [D]", "records", 1, [this](ScriptContext&, const ScriptLine& l) {
                 std::string s = l.text(1);
                 if (l.argCount() >= 2) s += " n=" + std::to_string(l.integer(2));
                 if (l.argCount() >= 3) s += " r=" + std::to_string(l.real(3));
                 // A boolean is read from an integer, 1 true and 0 false, so "yes" fails as not a
                 // valid integer.
                 if (l.argCount() >= 4) s += l.boolean(4) ? " true" : " false";
                 if (l.argCount() >= 5) {
                     auto d = l.date(5);
                     // Month and day print without leading zeros: 2004-05-01 records 2004/5/1.
                     s += " " + std::to_string(int(d.year())) + "/" +
                          std::to_string(unsigned(d.month())) + "/" +
                          std::to_string(unsigned(d.day()));
                 }
                 // Recorded only after every argument has parsed, so a line with a bad argument
                 // adds nothing to seen.
                 seen.push_back(s);
             }});
        table.add({"where", "FILE", "records a path", 1,
                   [this](ScriptContext&, const ScriptLine& l) { seen.push_back(l.path(1)); }});
        table.add({"boom", "", "fails like a writer", 0, [](ScriptContext&, const ScriptLine&) {
                       // Any FileError a handler throws stops the run and is reported as its path,
                       // a colon and its text.
                       throw FileError("/no/such/out.fld", 0, "cannot create the file");
                   }});
    }

    ScriptResult run(const std::string& text) {
        std::string path = dir.file("s.qs");
        test::writeFile(path, text);
        ScriptContext ctx{ws, msg, progress, logic};
        // The base folder "/base" differs from the script's temporary folder, so the resolved
        // paths show which one relative paths use.
        return runScript(path, table, ctx, "/base");
    }

    test::TempDir dir;
    ScriptCommands table;
    std::vector<std::string> seen;
};

TEST_F(ScriptRunnerTest, RunsKnownCommandsAndSkipsTheRest) {
    // Upper and mixed case names, CRLF and lone CR endings, comma separators, a quoted argument
    // holding a comma and a last line without an ending all run; blank lines and the unknown
    // "remark:" line are skipped.
    auto r = run("REC a 7 2.5 1 2004-05-01\r\n"
                 "\r\n"
                 "   \n"
                 "remark: not a command, 1 2 3\n"
                 "Rec,\"b, c\",-3,1e2,0,2004-5-9\r"
                 "rec last");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"a n=7 r=2.500000 true 2004/5/1",
                                              "b, c n=-3 r=100.000000 false 2004/5/9", "last"}));
    // Skipped lines report nothing.
    EXPECT_TRUE(msg.log.empty());
}

TEST_F(ScriptRunnerTest, AByteOrderMarkBeforeTheFirstCommandIsSkipped) {
    EXPECT_TRUE(run("\xEF\xBB\xBFrec first\nrec \xEF\xBB\xBFsecond").ok);
    // Only the mark at the very start of the file is dropped; one inside a later argument stays in
    // its text.
    EXPECT_EQ(seen, (std::vector<std::string>{"first", "\xEF\xBB\xBFsecond"}));
}

TEST_F(ScriptRunnerTest, RelativePathsResolveAgainstTheBaseFolder) {
    ASSERT_TRUE(run("where out/a.fld\nwhere /abs/b.fld\nwhere \"with blank.fld\"").ok);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"/base/out/a.fld", "/abs/b.fld", "/base/with blank.fld"}));
}

TEST_F(ScriptRunnerTest, ABadLineStopsTheScriptNamingTheLine) {
    struct Case {
        std::string script;
        int line;
        std::string says;
    } cases[] = {
        {"rec a\nrec\nrec b", 2, "\"rec\" needs 1 arguments"},
        {"rec a\n\nrec a x\nrec b", 3, "'x' is not a valid integer value"},
        {"rec a 1 2;5\nrec b", 1, "'2;5' is not a valid floating point value"},
        {"rec a 1 2 yes", 1, "'yes' is not a valid integer value"},
        {"rec a 1 2 1 2004-02-30", 1, "'2004-02-30' is not a valid date"},
        {"rec a 1 2 1 04-02-03", 1, "'04-02-03' is not a valid date"},
        {"rec a\nboom\nrec b", 2, "/no/such/out.fld: cannot create the file"},
    };
    for (const auto& c : cases) {
        seen.clear();
        msg.log.clear();
        auto r = run(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        // Line numbers count from 1 and include blank lines, as the case failing after an empty
        // second line shows.
        EXPECT_EQ(r.failedLine, c.line) << c.script;
        ASSERT_EQ(msg.log.size(), 1u) << c.script;
        EXPECT_EQ(msg.log[0].kind, "error");
        const std::string& text = msg.log[0].text;
        EXPECT_NE(text.find("s.qs, line " + std::to_string(c.line) + ":"), std::string::npos)
            << text;
        EXPECT_NE(text.find(c.says), std::string::npos) << text;
        // Nothing after the failing line ran.
        EXPECT_EQ(int(seen.size()), c.line == 1 ? 0 : 1) << c.script;
    }
}

TEST_F(ScriptRunnerTest, AMissingScriptIsReported) {
    ScriptContext ctx{ws, msg, progress, logic};
    // No script is written to this path, so runScript meets a file that does not exist.
    auto r = runScript(dir.file("none.qs"), table, ctx, "/base");
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_EQ(msg.log[0].kind, "error");
}

TEST_F(ScriptRunnerTest, LaterRegistrationsReplaceAndExtendTheTable) {
    // Adding a name already in the table replaces its entry rather than adding a second one.
    table.add({"rec", "", "replaced", 0,
               [this](ScriptContext&, const ScriptLine&) { seen.push_back("new"); }});
    table.add({"extra", "", "added", 0,
               [this](ScriptContext&, const ScriptLine&) { seen.push_back("extra"); }});
    ASSERT_TRUE(run("rec\nextra").ok);
    EXPECT_EQ(seen, (std::vector<std::string>{"new", "extra"}));
    std::string usage = table.usage();
    // Usage lists each command as its name indented by two blanks, then its description on the
    // next line indented by six.
    EXPECT_NE(usage.find("  extra\n      added\n"), std::string::npos) << usage;
}

TEST(UnattendedMessages, WritesOneLinePerMessageAndAnswersForTheRun) {
    std::FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    // Messages go to the given stream as one "kind: text" line each; confirm answers with the
    // default it is handed and writes that answer after an arrow.
    UnattendedMessages m(f);
    m.warning("Region is not defined! Use File Change Area item");
    m.error("bad");
    m.information("done");
    EXPECT_EQ(m.confirm("Fill?", Answer::No), Answer::No);
    EXPECT_EQ(m.confirm("Go on?", Answer::Yes), Answer::Yes);
    std::rewind(f);
    std::string out(1000, '\0');
    // The buffer is cut down to the bytes fread actually read.
    out.resize(std::fread(out.data(), 1, out.size(), f));
    std::fclose(f);
    EXPECT_EQ(out, "warning: Region is not defined! Use File Change Area item\n"
                   "error: bad\n"
                   "information: done\n"
                   "confirm: Fill? -> No\n"
                   "confirm: Go on? -> Yes\n");
}

} // namespace
} // namespace quorlen
