// The station map's interpolation items on a real session: which slot receives the result,
// the questions on the way, the name the slot gets, and what "Fill cells" leaves empty.
#include "analysis/InterpolationItems.h"

#include "core/Coordinates.h"
#include "core/RegionFile.h"
#include "core/Workspace.h"
#include "stations/HydroChemLoader.h"
#include "stations/StationSession.h"
#include "tests/stations/StationFixture.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

using test::ScriptedMessages;

struct Items {
    test::TempDir dir;
    Workspace ws;
    ScriptedMessages msg;
    NoProgress progress;
    std::unique_ptr<StationSession> s;
    GriddedDataLogic dialog;

    Items() {
        ws.settings.loadFile(dir.file("quorlen.ini"), dir.file("quorlen.servers"));
        loadRegion(ws, test::bundledData("tiny.rgn"), msg);
        s = std::make_unique<StationSession>(ws, msg, dir.file("embed.sqlite"));
        s->CellDataFileName = dir.file("ruvodata.txt");
        s->requestArea = {1, 12, 1, 10};
        // Two stations in open water, temperature 10.5 at 5 m (salinity absent).
        std::vector<std::string> lines{test::namesLine(), test::typesLine()};
        for (auto [i, j] : {std::pair{8, 5}, {10, 8}}) {
            auto [lat, lon] = latLonOf(ws.model, ws.projection, i, j);
            lines.push_back(
                test::rowLine(1, "S" + std::to_string(i), lat, lon, "1985-08-10 10:00:00", 5));
        }
        insertHydroChemLines(s->store(), lines, 2, 3, "rows");
        dialog.FormCreate(ws.settings);
        dialog.AveragingCellSize = ws.model.CellSize; // blocks of one cell
        dialog.InterpolDistance = 20 * ws.model.CellSize;
        dialog.ExtrapolDistance = 5 * ws.model.CellSize;
    }
};

TEST(InterpolationItems, FillCellsLoadsOnlyTheBlockMeans) {
    Items t;
    t.dialog.FormShow(t.ws.model); // first slot empty: it is chosen
    FillCellsItemClick(t.ws, *t.s, t.dialog, 0, t.progress);
    const Model& m = t.ws.model;
    EXPECT_EQ(m.fieldName(fSalinity), "Temperature");
    long values = 0;
    for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 10; ++j)
            for (int k = 1; k <= m.LayerCount(i, j); ++k)
                if (m.Salinity(i, j, k) > -999.0f) ++values;
    EXPECT_EQ(values, 2);
    EXPECT_FLOAT_EQ(m.Salinity(8, 5, 1), 10.5f);
}

TEST(InterpolationItems, AnAveragingCellWiderThanTheRegionIsRefusedClearly) {
    Items t;
    t.dialog.FormShow(t.ws.model);
    t.dialog.AveragingCellSize = 13 * t.ws.model.CellSize; // the region is 12 cells wide
    try {
        FillCellsItemClick(t.ws, *t.s, t.dialog, 0, t.progress);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("The averaging cell (24.076 km) is larger than the "
                                             "region (22.224 km across)"),
                  std::string::npos)
            << e.what();
    }
    t.dialog.AveragingCellSize = 12 * t.ws.model.CellSize; // as wide as the region: one block
    FillCellsItemClick(t.ws, *t.s, t.dialog, 0, t.progress);
}

TEST(InterpolationItems, SalinityQuestionKeepsTheSecondSlotWhenAnsweredNo) {
    Items t;
    t.ws.model.Salinity.presence() = 0;
    t.ws.model.Temperature.presence() = 0;
    t.dialog.FormShow(t.ws.model); // both slots hold data: "second" is preselected
    ScriptedMessages answers;
    answers.answers = {Answer::No};
    InterpolButtonClick(t.ws, *t.s, t.dialog, 1, answers, t.progress); // SALIN
    EXPECT_TRUE(answers.has("confirm", "Salinity field must be first for hydrodynamic task. "
                                       "Would you like to put it on the first place?"));
    EXPECT_EQ(t.ws.model.fieldName(fTemperature), "Salinity");
    // No salinity observations: every cell of the second slot is empty and reported.
    EXPECT_LT(t.ws.model.Temperature(8, 5, 1), -999.0f);

    ScriptedMessages yes;
    yes.answers = {Answer::Yes, Answer::No};
    t.dialog.ReplaceFirstField = true;
    InterpolButtonClick(t.ws, *t.s, t.dialog, 0, yes, t.progress); // TEMP moves to second
    EXPECT_FALSE(t.dialog.ReplaceFirstField);
    EXPECT_EQ(t.ws.model.fieldName(fTemperature), "Temperature");
    EXPECT_NEAR(t.ws.model.Temperature(9, 6, 1), 10.5, 1e-4);
}

} // namespace
} // namespace quorlen
