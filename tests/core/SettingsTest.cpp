/*
 * Tests Settings, a key=value store kept in an ini file. load derives the ini and servers file
 * names from a base path by appending extensions, and writes the defaults when no ini exists yet;
 * loadFile reads a given file instead. Lookups ignore letter case and take the first matching
 * line, setValue edits lines in place, and save writes every line back ending in CR LF. A failed
 * write raises FileError, while the values in memory stay as they were set.
 */
#include "core/Settings.h"

#include "core/FileError.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorlen;

TEST(Settings, FirstStartWritesTheDefaultsBesideTheExecutable) {
    test::TempDir dir;
    Settings s;
    s.load(dir.file("quorlen"));
    EXPECT_EQ(s.IniFileName(), dir.file("quorlen.ini"));
    EXPECT_EQ(s.ServersFileName(), dir.file("quorlen.servers"));
    EXPECT_EQ(test::readFile(dir.file("quorlen.ini")),
              "DefaultRegionFileName=bs9260.rgn\r\nminDel=0.9\r\nRequestDateBegin=1985-05-01\r\n"
              "RequestDateEnd=2004-09-30\r\nInterpolationDistance=500000.0\r\n"
              "ExtrapolationDistance=50000.0\r\nVertExtrapolationDistance=30.0\r\n"
              "VertInterpolationDistance=50.0\r\nAveragingCellSize=10000.0\r\n"
              "dataPortal=http://127.0.0.1:8590\r\nuseProxy=false\r\nproxyAddress=\r\n"
              "proxyPort=81\r\nsetTimeout=false\r\nconnectTimeout=30\r\nreadTimeout=300\r\n"
              "checkRemoveDuplicates=true\r\ndiffCoordinates=1\r\ndiffTime=1\r\n");
    // An empty default is written as a bare "proxyAddress=" line and reads back as an empty
    // string.
    EXPECT_EQ(s.value("proxyAddress"), "");
    EXPECT_TRUE(s.boolValue("checkRemoveDuplicates"));
}

TEST(Settings, LookupAndChangesKeepOtherLines) {
    test::TempDir dir;
    std::string ini = dir.file("q.ini");
    // Lines here end in LF, CR LF and a lone CR; the saved file shows all three read as separate
    // lines.
    test::writeFile(ini, "; a comment\nMINDEL=0.5\r\nuseProxy=True\rproxyAddress=proxy.example\n"
                         "minDel=0.7\nnoEquals\n");
    Settings s;
    s.loadFile(ini, dir.file("q.servers"));
    EXPECT_EQ(s.value("minDel"), "0.5");   // first match, any letter case
    EXPECT_FALSE(s.boolValue("useProxy")); // only "true" in lower case
    EXPECT_EQ(s.value("missing"), "");

    s.setValue("DefaultRegionFileName", "/data/baltic.rgn"); // appended
    s.setValue("proxyAddress", "");                          // removed
    s.setValue("mindel", "0.25");                            // replaced, name kept
    s.save();
    // Only the first minDel line changes; the later duplicate and the line without '=' are kept
    // verbatim and in order.
    EXPECT_EQ(test::readFile(ini), "; a comment\r\nMINDEL=0.25\r\nuseProxy=True\r\nminDel=0.7\r\n"
                                   "noEquals\r\nDefaultRegionFileName=/data/baltic.rgn\r\n");
    Settings again;
    again.loadFile(ini, dir.file("q.servers"));
    EXPECT_EQ(again.value("proxyAddress"), "");
    // Reloading the saved file yields the same lines, so save and loadFile round-trip.
    EXPECT_EQ(again.lines(), s.lines());
}

TEST(Settings, AnUnwritableFileFailsTheSaveAndKeepsTheValues) {
    test::TempDir dir;
    std::string blocker = dir.file("not-a-folder");
    test::writeFile(blocker, "x");
    Settings s;
    // The folder cannot exist, so the defaults cannot be written: they stay in memory.
    EXPECT_THROW(s.load(blocker + "/quorlen"), FileError);
    EXPECT_EQ(s.value("minDel"), "0.9");
    s.setValue("minDel", "0.3");
    try {
        s.save();
        ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
        // The error carries the derived ini path rather than the base path or the folder.
        EXPECT_EQ(e.path(), blocker + "/quorlen.ini");
    }
    EXPECT_EQ(s.value("minDel"), "0.3");
}
