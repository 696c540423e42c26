// The "Gridded data" dialog without widgets: defaults, what it shows, minimums, storing as
// default, the plausibility warning and the slot questions.
#include "analysis/GriddedDataLogic.h"

#include "core/Model.h"
#include "core/Settings.h"
#include "tests/analysis/GridFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

using test::ScriptedMessages;
using test::TempDir;

// Settings are read from files in a fresh temporary directory, so values that one test stores are
// not seen by another.
struct Fixture {
    TempDir dir;
    Settings settings;
    Fixture() { settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers")); }
};

TEST(GriddedDataLogic, DistancesComeFromTheSettingsOrAllFromTheDefaults) {
    Fixture f;
    GriddedDataLogic g;
    g.FormCreate(f.settings);
    EXPECT_EQ(g.InterpolDistance, 500000);
    EXPECT_EQ(g.ExtrapolDistance, 50000);
    EXPECT_EQ(g.VertInterpolDistance, 50);
    EXPECT_EQ(g.VertExtrapolDistance, 30);
    EXPECT_EQ(g.AveragingCellSize, 10000);

    // One unreadable AveragingCellSize, empty or not a number, sends every distance to the
    // fallback values below. That includes the readable VertExtrapolationDistance of 30.0, which
    // comes back as 10.
    for (const char* bad : {"", "ten"}) {
        f.settings.setValue("VertExtrapolationDistance", "30.0");
        f.settings.setValue("AveragingCellSize", bad);
        g.FormCreate(f.settings);
        EXPECT_EQ(g.InterpolDistance, 999999) << bad;
        EXPECT_EQ(g.ExtrapolDistance, 9999);
        EXPECT_EQ(g.VertInterpolDistance, 50);
        EXPECT_EQ(g.VertExtrapolDistance, 10);
        EXPECT_EQ(g.AveragingCellSize, 999);
    }
}

TEST(GriddedDataLogic, ShowPreselectsTheSlotAndRoundsToTwoDigits) {
    Model m;
    test::makeGrid(m, 2, 2, 1000, {}, [](int, int) { return 5.0; });
    GriddedDataLogic g;
    // Slots without a name (nothing loaded yet) still get captions to choose them by.
    g.FormShow(m);
    EXPECT_EQ(g.form.placeCaptions[0], "First field (empty)");
    EXPECT_EQ(g.form.placeCaptions[1], "Second field (empty)");

    m.setDefaultFieldNames();
    g.InterpolDistance = 500000;
    g.ExtrapolDistance = 9999;
    g.AveragingCellSize = 10000;
    g.VertInterpolDistance = 46;
    g.VertExtrapolDistance = 250;

    m.Temperature.presence() = 0; // only the second slot holds data
    g.FormShow(m);
    EXPECT_TRUE(g.ReplaceFirstField);
    EXPECT_EQ(g.form.rgSelectPlace, 0);
    EXPECT_FALSE(g.form.rgSelectPlaceEnabled);
    EXPECT_EQ(g.form.placeCaptions[0], "Salinity");
    // Horizontal distances and the averaging cell are shown divided by 1000, and vertical ones as
    // they are: 500000 as 500, 9999 as 10.00, 46 as 46.0.
    EXPECT_EQ(g.form.tfInterpolDistance, "500"); // not the exponent form "5E02"
    EXPECT_EQ(g.form.tfExtrapolDistance, "10.00");
    EXPECT_EQ(g.form.tfSizeOfAveragingCell, "10.00");
    EXPECT_EQ(g.form.tfVertInterpolDistance, "46.0");
    EXPECT_EQ(g.form.tfVertExtrapolDistance, "250");
    g.InterpolDistance = 999999; // rounds up to a further integer digit
    g.FormShow(m);
    EXPECT_EQ(g.form.tfInterpolDistance, "1000");

    // Once Salinity's presence is also 0, the second slot is preselected and the choice is enabled
    // again.
    m.Salinity.presence() = 0;
    g.FormShow(m);
    EXPECT_FALSE(g.ReplaceFirstField);
    EXPECT_EQ(g.form.rgSelectPlace, 1);
    EXPECT_TRUE(g.form.rgSelectPlaceEnabled);
}

TEST(GriddedDataLogic, OkRaisesToMinimumsAndStoresDefaultsThatReadBack) {
    Fixture f;
    GriddedDataLogic g;
    g.form.rgSelectPlace = 1;
    g.form.tfInterpolDistance = "0.001";
    g.form.tfExtrapolDistance = "0";
    g.form.tfVertInterpolDistance = "-5";
    g.form.tfVertExtrapolDistance = "250";
    g.form.tfSizeOfAveragingCell = "12.3";
    g.form.chkDefault = true;
    ScriptedMessages msg;
    // Horizontal entries and the averaging cell are read as thousands, so 12.3 becomes 12300. With
    // 1000 passed first, 0.001 is raised to 2000, 0 to 1000, and a vertical reach of -5 to 0.
    ASSERT_TRUE(g.btOKClick(1000, f.settings, msg));
    EXPECT_TRUE(msg.log.empty()); // stored as default: no plausibility warning
    EXPECT_FALSE(g.ReplaceFirstField);
    EXPECT_EQ(g.InterpolDistance, 2000);
    EXPECT_EQ(g.ExtrapolDistance, 1000);
    EXPECT_EQ(g.VertInterpolDistance, 0);
    EXPECT_EQ(g.VertExtrapolDistance, 250);
    EXPECT_EQ(g.AveragingCellSize, 12300);
    // Defaults are stored in exponent form, which FormCreate reads back below.
    EXPECT_EQ(f.settings.value("InterpolationDistance"), "2E03");
    EXPECT_EQ(f.settings.value("VertExtrapolationDistance"), "2.5E2");

    Settings reread;
    reread.loadFile(f.settings.IniFileName(), f.settings.ServersFileName());
    GriddedDataLogic h;
    h.FormCreate(reread);
    EXPECT_EQ(h.InterpolDistance, 2000);
    EXPECT_EQ(h.VertInterpolDistance, 0);
    EXPECT_EQ(h.VertExtrapolDistance, 250);
    EXPECT_EQ(h.AveragingCellSize, 12000); // two significant digits
}

TEST(GriddedDataLogic, StrangeValuesAreQuestioned) {
    Fixture f;
    const std::string warning =
        "Parameters of interpolation/extrapolation look strange. Are you sure they are "
        "correct? (Check \"Set as default\" to avoid this warning in future)";
    // The first row passes without a question. Each other row holds one entry just past a limit
    // (4.9, 10.1, 19, 101, 9, 51 or 10.5), which brings the confirmation.
    struct Case {
        const char *interpol, *extrapol, *vi, *ve, *avg;
        bool strange;
    } cases[] = {
        {"5", "10", "20", "10", "10", false},  {"4.9", "10", "20", "10", "10", true},
        {"5", "10.1", "20", "10", "10", true}, {"5", "10", "19", "10", "10", true},
        {"5", "10", "101", "10", "10", true},  {"5", "10", "50", "9", "10", true},
        {"5", "10", "50", "51", "10", true},   {"5", "10", "50", "50", "10.5", true},
    };
    for (const Case& c : cases) {
        GriddedDataLogic g;
        g.form.tfInterpolDistance = c.interpol;
        g.form.tfExtrapolDistance = c.extrapol;
        g.form.tfVertInterpolDistance = c.vi;
        g.form.tfVertExtrapolDistance = c.ve;
        g.form.tfSizeOfAveragingCell = c.avg;
        ScriptedMessages msg;
        // No is the answer to the plausibility question, so a strange row makes btOKClick return
        // false and an accepted row makes it return true.
        msg.answers = {Answer::No};
        EXPECT_EQ(g.btOKClick(1000, f.settings, msg), !c.strange) << c.interpol << " " << c.vi;
        EXPECT_EQ(msg.has("confirm", warning), c.strange);
    }
    // An interpolation distance of 1 is questioned. Answering Yes accepts it, and it is still
    // raised to 2000.
    GriddedDataLogic g;
    g.form.tfInterpolDistance = "1";
    g.form.tfExtrapolDistance = g.form.tfVertInterpolDistance = "50";
    g.form.tfVertExtrapolDistance = g.form.tfSizeOfAveragingCell = "10";
    ScriptedMessages yes;
    yes.answers = {Answer::Yes};
    EXPECT_TRUE(g.btOKClick(1000, f.settings, yes));
    EXPECT_EQ(g.InterpolDistance, 2000);
    // An unreadable entry fails EditExit, and btOKClick then returns false even with Yes scripted.
    g.form.tfExtrapolDistance = "x"; // cannot leave its edit
    EXPECT_FALSE(GriddedDataLogic::EditExit("x"));
    EXPECT_FALSE(g.btOKClick(1000, f.settings, yes));
}

TEST(GriddedDataLogic, SalinityFirstTemperatureSecond) {
    const std::string salQ = "Salinity field must be first for hydrodynamic task. Would you "
                             "like to put it on the first place?";
    const std::string tempQ = "Temperature field must be second for hydrodynamic task. Would "
                              "you like to put it on the second place?";
    // code goes to askPlace, first is the slot flag before the question and firstAfter is the flag
    // expected afterwards.
    struct Case {
        const char* code;
        bool first;
        Answer answer;
        const std::string* question; // null: no question
        bool firstAfter;
    } cases[] = {
        {"SALIN", false, Answer::No, &salQ, false}, {"salin", false, Answer::Yes, &salQ, true},
        {"SALIN", true, Answer::No, nullptr, true}, {"TEMP", true, Answer::Yes, &tempQ, false},
        {"Temp", true, Answer::No, &tempQ, true},   {"TEMP", false, Answer::No, nullptr, false},
        {"PO4P", true, Answer::No, nullptr, true},
    };
    for (const Case& c : cases) {
        GriddedDataLogic g;
        g.ReplaceFirstField = c.first;
        ScriptedMessages msg;
        msg.answers = {c.answer};
        // Codes match regardless of case. Salinity is asked about only when it is not first, and
        // temperature only when it is first. Yes moves the field and No leaves it. Other codes
        // bring no question.
        g.askPlace(c.code, msg);
        EXPECT_EQ(g.ReplaceFirstField, c.firstAfter) << c.code;
        if (c.question)
            EXPECT_TRUE(msg.has("confirm", *c.question)) << c.code;
        else
            EXPECT_TRUE(msg.log.empty()) << c.code;
    }
    // The averaging size is divided by the cell size and rounded up, so 10001 / 1000 gives 11. The
    // result is at least 1, as 0 shows.
    EXPECT_EQ(averagingBlockSide(10000, 1000), 10);
    EXPECT_EQ(averagingBlockSide(10001, 1000), 11);
    EXPECT_EQ(averagingBlockSide(0, 1000), 1);
}

} // namespace
} // namespace quorlen
