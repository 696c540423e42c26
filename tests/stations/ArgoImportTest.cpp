// Argo profile files: a multi-profile file with delayed-mode, real-time and unplaced
// profiles, the quality flags of levels and values, and the files that are refused.
#include "stations/ArgoImport.h"

#include "core/FileError.h"
#include "stations/StationStore.h"
#include "tests/support/ArgoFixture.h"
#include "tests/support/TestSupport.h"

#include <SQLiteCpp/Statement.h>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace quorlen;
using namespace quorlen::test;
namespace fs = std::filesystem;

namespace {

TEST(ArgoImport, ProfilesBecomeStationsWithTheirFlags) {
    TempDir dir;
    writeArgoFile(dir.file("floats_prof.nc"));
    std::vector<std::string> notes;
    const IcesDataset d = readArgoDataset({dir.file("floats_prof.nc")}, 4, notes);
    EXPECT_EQ(d.db_filename, dir.file("floats_prof.sqlite"));
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0], dir.file("floats_prof.nc") +
                            ": profile 3 (3901602_007) has a position flagged bad (POSITION_QC "
                            "4); left out");
    EXPECT_EQ(notes[1], "3 stations, 4 samples; Temperature 4, Salinity 2 values");

    SQLite::Database db = openStationFile(d.db_filename);
    SQLite::Statement q(db, "select id, Ship, Latitude, Longitude, ObsDate, ObsDep, TEMP, qTEMP, "
                            "SALIN, qSALIN from HydroChem order by id, ObsDep");
    struct Expected {
        std::string id, ship;
        double lat, lon;
        std::string date;
        double depth, temp;
        int qTemp;
        double salt;
        int qSalt;
    } expected[] = {
        // Adjusted in real time: the adjusted values.
        {"3901602_008", "Argo 3901602", 20, 10, "2020-04-04 00:00:00", 0.9938915344317926, 1.5, 1,
         NAN, 0},
        // Delayed mode: adjusted values; temperature flag 3 is questionable (9), salinity
        // flag 5 is modified data (3). The level whose adjusted pressure is bad is left out.
        {"4903224_012", "Argo 4903224", -40, -60, "2020-04-01 20:36:18", 9.923154870443842, 8.5, 9,
         34.5, 3},
        // Real time: raw values; temperature 3 is questionable at level 2, salinity 4 (bad)
        // is not stored and 5 is modified.
        {"4903224_013", "Argo 4903224", 10, -30, "2020-04-02 12:00:00", 4.971688295680878, 12.5, 1,
         NAN, 0},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.id);
        ASSERT_TRUE(q.executeStep());
        EXPECT_EQ(q.getColumn(0).getString(), e.id);
        EXPECT_EQ(q.getColumn(1).getString(), e.ship);
        EXPECT_EQ(q.getColumn(2).getDouble(), e.lat);
        EXPECT_EQ(q.getColumn(3).getDouble(), e.lon);
        EXPECT_EQ(q.getColumn(4).getString(), e.date);
        EXPECT_NEAR(q.getColumn(5).getDouble(), e.depth, 1e-9); // TEOS-10 (gsw.z_from_p)
        EXPECT_EQ(q.getColumn(6).getDouble(), e.temp);
        EXPECT_EQ(q.getColumn(7).getInt(), e.qTemp);
        EXPECT_EQ(q.getColumn(9).getInt(), e.qSalt);
        if (e.qSalt > 0) {
            EXPECT_EQ(q.getColumn(8).getDouble(), e.salt);
        }
    }
    ASSERT_TRUE(q.executeStep()); // the real-time profile's second level
    EXPECT_EQ(q.getColumn(6).getDouble(), 12);
    EXPECT_EQ(q.getColumn(7).getInt(), 9);
    EXPECT_EQ(q.getColumn(8).getDouble(), 35.5);
    EXPECT_EQ(q.getColumn(9).getInt(), 3);
    EXPECT_FALSE(q.executeStep());
}

TEST(ArgoImport, DamagedFilesAreRefusedNamingTheVariable) {
    TempDir dir;
    struct Case {
        std::string skip, message;
    } cases[] = {{"JULD", "the variable JULD is missing"},
                 {"PSAL_ADJUSTED_QC", "the variable PSAL_ADJUSTED_QC is missing"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.skip);
        const std::string path = dir.file("bad.nc");
        writeArgoFile(path, c.skip);
        std::vector<std::string> notes;
        try {
            readArgoDataset({path}, 4, notes);
            ADD_FAILURE() << "accepted";
        } catch (const FileError& e) {
            EXPECT_EQ(std::string(e.what()), path + ": " + c.message);
        }
        EXPECT_FALSE(fs::exists(dir.file("bad.sqlite")));
    }
    writeFile(dir.file("text.nc"), "CDF? not really\n");
    std::vector<std::string> notes;
    EXPECT_THROW(readArgoDataset({dir.file("text.nc")}, 4, notes), FileError);
    EXPECT_FALSE(fs::exists(dir.file("text.sqlite")));
}

} // namespace
