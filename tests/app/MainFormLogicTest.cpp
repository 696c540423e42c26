// Main window logic: start-up, command line, File menu, menus and captions, shell script
// commands — driven through the scripted seams and a recording view.
#include "app/MainFormLogic.h"

#include "app/AppInfo.h"
#include "tests/app/FakeMainView.h"
#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// A 2 x 1 field file of the ordinary text form: layers 0-10 and below, two wet cells.
const char* SmallFieldFile =
    "     0.0     1     2     1     1    2  1852.0  5512.0  1430.0 'Temp&erature'  'Salinity' \r\n"
    "  10.00\r\n"
    "     1     1  15.00\r\n"
    "     2     1  15.00\r\n"
    "     3     2   0.50\r\n"
    "     1     1   2   0.000   14.500000   55.200000\r\n"
    "   5.00    7.00\r\n"
    "   4.00    7.50\r\n"
    "     2     1   2   0.000   14.533333   55.200000\r\n"
    "   5.50    7.10\r\n"
    "   4.50    7.60\r\n"
    " 99999 99999 99999  99.900\r\n";

// The fixture's program folder holds the executable path the logic is started with; settings and
// default region are looked up beside it.
class MainFormLogicTest : public ::testing::Test, protected test::ScriptedShell {
  protected:
    // The order matters: settings are read first, the form is created from them, and only then is
    // the command line acted on in FormShow.
    void start(const CommandLine& cmd = {}) {
        logic.loadSettings(exe);
        logic.FormCreate(exe);
        outcome = logic.FormShow(cmd);
    }
    // tiny.rgn is copied under the name the first-start settings give as default region, so
    // start() loads it.
    void placeDefaultRegion() {
        fs::copy_file(test::bundledData("tiny.rgn"), dir.file("bs9260.rgn"));
    }
    std::string settingsFile() const { return dir.file("quorlen.ini"); }

    test::ProgramFolder dir;
    const std::string& exe = dir.exe;
    StartOutcome outcome;
};

// The first 34 characters are the first line: 22 for the key and '=', 10 for bs9260.rgn, 2 for
// CRLF.
TEST_F(MainFormLogicTest, FirstStartWritesSettingsAndRunsWithoutARegion) {
    start();
    EXPECT_EQ(test::readFile(settingsFile()).substr(0, 34), "DefaultRegionFileName=bs9260.rgn\r\n");
    EXPECT_TRUE(msg.has("warning", "Region is not defined! Use File Change Area item"));
    EXPECT_FALSE(ws.model.RegionLoaded);
    // The current directory becomes the program folder, while the start folder is kept in
    // StartupDir.
    EXPECT_EQ(fs::current_path(), dir.dir.path());
    EXPECT_EQ(ws.StartupDir, dir.startDir.string());
    // The dialogs start in the user's folder, not in the program's; pictures carry their
    // legend.
    EXPECT_EQ(ws.WorkDir, dir.startDir.string());
    EXPECT_TRUE(ws.display.DrawPalette);
    const MenuState& s = logic.menuState();
    EXPECT_FALSE(s.layers || s.fields || s.options || s.window || s.databases || s.save);
    EXPECT_TRUE(view.children.empty()); // no child without a region
    // Asking for a child window without a region is ignored, so the view stays empty.
    logic.newChildWindow(" ");
    EXPECT_TRUE(view.children.empty());
    EXPECT_FALSE(outcome.exit);
}

// Each case gets its own shell, so values do not carry from one case to the next; the settings
// file is rewritten each time.
TEST_F(MainFormLogicTest, MinDelComesFromTheSettings) {
    const std::string unexpected =
        std::string("Unexpected error. Please report it to ") + SupportAddress;
    // Key case is ignored, 0.05 is raised to 0.1, and a bad, empty or absent value leaves 0.1 and
    // reports an unexpected error; no case names a region, so the warning is always expected.
    struct Case {
        const char* line;
        double minDel;
        bool error;
    } cases[] = {{"minDel=0.5", 0.5, false},  {"MINDEL=0.5", 0.5, false},
                 {"minDel=0.05", 0.1, false}, {"minDel=abc", 0.1, true},
                 {"minDel=", 0.1, true},      {"other=1", 0.1, true}};
    for (const auto& c : cases) {
        test::ScriptedShell s;
        test::writeFile(settingsFile(), std::string(c.line) + "\r\n");
        s.logic.loadSettings(exe);
        s.logic.FormCreate(exe);
        EXPECT_DOUBLE_EQ(s.ws.model.minDel, c.minDel) << c.line;
        EXPECT_EQ(s.msg.has("error", unexpected), c.error) << c.line;
        EXPECT_TRUE(s.msg.has("warning", "Region is not defined! Use File Change Area item"));
    }
}

// The default region is found beside the program and loaded during start().
TEST_F(MainFormLogicTest, DefaultRegionBesideTheProgramIsLoaded) {
    placeDefaultRegion();
    start();
    EXPECT_TRUE(ws.model.RegionLoaded);
    EXPECT_EQ(ws.RegionFileName, dir.file("bs9260.rgn"));
    EXPECT_EQ(view.caption, ApplicationTitle);
    // Nine field items exist, but only Depth is visible while no fields are loaded.
    ASSERT_EQ(logic.fieldItems().size(), 9u);
    for (const auto& it : logic.fieldItems())
        EXPECT_EQ(it.visible, it.tag == fDepth);
    EXPECT_EQ(ws.model.CurField, fDepth);
    // One layer item more than there are layers; item 2 covers 10 to 20 m.
    EXPECT_EQ(logic.layerItems().size(), std::size_t(ws.model.nLayers + 1));
    EXPECT_EQ(logic.layerItems()[2].caption, "10.00 - 20.00m");
    EXPECT_TRUE(logic.menuState().layers && logic.menuState().save);
    EXPECT_EQ(view.children, std::vector<std::string>{" "});
    // No temperature yet: the first window shows the sea depth, drawn by default.
    EXPECT_EQ(view.defaultDrawings, 1);
    EXPECT_EQ(ws.model.CurField, fDepth);
    EXPECT_TRUE(itemWithTag(logic.fieldItems(), fDepth)->checked);
    EXPECT_EQ(logic.currentFieldCaption(true), "Depth");

    // Choosing layer 0 moves the check mark, so only one layer item is checked.
    logic.LayerItemClick(0);
    EXPECT_EQ(ws.model.CurLayer, 0);
    EXPECT_TRUE(logic.layerItems()[0].checked);
    EXPECT_FALSE(logic.layerItems()[1].checked);
}

// A field file given on the command line brings its own region along, and the working folder
// becomes the file's folder.
TEST_F(MainFormLogicTest, OneFileArgumentOpensFieldsOrRegion) {
    fs::create_directory(dir.dir.path() / "in");
    test::writeFile(dir.file("in/small.FLD"), SmallFieldFile);
    fs::copy_file(test::bundledData("tiny.rgn"), dir.file("in/other.rgn"));

    start({CommandLine::Kind::OpenField, dir.file("in/small.FLD"), false});
    EXPECT_TRUE(ws.model.RegionLoaded);
    EXPECT_EQ(ws.FieldFileName, dir.file("in/small.FLD"));
    EXPECT_EQ(ws.WorkDir, dir.file("in"));
    // The caption adds the file name in brackets and ends with a space.
    EXPECT_EQ(view.caption, "Quorlen (small.FLD) ");
    EXPECT_EQ(view.children.size(), 1u);
    EXPECT_EQ(view.defaultDrawings, 1); // temperature present
    // After the open the current field is salinity; the temperature caption then carries the layer
    // range from the file's first layer, 0 to 10 m.
    EXPECT_EQ(ws.model.CurField, fSalinity);
    logic.FieldItemClick(fTemperature);
    EXPECT_EQ(logic.currentFieldCaption(true), "Temperature 0.00 - 10.00m");
    EXPECT_EQ(logic.currentFieldCaption(false), "Temperature");
    logic.FieldItemClick(fDepth);
    EXPECT_EQ(logic.currentFieldCaption(true), "Depth");

    // A second shell checks the region form of the argument without the state of the first one.
    test::ScriptedShell s;
    s.logic.loadSettings(exe);
    s.logic.FormCreate(exe);
    s.logic.FormShow({CommandLine::Kind::OpenRegion, dir.file("in/other.rgn"), false});
    EXPECT_EQ(s.ws.RegionFileName, dir.file("in/other.rgn"));
    EXPECT_TRUE(s.ws.model.RegionLoaded);
}

// An unknown file only gives a warning; start-up then loads the default region as usual.
TEST_F(MainFormLogicTest, AFileThatIsNotOursSaysSoAndStartsAsUsual) {
    placeDefaultRegion();
    test::writeFile(dir.file("notes.txt"), "x");
    start({CommandLine::Kind::Ignored, dir.file("notes.txt"), false});
    EXPECT_TRUE(msg.has("warning", dir.file("notes.txt") +
                                       " is not a file Quorlen opens: it opens field files (.fld, "
                                       ".ufld, .nc) and region files (.rgn)."));
    EXPECT_TRUE(ws.model.RegionLoaded);
}

// Installed: the default region and palettes come from the data folder, the settings from
// the user's folder; settings that cannot be kept stay in memory and write nothing.
TEST_F(MainFormLogicTest, DataAndSettingsFromTheirOwnFolders) {
    // The data folder holds the default region, and the settings and servers files live elsewhere
    // in a user folder.
    fs::create_directories(dir.dir.path() / "share");
    fs::copy_file(test::bundledData("tiny.rgn"), dir.file("share/bs9260.rgn"));
    ProgramFolders folders{dir.file("share"), dir.file("user.ini"), dir.file("user.servers")};
    logic.loadSettings(folders);
    logic.FormCreate(folders);
    EXPECT_EQ(ws.RegionFileName, dir.file("share/bs9260.rgn"));
    EXPECT_EQ(ws.settings.ServersFileName(), dir.file("user.servers"));
    EXPECT_TRUE(fs::exists(dir.file("user.ini")));
    EXPECT_EQ(programFolder(ws), dir.file("share"));
    // The current directory is the folder of the settings file, not the data folder.
    EXPECT_EQ(fs::current_path(), dir.dir.path()); // working files beside the settings

    // With the user folder marked as not ready, defaults are kept in memory only: no message, and
    // no folder is created.
    test::ScriptedShell s;
    folders.settingsFile = dir.file("unmade/user.ini");
    folders.userFolderReady = false;
    s.logic.loadSettings(folders);
    EXPECT_EQ(s.ws.settings.value("DefaultRegionFileName"), "bs9260.rgn");
    EXPECT_TRUE(s.msg.log.empty());
    EXPECT_FALSE(fs::exists(dir.file("unmade")));
}

// Four empty choices cancel each dialog in turn; the recorded calls show title, filter, start
// folder and default extension.
TEST_F(MainFormLogicTest, FileDialogsStartInWorkDirWithTheirTitlesAndFilters) {
    placeDefaultRegion();
    start();
    const auto messagesBefore = msg.log.size();
    ws.WorkDir = "/some/where";
    dialogs.choices = {"", "", "", ""};
    logic.FileOpen();
    logic.FileSave();
    logic.SaveForOrvaneModel();
    logic.ChangeArea();
    ASSERT_EQ(dialogs.calls.size(), 4u);
    // File > Open has no default extension because it accepts several kinds of file.
    const test::ScriptedFileDialogs::Call expected[] = {
        {"Read field", "Fields|*.fld;*.ufld;*.nc|All files|*.*", "/some/where", ""},
        {"Save fields", "Field|*.fld|All files|*.*", "/some/where", "fld"},
        {"Save fields", "Field|*.fld|All files|*.*", "/some/where", "fld"},
        {"Read region's bathymetry", "Regions|*.rgn|All files|*.*", "/some/where", "rgn"},
    };
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(dialogs.calls[k].title, expected[k].title);
        EXPECT_EQ(dialogs.calls[k].filter, expected[k].filter);
        EXPECT_EQ(dialogs.calls[k].dir, expected[k].dir);
        EXPECT_EQ(dialogs.calls[k].defaultExt, expected[k].defaultExt);
    }
    // Cancelling changed nothing.
    EXPECT_TRUE(ws.model.RegionLoaded);
    EXPECT_EQ(view.closedAll, 0u);
    EXPECT_EQ(msg.log.size(), messagesBefore);
}

// The three choices are consumed in order by open, save and save for the model.
TEST_F(MainFormLogicTest, OpenSaveAndChangeAreaThroughTheDialogs) {
    placeDefaultRegion();
    start();
    test::writeFile(dir.file("small.fld"), SmallFieldFile);
    dialogs.choices = {dir.file("small.fld"), dir.file("saved.fld"), dir.file("model.fld")};
    logic.FileOpen();
    EXPECT_EQ(view.caption, "Quorlen (small.fld) ");
    EXPECT_EQ(view.children.size(), 1u);
    EXPECT_EQ(ws.WorkDir, dir.startDir.string()); // "&Open" keeps the working directory
    // Saving takes the field names from the item captions, so the '&' in the file's name stays in
    // the saved file.
    logic.FileSave();
    // The names are the captions of the Temperature and Salinity items.
    std::string saved = test::readFile(dir.file("saved.fld"));
    EXPECT_NE(saved.find(" 'Temp&erature'  'Salinity' \r\n"), std::string::npos) << saved;
    // The model input file always uses the fixed names, whatever the captions say.
    logic.SaveForOrvaneModel();
    EXPECT_NE(test::readFile(dir.file("model.fld")).find("'Temperature' 'Salinity' 'Velocity'"),
              std::string::npos);

    // Changing the area keeps one child window but drops the loaded fields and the file name in
    // the caption.
    dialogs.choices = {dir.file("bs9260.rgn")};
    logic.ChangeArea();
    EXPECT_EQ(view.caption, ApplicationTitle);
    EXPECT_EQ(view.children.size(), 1u);
    EXPECT_FALSE(ws.model.holdsData(fTemperature));
}

// ChangeArea takes bad.rgn and FileOpen takes missing.fld, in that order.
TEST_F(MainFormLogicTest, AFailedLoadLeavesTheMenusDisabledAndSaysWhy) {
    start(); // no region yet
    test::writeFile(dir.file("bad.rgn"), "12 10 x\r\n");
    dialogs.choices = {dir.file("bad.rgn"), dir.file("missing.fld")};
    logic.ChangeArea();
    EXPECT_FALSE(ws.model.RegionLoaded);
    EXPECT_FALSE(logic.menuState().layers || logic.menuState().save);
    EXPECT_TRUE(view.children.empty());
    ASSERT_FALSE(msg.log.empty());
    EXPECT_EQ(msg.log.back().kind, "error");
    EXPECT_NE(msg.log.back().text.find("bad.rgn"), std::string::npos);
    msg.log.clear();
    // The open fails with exactly one message naming the file, and still no window appears.
    logic.FileOpen();
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_NE(msg.log[0].text.find("missing.fld"), std::string::npos);
    EXPECT_TRUE(view.children.empty());
    // Model input needs a region.
    dialogs.choices = {dir.file("model.fld")};
    logic.SaveForOrvaneModel();
    EXPECT_TRUE(msg.has("error", "Region is not defined! Use File Change Area item"));
    EXPECT_FALSE(fs::exists(dir.file("model.fld")));
}

// A damaged field file costs nothing: the region and fields in memory (perhaps the only
// copy of an interpolation) stay with their station session, and get a window again.
TEST_F(MainFormLogicTest, AFailedOpenKeepsThePreviousFields) {
    // The choices are small, damaged, small: the second open fails, the third succeeds.
    placeDefaultRegion();
    start();
    test::writeFile(dir.file("small.fld"), SmallFieldFile);
    test::writeFile(dir.file("damaged.fld"), "     0.0     1     x\r\n");
    dialogs.choices = {dir.file("small.fld"), dir.file("damaged.fld"), dir.file("small.fld")};
    logic.FileOpen();
    // Opening the station session and switching to temperature give the failed open state to keep.
    logic.stationSession();
    logic.FieldItemClick(fTemperature);
    msg.log.clear();
    logic.FileOpen();
    ASSERT_EQ(msg.log.size(), 1u);
    EXPECT_EQ(msg.log[0].kind, "error");
    EXPECT_NE(msg.log[0].text.find("damaged.fld"), std::string::npos);
    EXPECT_TRUE(ws.model.RegionLoaded);
    EXPECT_EQ(ws.model.iEnd, 2);
    // Cell 2,1 of small.fld has 4.50 in its second layer, so the fields read earlier are still
    // there.
    EXPECT_FLOAT_EQ(ws.model.Temperature(2, 1, 2), 4.5f);
    EXPECT_EQ(ws.model.CurField, fTemperature);
    EXPECT_EQ(ws.FieldFileName, dir.file("small.fld"));
    EXPECT_EQ(view.caption, "Quorlen (small.fld) ");
    EXPECT_TRUE(logic.menuState().layers && logic.menuState().save);
    EXPECT_TRUE(logic.IsDatabaseOpen);
    EXPECT_EQ(view.children.size(), 1u);
    // A load that succeeds closes the session with the windows.
    logic.FileOpen();
    EXPECT_FALSE(logic.IsDatabaseOpen);
    EXPECT_EQ(ws.model.CurField, fSalinity);
}

// A file is read and checked before anything of the session goes: a refused one leaves
// every window, the station session and its cell data as they were.
TEST_F(MainFormLogicTest, ARefusedFileLeavesTheWindowsAndTheStationSessionOpen) {
    placeDefaultRegion();
    start();
    test::writeFile(dir.file("small.fld"), SmallFieldFile);
    // full.nc is written from the loaded fields, and cut.nc is its first half, so that netCDF file
    // is broken only partway through.
    dialogs.choices = {dir.file("small.fld"), dir.file("full.nc")};
    logic.FileOpen();
    logic.SaveAsNetCdf();
    const std::string nc = test::readFile(dir.file("full.nc"));
    test::writeFile(dir.file("cut.nc"), nc.substr(0, nc.size() / 2));
    test::writeFile(dir.file("garbage.fld"), "\x01\x02 not a field file\r\n");
    test::writeFile(dir.file("empty.fld"), "");
    test::writeFile(dir.file("random.ufld"), std::string("\x7f\x13\x00\x00", 4) + " random bytes");
    test::writeFile(dir.file("bad.rgn"), "12 10 x\r\n");
    logic.stationSession();
    ws.CellDataFileName = dir.file("cells.dat");
    const auto closedBefore = view.closedAll;
    // Each refused file must report its own name and leave the windows, session, cell data name,
    // fields and menus as they were.
    for (const char* name : {"garbage.fld", "empty.fld", "random.ufld", "cut.nc", "bad.rgn"}) {
        SCOPED_TRACE(name);
        msg.log.clear();
        dialogs.choices = {dir.file(name)};
        // Region files go through Change Area; all others through File > Open.
        if (fs::path(name).extension() == ".rgn")
            logic.ChangeArea();
        else
            logic.FileOpen();
        ASSERT_FALSE(msg.log.empty());
        EXPECT_EQ(msg.log.back().kind, "error");
        EXPECT_NE(msg.log.back().text.find(name), std::string::npos) << msg.log.back().text;
        EXPECT_EQ(view.closedAll, closedBefore);
        EXPECT_EQ(view.children.size(), 1u);
        EXPECT_TRUE(logic.IsDatabaseOpen);
        EXPECT_EQ(ws.CellDataFileName, dir.file("cells.dat"));
        EXPECT_EQ(ws.model.iEnd, 2); // the fields of small.fld
        EXPECT_TRUE(logic.menuState().layers && logic.menuState().save);
    }
    // A region that is taken ends the session and shows its depth, as start-up does.
    const int drawingsBefore = view.defaultDrawings;
    dialogs.choices = {dir.file("bs9260.rgn")};
    logic.ChangeArea();
    EXPECT_GT(view.closedAll, closedBefore);
    EXPECT_FALSE(logic.IsDatabaseOpen);
    EXPECT_EQ(view.children.size(), 1u);
    EXPECT_EQ(view.defaultDrawings, drawingsBefore + 1);
    EXPECT_EQ(ws.model.CurField, fDepth);
}

// The settings file has no default region entry, so the region file placed beside the program is
// not loaded.
TEST_F(MainFormLogicTest, WorkingDirectoryAndDefaultArea) {
    placeDefaultRegion();
    test::writeFile(settingsFile(), "minDel=0.9\r\nkeep=me\r\n");
    start();
    EXPECT_FALSE(ws.model.RegionLoaded); // the settings name no default region

    ws.WorkDir = "/w";
    // The choices are a folder for the first call, a cancel for the second, and the region for
    // ChangeArea.
    dialogs.choices = {dir.dir.path().string(), "", dir.file("bs9260.rgn")};
    logic.SetWorkingDirectory();
    // The dialog title shows the working folder before the change, and the dialog opens there.
    EXPECT_EQ(dialogs.calls.back().title, "Current working directory: /w");
    EXPECT_EQ(dialogs.calls.back().dir, "/w");
    EXPECT_EQ(ws.WorkDir, dir.dir.path().string());
    logic.SetWorkingDirectory(); // cancelled
    EXPECT_EQ(ws.WorkDir, dir.dir.path().string());

    logic.ChangeArea();
    // Setting the default appends the entry and keeps the other lines in their order.
    logic.SetCurrentAreaAsDefault();
    EXPECT_EQ(test::readFile(settingsFile()),
              "minDel=0.9\r\nkeep=me\r\nDefaultRegionFileName=" + dir.file("bs9260.rgn") + "\r\n");
}

// The current directory is moved to a start folder so the script's relative output name can be
// checked against it.
TEST_F(MainFormLogicTest, BatchModeRunsTheScriptAndExits) {
    placeDefaultRegion();
    fs::path startup = dir.dir.path() / "start";
    fs::create_directory(startup);
    fs::current_path(startup);
    test::writeFile(dir.file("start/run.qs"), "save out.fld T S\nmessage \"done, all\"\n");
    logic.setScriptCommands(programScriptCommands());
    // In batch mode the window is minimized, the script runs, and start-up asks to exit with code
    // 0.
    start({CommandLine::Kind::RunScript, dir.file("start/run.qs"), true});
    EXPECT_TRUE(view.minimized);
    EXPECT_TRUE(outcome.exit);
    EXPECT_EQ(outcome.exitCode, 0);
    EXPECT_EQ(fs::current_path(), startup);       // back where it started
    EXPECT_TRUE(fs::exists(startup / "out.fld")); // relative to the starting folder
    EXPECT_TRUE(msg.has("information", "done, all"));
    // The script never asks for a window, so none is made.
    EXPECT_TRUE(view.children.empty());
}

// Without unattended mode, a failed script leaves the window open and skips the lines after the
// failure.
TEST_F(MainFormLogicTest, AFailedScriptExitsOnlyWhenUnattended) {
    placeDefaultRegion();
    test::writeFile(dir.file("run.qs"), "region missing.rgn\nmessage never\n");
    logic.setScriptCommands(programScriptCommands());
    start({CommandLine::Kind::RunScript, dir.file("run.qs"), true});
    EXPECT_FALSE(outcome.exit); // a person sees the error; the window stays
    EXPECT_FALSE(msg.has("information", "never"));
    ASSERT_FALSE(msg.log.empty());
    // The error names the script file and line, then the command that failed.
    EXPECT_NE(msg.log.back().text.find("run.qs, line 1: \"region\" failed: "), std::string::npos)
        << msg.log.back().text;

    // Unattended, the same failure asks to exit with code 1; a Terminate command also exits, with
    // a non-zero code.
    logic.setUnattended(true);
    outcome = logic.FormShow({CommandLine::Kind::RunScript, dir.file("run.qs"), true});
    EXPECT_TRUE(outcome.exit);
    EXPECT_EQ(outcome.exitCode, 1);
    outcome = logic.FormShow({CommandLine::Kind::Terminate, "", true});
    EXPECT_TRUE(outcome.exit);
    EXPECT_NE(outcome.exitCode, 0);
}

// The first script fails at its first line because no region is loaded, and early.fld is never
// written.
TEST_F(MainFormLogicTest, ShellScriptCommandsLoadAndWriteFiles) {
    start();
    logic.setScriptCommands(programScriptCommands());
    fs::copy_file(test::bundledData("tiny.rgn"), dir.file("t.rgn"));
    test::writeFile(dir.file("s.fld"), SmallFieldFile);
    test::writeFile(dir.file("a.qs"), "save early.fld a b\nmessage no\n");
    EXPECT_FALSE(logic.runScriptFile(dir.file("a.qs")));
    EXPECT_NE(msg.log.back().text.find("Region is not defined!"), std::string::npos);
    EXPECT_FALSE(fs::exists(dir.file("early.fld")));

    // StartupDir is set to the folder the scripts are in, so relative names resolve there.
    ws.StartupDir = dir.dir.path().string();
    test::writeFile(dir.file("b.qs"), "region t.rgn\nsavemodel m.fld\nopen s.fld\n"
                                      "save \"o u t.fld\" \"T, 1\" S\n");
    // Loading the region, writing model input, opening fields and saving with quoted names all
    // succeed in one run.
    EXPECT_TRUE(logic.runScriptFile(dir.file("b.qs")));
    EXPECT_EQ(ws.RegionFileName, dir.file("t.rgn"));
    EXPECT_TRUE(fs::exists(dir.file("m.fld")));
    EXPECT_EQ(ws.FieldFileName, dir.file("s.fld"));
    EXPECT_EQ(view.caption, "Quorlen (s.fld) ");
    // Quoted arguments keep their spaces and commas, so "T, 1" becomes a single field name in the
    // saved header.
    EXPECT_NE(test::readFile(dir.file("o u t.fld")).find(" 'T, 1'  'S' \r\n"), std::string::npos);
}

} // namespace
} // namespace quorlen
