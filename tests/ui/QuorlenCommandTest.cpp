// The real executable run headless: command line, scripts, exit statuses, standard error
// lines and the files a script writes, byte for byte.
#include "core/Settings.h"
#include "stations/Servers.h"
#include "tests/portal/PortalProcess.h"
#include "tests/support/TestSupport.h"

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// Holds exitCode -1 when the process did not finish in time and -2 when it did not exit normally,
// so neither can be taken for the program's own statuses of 0, 1 or 2.
struct Outcome {
    int exitCode = -1;
    std::string out, err;
};

// A copy of the program in a folder of its own, so that its settings file is private.
class QuorlenCommandTest : public ::testing::Test {
  protected:
    // Copies the built program into the temporary folder, so the settings file it creates beside
    // its executable stays private to this test. The "rt" folder gets owner-only permissions
    // because it is passed as XDG_RUNTIME_DIR, and a runtime folder is expected to be private to
    // its owner.
    QuorlenCommandTest() {
        exe = dir.file("quorlen");
        fs::copy_file(std::string(QUORLEN_BIN) + "/quorlen", exe);
        fs::create_directory(dir.path() / "rt");
        fs::permissions(dir.path() / "rt", fs::perms::owner_all);
        fs::create_directory(dir.path() / "work");
    }

    // Runs in the folder "work" with no display in the environment.
    Outcome run(const QStringList& args) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables the program finds no display. It also does not inherit a
        // platform choice from the test environment, which is what the usage cases at the end of
        // this file rely on.
        for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(v);
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString(dir.file("rt")));
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(QString::fromStdString(dir.file("work")));
        p.start(QString::fromStdString(exe), args);
        Outcome r;
        // A generous limit only so that a hang fails the test instead of blocking the suite.
        if (!p.waitForFinished(120000)) {
            // Killing and then waiting reaps the process before QProcess is destroyed; the
            // returned Outcome keeps its exitCode of -1.
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "quorlen did not finish";
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
        // Both streams are read only after the process has finished, so each holds everything the
        // program wrote.
        r.out = p.readAllStandardOutput().toStdString();
        r.err = p.readAllStandardError().toStdString();
        return r;
    }
    // Always writes to the same name, work/run.qs, and runs it through "-b" with a relative name
    // that resolves against the working folder. That is why error lines begin with "run.qs, line
    // N".
    Outcome script(const std::string& text) {
        test::writeFile(dir.file("work/run.qs"), text);
        return run({"-b", "run.qs"});
    }
    std::string work(const std::string& name) const { return dir.file("work/" + name); }

    // The temporary folder holds the program copy, its settings files, "rt" and "work"; exe is
    // assigned in the constructor body after dir exists.
    test::TempDir dir;
    std::string exe;
};

// 2 x 2 cells at 55 deg 12' N 14 deg 30' E, one land cell, layers 0-10 m and below.
const char* SmallRegion = "2 2 2 1852 5512 1430\r\n10\r\n12.0 0\r\n15.5 30\r\n";

// The exact bytes, CRLF line ends included, that "SAVE" must write for the two names in
// SmallRegion. The draw test also feeds it to "open" as input.
const char* SavedFields =
    "     0.0     1     2     1     2    2  1852.0  5512.0  1430.0 'T 1'  'S,2' \r\n"
    "  10.00\r\n"
    "     1     1  15.50\r\n"
    "     1     2  12.00\r\n"
    "     2     1  30.00\r\n"
    "     3     3   0.90\r\n"
    "     1     1   2  0.000   14.500000   55.200000\r\n"
    "   0.00    0.00\r\n"
    "   0.00    0.00\r\n"
    "     1     2   2  0.000   14.500000   55.216667\r\n"
    "   0.00    0.00\r\n"
    "   0.00    0.00\r\n"
    "     2     1   2  0.000   14.533332   55.200000\r\n"
    "   0.00    0.00\r\n"
    "   0.00    0.00\r\n"
    " 99999 99999 99999 99.900\r\n";

// The exact bytes "savemodel" must write for the same region; its header carries three field names
// instead of two.
const char* ModelInput =
    "     0.0     1     2     1     2    2  1852.0 5512.00 1430.00 'Temperature' 'Salinity' "
    "'Velocity' \r\n"
    "  10.00\r\n"
    "     1     1  15.50\r\n"
    "     1     2  12.00\r\n"
    "     2     1  30.00\r\n"
    "     3     3   0.90\r\n"
    "     1     1   2  0.000    0.00  0.00   0.000\r\n"
    "   0.00   0.00    0.00    0.00   0.00\r\n"
    "   0.00   0.00    0.00    0.00   0.00\r\n"
    "     1     2   2  0.000    0.00  0.00   0.000\r\n"
    "   0.00   0.00    0.00    0.00   0.00\r\n"
    "   0.00   0.00    0.00    0.00   0.00\r\n"
    "     2     1   2  0.000    0.00  0.00   0.000\r\n"
    "   0.00   0.00    0.00    0.00   0.00\r\n"
    "   0.00   0.00    0.00    0.00   0.00\r\n"
    " 99999 99999 99999 99.900   99.90 99.90  99.900\r\n";

TEST_F(QuorlenCommandTest, HeadlessScriptWritesFieldsAndModelInput) {
    test::writeFile(work("small.rgn"), SmallRegion);
    // The folder name has a space in it, so the quoted script arguments must keep it whole.
    fs::create_directory(work("out dir"));
    // The remark and blank lines pass without error or output. Command words are matched whatever
    // their case. A doubled quote inside a quoted argument becomes one quote, as the expected
    // "information" line shows.
    Outcome r = script("remark: a line that is no command\r\n"
                       "\r\n"
                       "Region small.rgn\r\n"
                       "SAVE \"out dir/fields.fld\",\"T 1\",\"S,2\"\r\n"
                       "savemodel \"out dir/model.fld\"\r\n"
                       "message \"All \"\"done\"\", bye\"\r\n");
    // Streaming r.err into the failure message shows the program's own errors when the status is
    // wrong.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // No default region beside this copy of the program: the start-up says so.
    EXPECT_EQ(r.err, "warning: Region is not defined! Use File Change Area item\n"
                     "information: All \"done\", bye\n");
    EXPECT_EQ(test::readFile(work("out dir/fields.fld")), SavedFields);
    EXPECT_EQ(test::readFile(work("out dir/model.fld")), ModelInput);
    // First start: the settings file was created beside the executable.
    EXPECT_EQ(test::readFile(dir.file("quorlen.ini"))
                  .rfind("DefaultRegionFileName=bs9260.rgn\r\n"
                         "minDel=0.9\r\n",
                         0),
              0u);
}

// Here the default region file sits beside the program copy. So stderr starts with the minDel
// information line instead of the region warning seen in the test above.
TEST_F(QuorlenCommandTest, AFailingLineStopsTheScriptWithAnErrorStatus) {
    fs::copy_file(test::bundledData("tiny.rgn"), dir.file("bs9260.rgn"));
    struct Case {
        std::string script, says;
    } cases[] = {
        {"message one\nsave only.fld\nmessage never\n",
         "run.qs, line 2: \"save\" needs 3 arguments"},
        {"message one\nsave /no/such/folder/x.fld T S\nmessage never\n",
         "run.qs, line 2: \"save\" failed: "},
        {"message one\nopen missing.fld\nmessage never\n", "run.qs, line 2: \"open\" failed: "},
    };
    // Every case rewrites the same run.qs and reruns the program in the same folder.
    for (const auto& c : cases) {
        Outcome r = script(c.script);
        EXPECT_EQ(r.exitCode, 1) << c.script;
        EXPECT_EQ(r.err.rfind("information: Min thickness of a layer (minDel) got new value\n"
                              "information: one\nerror: ",
                              0),
                  0u)
            << r.err;
        // Only the start of the reason is compared for failed commands, because the system's own
        // error text follows it.
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // No "never" in stderr proves that no line after the failing one ran.
        EXPECT_EQ(r.err.find("never"), std::string::npos) << r.err;
    }
}

// Three sizes that are neither square nor round numbers show that the given width and height are
// kept exactly.
TEST_F(QuorlenCommandTest, DrawAndRenderWritePicturesOfExactlyTheGivenSize) {
    test::writeFile(work("f.fld"), SavedFields);
    fs::create_directory(work("out dir"));
    Outcome r = script("open f.fld\r\n"
                       "draw 1 1 0 20 0.5 333 222 0 \"out dir/t.png\"\r\n"
                       "render surface 101 77 s.jpg\r\n"
                       "render columns 64 48 c.bmp\r\n");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    struct Case {
        const char* file;
        QSize size;
    };
    // QImage reads each file back, so each must be a readable picture and not just a file of that
    // name.
    for (Case c :
         {Case{"out dir/t.png", {333, 222}}, Case{"s.jpg", {101, 77}}, Case{"c.bmp", {64, 48}}})
        EXPECT_EQ(QImage(QString::fromStdString(work(c.file))).size(), c.size) << c.file;

    // A picture into a folder that does not exist must stop the script with status 1 before its
    // next line.
    Outcome bad = script("open f.fld\r\ndraw 1 1 0 20 0.5 50 50 0 /no/such/folder/x.png\r\n"
                         "message never\r\n");
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find("\"draw\" failed: /no/such/folder/x.png: cannot create the file"),
              std::string::npos)
        << bad.err;
    EXPECT_EQ(bad.err.find("never"), std::string::npos);
}

TEST_F(QuorlenCommandTest, CommandLineCases) {
    // Help text goes to standard output with status 0.
    Outcome help = run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* s : {"Usage: quorlen", "-b SCRIPT", "  save FILE NAME1 NAME2",
                          "  message TEXT", "  region FILE", "  open FILE", "  savemodel FILE",
                          // netCDF files open from the command line and with "open" too
                          "open a field file (.fld, .ufld, .nc)", "or netCDF-CF (.nc)."})
        EXPECT_NE(help.out.find(s), std::string::npos) << s;
    // No settings file afterwards shows that help returns before the start-up that creates it.
    EXPECT_FALSE(fs::exists(dir.file("quorlen.ini"))); // help starts nothing

    test::writeFile(work("run.qs"), "message hi\n");
    // The script option is accepted in upper case too.
    Outcome upper = run({"-B", "run.qs"});
    EXPECT_EQ(upper.exitCode, 0);
    EXPECT_NE(upper.err.find("information: hi\n"), std::string::npos);

    // A missing script file and an unknown option both give status 2. The absence of any
    // "information:" line shows that no script line ran.
    for (QStringList args : {QStringList{"-b", "missing.qs"}, QStringList{"-x", "run.qs"}}) {
        Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.err.find("information:"), std::string::npos);
    }
    // Without a display only scripts make sense; nothing waits for a person.
    for (QStringList args : {QStringList{}, QStringList{"run.qs"}}) {
        // Neither no arguments nor a bare script name without "-b" is run; both give status 2 and
        // a usage hint that names "-b SCRIPT".
        Outcome r = run(args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("-b SCRIPT"), std::string::npos) << r.err;
    }
}

// "build", "draw" and "save" from the bundled demo stations, once from the station file
// checked locally and once served by the real portal on loopback; then the portal is gone.
TEST_F(QuorlenCommandTest, BuildFromLocalStationsAndFromThePortal) {
    const std::string region = test::bundledData("bs9260.rgn");
    const std::string build =
        "build 53.8 66 9.3 30.6 1985-05-01 2004-09-30 TEMP SALIN 0 1 100000 30000 50 20 20000\r\n";
    // The same three lines serve the local run, the portal run and the run after the portal has
    // stopped.
    const std::string lines = "region \"" + region + "\"\r\n" + build +
                              "draw 1 1 0 20 2 320 360 1 surface.png\r\n"
                              "save built.fld Temperature Salinity\r\n";
    // Pixels of the picture that are neither white land, black lines nor the sea's grey.
    auto coloured = [](const std::string& png) {
        QImage img(QString::fromStdString(png));
        long n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                QColor c = img.pixelColor(x, y);
                // White, black and grey have zero saturation, so only palette colours pass the
                // threshold of 100.
                if (c.saturation() > 100) ++n;
            }
        return std::pair{img.size(), n};
    };
    // Each line between two CRLFs is examined, so the header before the first CRLF is never
    // counted. A 15-character line such as "   0.00    0.00" is a layer line: it counts as empty
    // if it holds -999.9, and as a value otherwise.
    auto valuesIn = [](const std::string& fld) {
        long values = 0, empty = 0;
        for (std::size_t p = 0; (p = fld.find("\r\n", p)) != std::string::npos; p += 2) {
            std::size_t q = fld.find("\r\n", p + 2);
            // The text after the last CRLF is never examined; a saved file ends with CRLF, so
            // nothing is lost.
            if (q == std::string::npos) break;
            std::string line = fld.substr(p + 2, q - p - 2);
            if (line.size() != 15) continue; // the two-value layer lines
            (line.find("-999.9") != std::string::npos ? empty : values)++;
        }
        return std::pair{values, empty};
    };

    // A single database entry whose location is the bundled station file, so the first "build"
    // reads stations without any portal.
    test::writeFile(dir.file("quorlen.servers"),
                    "5,FF8C00,true," + test::bundledData("stations.sqlite") + ",,\r\n");
    Outcome local = script(lines);
    ASSERT_EQ(local.exitCode, 0) << local.err;
    std::string fld = test::readFile(work("built.fld"));
    // The header of the saved file carries both names given to "save", each in quotes.
    EXPECT_NE(fld.find("'Temperature'  'Salinity'"), std::string::npos);
    auto [values, empty] = valuesIn(fld);
    EXPECT_GT(values, 20000); // most of the Baltic's water filled from 800 stations
    EXPECT_LT(empty, values / 10);
    EXPECT_FALSE(fs::exists(dir.file("ruvodata.txt"))); // the session removes it at the end
    auto [size, colours] = coloured(work("surface.png"));
    EXPECT_EQ(size, QSize(320, 360));
    EXPECT_GT(colours, 320 * 360 / 5); // the Baltic's water in palette colours

    // Serves the same station file on loopback; its log is printed if the portal run fails.
    test::PortalProcess portal({test::bundledData("stations.sqlite")}, dir.file("portal.log"));
    Settings settings;
    // The first run created quorlen.ini beside the program copy; adding the portal address there
    // sends the next runs' "build" to the portal.
    settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
    settings.setValue("dataPortal", portal.url());
    settings.save();
    // Databases are now named by title, not by file, so their stations can come only from the
    // portal.
    test::writeFile(dir.file("quorlen.servers"),
                    "1,4682B4,true,Demo cruises A,,\r\n2,FF8C00,true,Demo cruises B,,\r\n");
    // Removing the output ensures the comparison below reads a file written by this run.
    fs::remove(work("built.fld"));
    Outcome remote = script(lines);
    ASSERT_EQ(remote.exitCode, 0) << remote.err << portal.log();
    EXPECT_EQ(valuesIn(test::readFile(work("built.fld"))), valuesIn(fld));
    EXPECT_EQ(test::readFile(work("built.fld")), fld); // the same rows, the same fields
    EXPECT_EQ(coloured(work("surface.png")).second, colours);

    // With the portal stopped, the same script must fail at "build", name the script in its error
    // and leave no "built.fld".
    portal.stop();
    fs::remove(work("built.fld"));
    Outcome down = script(lines);
    EXPECT_NE(down.exitCode, 0);
    EXPECT_NE(down.err.find("run.qs"), std::string::npos) << down.err;
    EXPECT_FALSE(fs::exists(work("built.fld"))); // the script stopped at "build"
}

// An unattended "build" says what the portal said, and which databases gave nothing.
TEST_F(QuorlenCommandTest, BuildWarnsOfRefusedAndUnservedDatabases) {
    // The portal's own password hashing is fed "right" on its input. The line it prints is placed
    // after "user = ann" in the database section of the configuration.
    auto [status, hashLine] =
        test::runPortal({"--hash-password", "--iterations", "1000"}, "right\n");
    ASSERT_EQ(status, 0);
    // Both databases use the same station file; only the second one requires the user "ann" and
    // that password.
    test::writeFile(
        dir.file("portal.conf"),
        "[database 1]\nname = Demo cruises A\nfile = " + test::bundledData("stations.sqlite") +
            "\n[database 2]\nname = Closed cruises\nfile = " +
            test::bundledData("stations.sqlite") + "\nuser = ann\n" + hashLine);
    test::PortalProcess portal({"--config", dir.file("portal.conf")}, dir.file("portal.log"));
    Settings settings;
    settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
    settings.setValue("dataPortal", portal.url());
    settings.save();
    // An empty quoted argument stands where the first build gave SALIN, so only TEMP is asked for.
    const std::string lines = "region \"" + test::bundledData("bs9260.rgn") +
                              "\"\r\nbuild 53.8 66 9.3 30.6 1985-05-01 2004-09-30 TEMP \"\" 0 1 "
                              "100000 30000 50 20 20000\r\n";
    // Database 1 is open. Database 2 names "ann" with a password made from "wrong", not the one
    // that was hashed. Database 7 is not in the portal's configuration.
    test::writeFile(dir.file("quorlen.servers"), "1,4682B4,true,Demo cruises A,,\r\n"
                                                 "2,FF8C00,true,Closed cruises,ann," +
                                                     rot47("wrong") +
                                                     "\r\n7,FF8C00,true,Gone,,\r\n");
    // A refused database and an unknown one only bring warnings: database 1 still gives stations,
    // so the run ends with status 0.
    Outcome some = script(lines);
    EXPECT_EQ(some.exitCode, 0) << some.err;
    EXPECT_NE(some.err.find("warning: Database 2 (Closed cruises) refused access"),
              std::string::npos)
        << some.err;
    EXPECT_NE(some.err.find("warning: Database 7 is not served by the data portal"),
              std::string::npos)
        << some.err;
    EXPECT_NE(some.err.find("information: Access to database 2 (Closed cruises) refused"),
              std::string::npos)
        << some.err;
    EXPECT_NE(some.err.find("information: Locally removed"), std::string::npos) << some.err;
    EXPECT_EQ(some.err.find("No station was loaded"), std::string::npos) << some.err;

    // With only the refused database checked, no station arrives and the warning says so; the exit
    // status is not checked here.
    test::writeFile(dir.file("quorlen.servers"),
                    "2,FF8C00,true,Closed cruises,ann," + rot47("wrong") + "\r\n");
    Outcome none = script(lines);
    EXPECT_NE(none.err.find("warning: No station was loaded from the checked databases"),
              std::string::npos)
        << none.err;
    portal.stop();
}

} // namespace
} // namespace quorlen
