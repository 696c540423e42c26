// Inputs that would hold a station reader for ever or fill the memory: pipes, devices and
// folders, lines without end, and a file of one line of 64 MB.
#include "core/FileError.h"
#include "core/InputFile.h"
#include "core/LineReader.h"
#include "stations/ArgoImport.h"
#include "stations/CnvImport.h"
#include "stations/IcesImport.h"
#include "stations/LocalTables.h"
#include "stations/OdvImport.h"
#include "stations/StationStore.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quorlen;
using namespace quorlen::test;
namespace fs = std::filesystem;

namespace {

struct Reader {
    const char* name;
    const char* ext;
    std::string head; // a first line the reader takes
    std::function<void(const std::string& path, const TempDir& dir)> read;
};

// Every reader of outside station files, each given `path` as its input.
std::vector<Reader> readers() {
    return {
        {"ICES", ".txt",
         "Cruise\tStation\tYear\tMonth\tDay\tHour\tMinute\tLatitude [degrees_north]\t"
         "Longitude [degrees_east]\tDepth [m]\tTemperature [degC]",
         [](const std::string& p, const TempDir& d) { convertIcesFile(p, d.file("i.sqlite"), 1); }},
        {"ODV", ".txt", "//SDN_parameter_mapping",
         [](const std::string& p, const TempDir& d) {
             convertOdvFile(p, d.file("o.sqlite"), 1, [](const std::string&) {});
         }},
        {"CTD", ".cnv", "* Sea-Bird SBE 9 Data File:",
         [](const std::string& p, const TempDir&) { readCnvCast(p, {}); }},
        {"table", ".csv", namesLine(),
         [](const std::string& p, const TempDir& d) {
             EmbeddedStore store(d.file("embed.sqlite"));
             std::vector<std::string> log;
             readLocalTable(store.embedConnection(), p, log);
         }},
        {"station file", ".sqlite", "",
         [](const std::string& p, const TempDir&) { openStationFile(p, SQLite::OPEN_READONLY); }},
        {"Argo", ".nc", "",
         [](const std::string& p, const TempDir&) {
             std::vector<StationCast> casts;
             std::vector<std::string> notes;
             readArgoProfiles(p, casts, notes);
         }},
    };
}

std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

// A folder, a device and a pipe are refused before anything waits on them. A failed check
// ends the test at once: on a pipe a reader that is let through never returns.
TEST(HostileInputs, WhatIsNotARegularFileIsRefusedNamingIt) {
    TempDir dir;
    for (const Reader& r : readers()) {
        const std::string folder = dir.file(r.name + std::string("-folder") + r.ext);
        const std::string zero = dir.file(r.name + std::string("-zero") + r.ext);
        const std::string pipe = dir.file(r.name + std::string("-pipe") + r.ext);
        fs::create_directory(folder);
        fs::create_symlink("/dev/zero", zero);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        for (const std::string& path : {folder, zero, pipe}) {
            const std::string e = errorOf([&] { r.read(path, dir); });
            if (e != path + ": is not a regular file (a device, folder or pipe cannot be read)")
                FAIL() << r.name << ": " << e;
        }
    }
}

// A line longer than the limit stops the reading with its number, however long the file;
// a line of exactly the limit is still a line.
TEST(HostileInputs, ALineBeyondTheLimitIsRefusedNamingFileAndLine) {
    TempDir dir;
    for (const Reader& r : readers()) {
        if (r.head.empty()) continue; // not read line by line
        SCOPED_TRACE(r.name);
        const std::string path = dir.file(r.name + std::string("-long") + r.ext);
        writeFile(path, r.head + "\n" + std::string(MaxLineBytes + 1, 'x') + "\nlast\n");
        EXPECT_EQ(errorOf([&] { r.read(path, dir); }),
                  path + ", line 2: the line is longer than 1 MB (is this a file of the right "
                         "kind?)");
    }
}

// A spreadsheet of one line of 64 MB (a sparse file, all zeros) is refused when the limit is
// passed, not after the whole of it is read.
TEST(HostileInputs, AOneLineFileIsRefusedAtTheLineLimit) {
    TempDir dir;
    const std::string path = dir.file("one-line.txt");
    writeFile(path, "");
    fs::resize_file(path, std::uintmax_t(64) << 20);
    EXPECT_NE(errorOf([&] {
                  convertOdvFile(path, dir.file("o.sqlite"), 1, [](const std::string&) {});
              }).find(path + ", line 1: the line is longer than 1 MB"),
              std::string::npos);
    LineReader in(path);
    std::string_view line;
    EXPECT_THROW(in.next(line), FileError);
    EXPECT_LE(in.done(), 3 * MaxLineBytes);

    const std::string exact = dir.file("exact.txt");
    writeFile(exact, std::string(MaxLineBytes, 'x') + "\r\n" + std::string(MaxLineBytes, 'y'));
    LineReader ok(exact);
    ASSERT_TRUE(ok.next(line));
    EXPECT_EQ(line.size(), MaxLineBytes);
    ASSERT_TRUE(ok.next(line));
    EXPECT_EQ(line, std::string(MaxLineBytes, 'y'));
    EXPECT_FALSE(ok.next(line));
}
