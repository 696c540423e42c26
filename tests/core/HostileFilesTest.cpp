// Files that would make a reader run for ever or a save lose what it wrote: devices and
// pipes, lines without end, small formats grown huge, a minDel below the thinnest layer, and
// names longer than a reader keeps.
#include "core/AtomicFile.h"
#include "core/BoundaryFile.h"
#include "core/FieldFile.h"
#include "core/FileError.h"
#include "core/GridHeader.h"
#include "core/InUseLock.h"
#include "core/InputFile.h"
#include "core/Palette.h"
#include "core/RegionFile.h"
#include "core/SectionFiles.h"
#include "core/Settings.h"
#include "core/TextScanner.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace quorlen;
namespace fs = std::filesystem;

namespace {

struct Instance {
    Workspace ws;
    test::ScriptedMessages msg;
    NoProgress progress;
    test::TempDir dir;
};

bool mentions(const test::ScriptedMessages& m, const std::string& kind, const std::string& part) {
    for (const auto& r : m.log)
        if (r.kind == kind && r.text.find(part) != std::string::npos) return true;
    return false;
}

std::string regionWithMinDel(const std::string& minDel) {
    return "3 2 4 1852 5512 1430\n10 20 50\n0 5 9\n3 7 12\n" + minDel + "\n";
}

} // namespace

TEST(HostileFiles, WhatIsNotARegularFileIsRefused) {
    Instance s;
    std::string fifo = s.dir.file("pipe.rgn");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", s.dir.file("zero.fld"));
    fs::create_symlink("/dev/zero", s.dir.file("zero.ufld"));
    fs::create_directory(s.dir.file("folder.rgn"));
    for (const std::string& region : {std::string("/dev/zero"), fifo, s.dir.file("folder.rgn")}) {
        try {
            loadRegion(s.ws, region, s.msg);
            ADD_FAILURE() << region;
        } catch (const FileError& e) {
            EXPECT_NE(std::string(e.what()).find("is not a regular file"), std::string::npos)
                << e.what();
        }
    }
    for (const std::string& field : {s.dir.file("zero.fld"), s.dir.file("zero.ufld")})
        EXPECT_THROW(readFields(s.ws, field, s.msg, s.progress), FileError) << field;
    // A link to a regular file is still read.
    fs::create_symlink(test::bundledData("tiny.rgn"), s.dir.file("link.rgn"));
    loadRegion(s.ws, s.dir.file("link.rgn"), s.msg);
    EXPECT_TRUE(s.ws.model.RegionLoaded);
    // The files of a loaded region: cross-section vertices and river points.
    for (const std::string& path : {std::string("/dev/zero"), fifo}) {
        EXPECT_THROW(readCSFile(path, s.ws), FileError) << path;
        EXPECT_THROW(readRiverFile(path, s.ws), FileError) << path;
    }
}

// The files of a few lines are refused from their size alone, before a byte is read: a
// sparse file just over the limit stands for one of gigabytes.
TEST(HostileFiles, SmallFormatsLargerThanTheLimitAreRefusedAtOnce) {
    Instance s;
    Palette palette;
    Settings settings;
    const std::pair<const char*, std::function<void(const std::string&)>> readers[] = {
        {"v.cs", [&](const std::string& p) { readCSFile(p, s.ws); }},
        {"p.rvr", [&](const std::string& p) { readRiverFile(p, s.ws); }},
        {"a.bnd", [&](const std::string& p) { readBoundaryFile(p); }},
        {"k.pal", [&](const std::string& p) { readPaletteFile(p, palette); }},
        {"quorlen.ini", [&](const std::string& p) { settings.loadFile(p, s.dir.file("x")); }},
    };
    for (const auto& [name, read] : readers) {
        const std::string path = s.dir.file(name);
        test::writeFile(path, "");
        fs::resize_file(path, MaxSmallFileBytes + 1);
        try {
            read(path);
            ADD_FAILURE() << name;
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()),
                      path + ": the file is larger than 4 MB, more than a file of this kind holds");
        }
    }
}

// Read by tokens or by lines, a line of the limit is read and one byte more is refused with
// its number; the limit holds across the chunks the file is read in.
TEST(HostileFiles, TextLinesBeyondTheLimitAreRefusedNamingTheLine) {
    test::TempDir dir;
    const std::string path = dir.file("long.txt");
    for (const std::size_t length : {MaxLineBytes, MaxLineBytes + 1}) {
        for (const char* eol : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(std::to_string(length) + (eol[0] == '\n' ? " LF" : " CR"));
            test::writeFile(path, std::string("1") + eol + "7" + std::string(length - 2, ' ') +
                                      "8" + eol + "3" + eol);
            for (bool byLines : {false, true}) {
                TextScanner t = TextScanner::fromFile(path);
                std::string got;
                try {
                    while (!t.atEnd())
                        got +=
                            std::string(byLines ? t.readLine() : t.nextToken()).substr(0, 2) + ";";
                    EXPECT_EQ(length, MaxLineBytes);
                    EXPECT_EQ(got, byLines ? "1;7 ;3;" : "1;7;8;3;;");
                } catch (const FileError& e) {
                    EXPECT_EQ(length, MaxLineBytes + 1);
                    EXPECT_EQ(std::string(e.what()),
                              path + ", line 2: the line is longer than 1 MB (is this a file of "
                                     "the right kind?)");
                }
            }
        }
    }
}

TEST(HostileFiles, MinDelBelowTheThinnestLayerIsRefusedAndTheCurrentOneKept) {
    struct Case {
        std::string minDel;
        double expected;
        bool warned;
    } cases[] = {{"-1e30", 0.7, true}, {"-1", 0.7, true},   {"0.05", 0.7, true},
                 {"0", 0.7, true},     {"0.1", 0.1, false}, {"2.5", 2.5, false}};
    for (const auto& c : cases) {
        Instance s;
        s.ws.model.minDel = 0.7;
        std::string path = s.dir.file("r.rgn");
        test::writeFile(path, regionWithMinDel(c.minDel));
        loadRegion(s.ws, path, s.msg);
        EXPECT_DOUBLE_EQ(s.ws.model.minDel, c.expected) << c.minDel;
        EXPECT_EQ(mentions(s.msg, "warning", "is below 0.1 and is not used; minDel stays 0.7"),
                  c.warned)
            << c.minDel;
        EXPECT_EQ(s.msg.has("information", "Min thickness of a layer (minDel) got new value"),
                  !c.warned)
            << c.minDel;
    }
    // The same in the depth list of a field file (the triple past the grid carries it).
    std::string text = test::readFile(test::testData("small.fld"));
    auto at = text.find("     4     3   0.50");
    ASSERT_NE(at, std::string::npos);
    for (const auto& c : cases) {
        Instance s;
        s.ws.model.minDel = 0.7;
        std::string path = s.dir.file("f.fld");
        std::string t = text;
        t.replace(at, 19, "     4     3 " + c.minDel);
        test::writeFile(path, t);
        readFields(s.ws, path, s.msg, s.progress);
        EXPECT_DOUBLE_EQ(s.ws.model.minDel, c.expected) << c.minDel;
        EXPECT_EQ(mentions(s.msg, "warning", "minDel"), c.warned) << c.minDel;
    }
}

TEST(HostileFiles, LongFieldNamesAreCutToWhatTheReaderGivesBack) {
    Instance s;
    loadRegion(s.ws, test::bundledData("tiny.rgn"), s.msg);
    std::string out = s.dir.file("names.fld");
    struct Case {
        std::string a, b;
    } cases[] = {{std::string(256, 'T'), "Salinity"},
                 {std::string(200, 'T'), std::string(200, 'S')},
                 {"Temperature", std::string(300, 'S')}};
    for (const auto& c : cases) {
        s.msg.log.clear();
        writeFields(s.ws, out, 0, c.a, c.b, &s.msg);
        EXPECT_TRUE(mentions(s.msg, "warning", "names are cut")) << c.a.size() << " " << c.b.size();
        Instance back;
        readFields(back.ws, out, back.msg, back.progress);
        const std::string& t = back.ws.model.fieldName(fTemperature);
        const std::string& sal = back.ws.model.fieldName(fSalinity);
        EXPECT_FALSE(t.empty());
        EXPECT_FALSE(sal.empty());
        EXPECT_EQ(t.size() + sal.size(), MaxFieldNamesLength);
        EXPECT_EQ(c.a.substr(0, t.size()), t);
        EXPECT_EQ(c.b.substr(0, sal.size()), sal);
    }
}

TEST(HostileFiles, SavesWriteThroughLinksKeepModesAndLeaveNoTemporaryFiles) {
    test::TempDir dir;
    std::string real = dir.file("real.fld"), link = dir.file("link.fld");
    test::writeFile(real, "old");
    fs::create_symlink("real.fld", link); // relative to the link's folder
    ::chmod(real.c_str(), 0440);
    writeFileAtomically(link, "new");
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(test::readFile(real), "new");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0440u);

    // A temporary file left by a killed process is removed by the next save of the target;
    // one still locked by a running save (whatever process number it names) and other
    // files stay.
    std::string dead = real + ".tmp-" + std::to_string(::getpid()) + "-abcdef",
                alive = real + ".tmp-999999999-abcdef";
    for (const auto& f : {dead, alive, real + ".tmp-notapid"})
        test::writeFile(f, std::string(1000, 'x'));
    const InUseLock held(alive);
    ASSERT_TRUE(held.held());
    writeFileAtomically(real, "newer");
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(alive));
    EXPECT_TRUE(fs::exists(real + ".tmp-notapid"));
    EXPECT_EQ(test::readFile(link), "newer");
}
