// The real executables stopped by signals, writing into full disks and given damaged or
// unusable files: nothing stays behind that a running process does not use, nothing
// crashes, and every message names its file.
#include "core/InUseLock.h"
#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

struct Outcome {
    bool crashed = false;
    int exitCode = -1;
    std::string err;
};

// The files of `folder` (and of its subfolders), by name relative to it.
std::vector<std::string> filesIn(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(fs::relative(it->path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// An ICES export of `samples` samples, long enough to be caught while it is converted.
std::string icesText(int samples) {
    const std::string sample = "34PL9305\tG12\tB\t1993\t5\t31\t2\t29\t56.0921\t18.5128\t76\t1\t11."
                               "496\t6.699\t7.82\t\t0.277\t0.62\t10.9\t0.45\t0.022\t0.36\t18.7\t3."
                               "25\n";
    std::string text = "Cruise\tStation\tType\tYear\tMonth\tDay\tHour\tMinute\tLatitude "
                       "[degrees_north]\tLongitude [degrees_east]\tBot. Depth [m]\tDepth "
                       "[m]\tTemperature [degC]\tPractical Salinity [dmnless]\tDissolved Oxygen "
                       "[ml/l]\tHydrogen Sulphide (H2S-S) [umol/l]\tPhosphate Phosphorus (PO4-P) "
                       "[umol/l]\tTotal Phosphorus (P) [umol/l]\tSilicate Silicon (SiO4-Si) "
                       "[umol/l]\tNitrate Nitrogen (NO3-N) [umol/l]\tNitrite Nitrogen (NO2-N) "
                       "[umol/l]\tAmmonium Nitrogen (NH4-N) [umol/l]\tTotal Nitrogen (N) "
                       "[umol/l]\tChlorophyll a [ug/l]\n";
    text.reserve(text.size() + sample.size() * std::size_t(samples));
    for (int i = 0; i < samples; ++i)
        text += sample;
    return text;
}

// Copies of both programs in a folder of their own, with private settings, servers file,
// cache folder (where the station stores live) and temporary folder.
class FileTroubleTest : public ::testing::Test {
  protected:
    FileTroubleTest() {
        for (const char* exe : {"quorlen", "quorlen-portal"})
            fs::copy_file(std::string(QUORLEN_BIN) + "/" + exe, dir.file(exe));
        for (const char* sub : {"rt", "work", "cache", "tmp"})
            fs::create_directory(dir.path() / sub);
        fs::permissions(dir.path() / "rt", fs::perms::owner_all);
    }

    std::string work(const std::string& name) const { return dir.file("work/" + name); }
    fs::path stores() const { return dir.path() / "cache" / "quorlen"; }

    // Starts a program in "work"; `child` runs in the new process before the program.
    void start(QProcess& p, const char* exe, const QStringList& args,
               std::function<void()> child = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "USERPROFILE"})
            env.remove(v);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.file("rt")));
        env.insert("XDG_CACHE_HOME", QString::fromStdString(dir.file("cache")));
        env.insert("TMPDIR", QString::fromStdString(dir.file("tmp")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(dir.file("work")));
        if (child) p.setChildProcessModifier(child);
        p.start(QString::fromStdString(exe[0] == '/' ? std::string(exe) : dir.file(exe)), args);
        ASSERT_TRUE(p.waitForStarted());
    }

    static Outcome finish(QProcess& p) {
        Outcome r;
        // A generous limit only so that a hang fails the test instead of blocking the suite.
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "the program did not finish";
            return r;
        }
        r.crashed = p.exitStatus() != QProcess::NormalExit;
        r.exitCode = p.exitCode();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }

    Outcome script(const std::string& text, std::function<void()> child = {}) {
        test::writeFile(work("run.qs"), text);
        QProcess p;
        start(p, "quorlen", {"-b", "run.qs"}, std::move(child));
        return finish(p);
    }

    // Starts `exe`, waits until `busy` holds (the file the test is after exists) and stops
    // the program with `sig`.
    void stopWhile(const char* exe, const QStringList& args, const std::function<bool()>& busy,
                   int sig) {
        QProcess p;
        start(p, exe, args);
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        // Waiting for the end a millisecond at a time also notices an early end.
        while (!busy() && std::chrono::steady_clock::now() < giveUp && !p.waitForFinished(1)) {
        }
        ASSERT_TRUE(busy()) << "the program ended before it could be stopped: "
                            << p.readAllStandardError().toStdString();
        ::kill(pid_t(p.processId()), sig);
        const Outcome r = finish(p);
        EXPECT_TRUE(r.crashed) << "the program finished before the signal came";
    }

    test::TempDir dir;
};

// A file or folder that a running process holds, as the programs hold theirs while they
// use them: this test process stands for that process.
struct HeldByALiveProcess {
    explicit HeldByALiveProcess(const std::string& path, bool folder = false) {
        if (folder)
            fs::create_directory(path);
        else
            test::writeFile(path, "in use");
        lock = InUseLock(path);
        EXPECT_TRUE(lock.held());
    }
    InUseLock lock;
};

TEST_F(FileTroubleTest, StoppedAndKilledConversionsLeaveNoStationFilesBehind) {
    test::writeFile(work("big.txt"), icesText(400000));
    const std::string converting = work("big.sqlite.converting");
    const auto converts = [&] { return fs::exists(converting); };

    // SIGTERM: the handler removes the file being written.
    test::writeFile(work("run.qs"), "ices big.txt 7\n");
    stopWhile("quorlen", {"-b", "run.qs"}, converts, SIGTERM);
    EXPECT_FALSE(fs::exists(converting));
    EXPECT_FALSE(fs::exists(work("big.sqlite")));

    // SIGKILL leaves it; the next conversion into the same station file removes it.
    stopWhile("quorlen", {"-b", "run.qs"}, converts, SIGKILL);
    ASSERT_TRUE(fs::exists(converting));
    test::writeFile(work("big.txt"), icesText(3));
    Outcome r = script("ices big.txt 7\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(fs::exists(converting));
    EXPECT_TRUE(fs::exists(work("big.sqlite")));

    // A conversion another process is running is left alone, and the message says so.
    test::writeFile(work("other.txt"), icesText(3));
    const HeldByALiveProcess running(work("other.sqlite.converting"));
    r = script("ices other.txt 8\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(work("other.sqlite") + ": another conversion"), std::string::npos)
        << r.err;
    EXPECT_EQ(test::readFile(work("other.sqlite.converting")), "in use");
}

TEST_F(FileTroubleTest, StationStoresOfKilledProcessesAreRemovedAtStart) {
    fs::create_directories(stores());
    const std::string dead = (stores() / "embed1234.sqlite").string();
    test::writeFile(dead, "left by a killed process");
    test::writeFile(dead + "-journal", "its journal");
    const HeldByALiveProcess alive((stores() / "embed5678.sqlite").string());
    test::writeFile((stores() / "notes.sqlite").string(), "not a store of the program");

    const Outcome r = script("message started\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(filesIn(stores()), (std::vector<std::string>{"embed5678.sqlite", "notes.sqlite"}));
}

TEST_F(FileTroubleTest, StoppedAndKilledPortalImportsLeaveNoTemporaryFolders) {
    test::writeFile(work("big.txt"), icesText(400000));
    const fs::path tmp = dir.path() / "tmp";
    const auto converts = [&] {
        for (const std::string& f : filesIn(tmp))
            if (f.ends_with("ices.sqlite.converting")) return true;
        return false;
    };
    // The conversion comes before the database is reached, so none is needed.
    const QStringList import = {"--import",          "big.txt",     "--into",
                                "host=/nonexistent", "--server-id", "3"};
    stopWhile("quorlen-portal", import, converts, SIGTERM);
    EXPECT_EQ(filesIn(tmp), std::vector<std::string>{});

    stopWhile("quorlen-portal", import, converts, SIGKILL);
    ASSERT_FALSE(filesIn(tmp).empty());
    const HeldByALiveProcess running((tmp / "quorlen-import.abcdef").string(), true);
    QProcess p;
    start(p, "quorlen-portal",
          {"--import", "missing.txt", "--into", "host=/nonexistent", "--server-id", "3"});
    const Outcome r = finish(p);
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(filesIn(tmp), std::vector<std::string>{"quorlen-import.abcdef"});
}

// Fields of a small region: a netCDF file of some 40 KiB.
std::string openFields() {
    return "open \"" + test::testData("small.fld") + "\"\n";
}

TEST_F(FileTroubleTest, NetCdfIntoAFileSizeLimitFailsWithoutCrashingOrLeavingFiles) {
    fs::create_directory(work("out"));
    // RLIMIT_FSIZE refuses writes past 8 KiB (EFBIG) as a full disk would; the signal it
    // sends is ignored so that the write fails instead of ending the program.
    const Outcome r = script(openFields() + "savenc out/f.nc\n", [] {
        const rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
    });
    EXPECT_FALSE(r.crashed) << r.err;
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_NE(r.err.find("\"savenc\" failed: " + work("out/f.nc") + ": "), std::string::npos)
        << r.err;
    EXPECT_EQ(filesIn(work("out")), std::vector<std::string>{});
}

// A small tmpfs of its own needs a user namespace (unshare -rm); where the system allows
// none, the cases that need a full disk are skipped.
bool canMountTmpfs() {
    return std::system("unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs /mnt' "
                       ">/dev/null 2>&1") == 0;
}

// Runs the script with "full" a tmpfs of 64 KiB holding a copy of ices.txt, all but `free`
// KiB of it taken.
std::string onFullDisk(int free) {
    return "unshare -rm sh -c 'mount -t tmpfs -o size=64k tmpfs full && cp ices.txt full/ && "
           "dd if=/dev/zero of=full/fill bs=1k count=" +
           std::to_string(64 - 4 - free) + " 2>/dev/null; ../quorlen -b run.qs'";
}

TEST_F(FileTroubleTest, MessagesNameTheFileTheyAreAbout) {
    // A station file with its rows' pages overwritten in the middle.
    std::string damaged = test::readFile(std::string(QUORLEN_BIN) + "/stations.sqlite");
    ASSERT_GT(damaged.size(), 40000u);
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 20000; ++i)
        damaged[i] = char(0xA5);
    test::writeFile(work("damaged.sqlite"), damaged);
    test::writeFile(work("one.cs"), "1.0 1.0\r\n");
    test::writeFile(work("ices.txt"), icesText(3));
    fs::create_directory(work("full"));
    fs::create_directory(work("readonly"));
    test::writeFile(work("readonly/ices.txt"), icesText(3));
    fs::permissions(work("readonly"), fs::perms::owner_read | fs::perms::owner_exec);

    struct Case {
        const char* what;
        std::string script, expected;
        bool fullDisk = false;
        bool readOnly = false;
        int free = 0; // KiB left on the full disk
    };
    const Case cases[] = {
        {"damaged station file", "ices damaged.sqlite 7\n", "damaged.sqlite: "},
        {"cross-section file of one vertex", openFields() + "section one.cs 100 100 s.png\n",
         "one.cs: the section needs two or more vertices, the file holds 1"},
        {"conversion into a full disk", "ices full/ices.txt 7\n",
         "full/ices.sqlite: database or disk is full", true, false, 8},
        {"conversion into a read-only folder", "ices readonly/ices.txt 7\n",
         "readonly/ices.sqlite: cannot create the station file: Permission denied", false, true},
        {"netCDF file into a full disk", openFields() + "savenc full/f.nc\n",
         "full/f.nc: cannot write the file: No space left on device", true},
    };
    const bool tmpfs = canMountTmpfs();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The system's administrator writes into any folder.
        if ((c.fullDisk && !tmpfs) || (c.readOnly && ::geteuid() == 0)) continue;
        test::writeFile(work("run.qs"), c.script);
        Outcome r;
        if (c.fullDisk) {
            QProcess p;
            start(p, "/bin/sh", {"-c", QString::fromStdString(onFullDisk(c.free))});
            r = finish(p);
        } else {
            r = script(c.script);
        }
        EXPECT_FALSE(r.crashed) << r.err;
        EXPECT_EQ(r.exitCode, 1) << r.err;
        EXPECT_NE(r.err.find(work(c.expected)), std::string::npos) << r.err;
    }
    fs::permissions(work("readonly"), fs::perms::owner_all);
}

} // namespace
} // namespace quorlen
