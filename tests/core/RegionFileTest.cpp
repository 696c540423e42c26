#include "core/RegionFile.h"

#include "core/FileError.h"
#include "core/Palette.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using namespace quorlen;

namespace {

struct Loaded {
    Workspace ws;
    test::ScriptedMessages msg;
};

// Loads `text` as a region file; the workspace starts with minDel 0.1.
void loadText(Loaded& l, const std::string& text) {
    test::TempDir dir;
    std::string f = dir.file("r.rgn");
    test::writeFile(f, text);
    loadRegion(l.ws, f, l.msg);
}

} // namespace

TEST(RegionFile, LoadsTheBundledTinyRegion) {
    Loaded l;
    Model& m = l.ws.model;
    m.CurField = fTemperature;
    m.CurLayer = 3;
    loadRegion(l.ws, test::bundledData("tiny.rgn"), l.msg);

    EXPECT_TRUE(m.RegionLoaded);
    EXPECT_EQ(l.ws.RegionFileName, test::bundledData("tiny.rgn"));
    EXPECT_EQ(m.iBegin, 1);
    EXPECT_EQ(m.iEnd, 12);
    EXPECT_EQ(m.jEnd, 10);
    EXPECT_EQ(m.nLayers, 4);
    EXPECT_DOUBLE_EQ(m.CellSize, 1852);
    EXPECT_NEAR(m.LatOrigin, 55.2, 1e-12);
    EXPECT_NEAR(m.LonOrigin, 14.5, 1e-12);
    EXPECT_FALSE(m.Projected || m.HasOffsets);
    EXPECT_FLOAT_EQ(m.LayerDepth[3], 50);

    // The first row of the file is the northernmost; columns run west to east.
    EXPECT_FLOAT_EQ(m.Depth(6, 10), 3.5f);
    EXPECT_FLOAT_EQ(m.Depth(12, 1), 30.0f);
    EXPECT_FLOAT_EQ(m.Depth(2, 6), 4.0f); // the one-cell lake

    // The trailing number is minDel, and the user is told.
    EXPECT_DOUBLE_EQ(m.minDel, 0.5);
    EXPECT_TRUE(l.msg.has("information", "Min thickness of a layer (minDel) got new value"));
    int wet = 0;
    for (int i = 1; i <= 12; ++i)
        for (int j = 1; j <= 10; ++j)
            wet += m.LayerCount(i, j) > 0;
    EXPECT_EQ(wet, 78);
    EXPECT_EQ(m.LayerCount(4, 2), 0);   // 0.4 m is not more than 0.5
    EXPECT_EQ(m.LayerCount(10, 10), 1); // 10.5 m: boundary + minDel, no second layer

    // Only "Depth" is offered, selected with the surface layer; fields hold no data.
    for (int f = FirstField; f <= LastField; ++f)
        EXPECT_EQ(m.fieldName(f), f == fDepth ? "Depth" : "") << f;
    EXPECT_EQ(m.CurField, fDepth);
    EXPECT_EQ(m.CurLayer, 1);
    EXPECT_FALSE(m.holdsData(fTemperature));
    EXPECT_DOUBLE_EQ(m.TimeStamp, 0);
    EXPECT_DOUBLE_EQ(l.ws.display.palette(fDepth).max, 74.5); // display settings reset
}

TEST(RegionFile, LoadsTheBundledBalticRegion) {
    Loaded l;
    loadRegion(l.ws, test::bundledData("bs9260.rgn"), l.msg);
    const Model& m = l.ws.model;
    EXPECT_EQ(m.iEnd, 128);
    EXPECT_EQ(m.jEnd, 146);
    EXPECT_EQ(m.nLayers, 15);
    EXPECT_FLOAT_EQ(m.LayerDepth[14], 150);
    int sea = 0;
    for (int i = 1; i <= m.iEnd; ++i)
        for (int j = 1; j <= m.jEnd; ++j)
            sea += m.LayerCount(i, j) > 0;
    EXPECT_EQ(sea, 4830);
    EXPECT_TRUE(l.msg.log.empty()); // no trailing minDel
}

TEST(RegionFile, HeaderForms) {
    struct Case {
        const char* name;
        const char* text;
        int nLayers;
        double cellSize, xOffset, yOffset;
        bool hasOffsets, projected;
        float boundary1; // LayerDepth[1]
        float depth11;   // Depth(1, 1)
    } cases[] = {
        // One layer: no boundaries; the rest of the header line is skipped.
        {"one layer", "2 1 1 1000 5350 920 ignored\n7 8\n", 1, 1000, 0, 0, false, false, 0, 7},
        // Offsets follow a negative cell size; the rest of that line is skipped.
        {"offsets", "2 1 2 -9260 5350 920 100.5 -200 ignored\n10 ignored\n5 6\n", 2, 9260, 100.5,
         -200, true, false, 10, 5},
        {"projected", "2 1 2 -5000 9900 0 1e6 6e6\n10\n5 6\n", 2, 5000, 1e6, 6e6, true, true, 10,
         5},
        // Free format: values may wrap over lines.
        {"wrapped", "2\n1 3\n1000 5350\n920\n10\n20 ignored\n5\n6\n", 3, 1000, 0, 0, false, false,
         10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l;
        loadText(l, c.text);
        const Model& m = l.ws.model;
        EXPECT_EQ(m.nLayers, c.nLayers);
        EXPECT_DOUBLE_EQ(m.CellSize, c.cellSize);
        EXPECT_EQ(m.HasOffsets, c.hasOffsets);
        EXPECT_EQ(m.Projected, c.projected);
        EXPECT_DOUBLE_EQ(m.XOffset, c.xOffset);
        EXPECT_DOUBLE_EQ(m.YOffset, c.yOffset);
        EXPECT_FLOAT_EQ(m.LayerDepth[1], c.boundary1);
        EXPECT_FLOAT_EQ(m.Depth(1, 1), c.depth11);
        EXPECT_TRUE(l.msg.log.empty());
    }
}

TEST(RegionFile, DepthsHeightsAndEarlyEnd) {
    {
        SCOPED_TRACE("heights: a value below -0.01 turns the grid into heights");
        Loaded l;
        loadText(l, "3 1 1 1000 5350 920\n12 -5 3\n");
        EXPECT_FLOAT_EQ(l.ws.model.Depth(1, 1), 0);
        EXPECT_FLOAT_EQ(l.ws.model.Depth(2, 1), 5);
        EXPECT_FLOAT_EQ(l.ws.model.Depth(3, 1), 0);
    }
    {
        SCOPED_TRACE("-0.005 alone is a depth, and land");
        Loaded l;
        loadText(l, "2 1 1 1000 5350 920\n-0.005 8\n");
        EXPECT_FLOAT_EQ(l.ws.model.Depth(1, 1), -0.005f);
        EXPECT_EQ(l.ws.model.LayerCount(1, 1), 0);
        EXPECT_EQ(l.ws.model.LayerCount(2, 1), 1);
    }
    {
        SCOPED_TRACE("a file ending inside the rows leaves the rest as land");
        Loaded l;
        l.ws.model.minDel = 0.3;
        loadText(l, "3 2 1 1000 5350 920\n1 2 3\n4");
        const Model& m = l.ws.model;
        EXPECT_TRUE(m.RegionLoaded);
        EXPECT_FLOAT_EQ(m.Depth(3, 2), 3);
        EXPECT_FLOAT_EQ(m.Depth(1, 1), 4);
        EXPECT_FLOAT_EQ(m.Depth(2, 1), 0);
        EXPECT_EQ(m.LayerCount(3, 1), 0);
        EXPECT_DOUBLE_EQ(m.minDel, 0.3); // no trailing number: unchanged
        EXPECT_TRUE(l.msg.log.empty());
    }
    {
        SCOPED_TRACE("CR line ends and blank lines after the rows");
        Loaded l;
        loadText(l, "2 1 2 1000 5350 920\r10\r5 6\r\r\n  \r\n");
        EXPECT_FLOAT_EQ(l.ws.model.Depth(2, 1), 6);
        EXPECT_TRUE(l.msg.log.empty());
    }
}

TEST(RegionFile, BadFilesStopTheLoadAndLeaveTheModelReleased) {
    struct Case {
        const char* name;
        const char* text; // null: the file does not exist
        int line;         // line named in the error (0: none)
    } cases[] = {
        {"missing file", nullptr, 0},
        {"empty file", "", 1},
        {"truncated header", "12 10 4 1852\n", 2},
        {"truncated boundaries", "2 2 4 100 5350 920\n10 20", 2},
        {"header of zeros", "0 0 0 0 0 0\n", 1},
        {"too many layers", "2 2 1000 100 5350 920\n", 1},
        {"zero cell size", "2 2 1 0 5350 920\n", 1},
        {"negative rows", "2 -3 1 100 5350 920\n", 1},
        {"huge grid", "50000 50000 1 100 5350 920\n", 1},
        {"missing offsets", "2 1 1 -100 5350 920\n", 2},
        {"bad number in the rows", "3 1 1 100 5350 920\n1 x 3\n", 2},
        {"integer written as a real", "3.0 1 1 100 5350 920\n1 2 3\n", 1},
        {"bad trailing minDel", "1 1 1 100 5350 920\n5\nabc\n", 3},
        // Values no region can have, which would be written into files that cannot be read.
        {"cell size beyond any region", "2 1 1 1e308 5350 920\n1 2\n", 1},
        {"latitude south of the pole", "2 1 1 100 -9500 920\n1 2\n", 1},
        {"longitude past 360 degrees", "2 1 1 100 5350 40000\n1 2\n", 1},
        {"offset beyond the Earth", "2 1 1 -100 5350 920 1e12 0\n1 2\n", 1},
        {"boundaries that do not grow", "2 1 3 100 5350 920\n20 10\n1 2\n", 2},
        {"depth deeper than any sea", "2 1 1 100 5350 920\n1 20000\n", 0},
        {"height of an absurd sea", "2 1 1 100 5350 920\n1 -1e30\n", 0},
        // 100 km cells from 179.5 E reach 181.3 E; from 180.5 W they reach 176.9 W.
        {"across 180 degrees east", "3 1 1 100000 6000 17930\n5 5 5\n", 1},
        {"across 180 degrees west", "3 1 1 100000 6000 -18030\n5 5 5\n", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Loaded l;
        loadRegion(l.ws, test::bundledData("tiny.rgn"), l.msg); // a region was loaded before
        test::TempDir dir;
        std::string f = dir.file("bad.rgn");
        if (c.text) test::writeFile(f, c.text);
        try {
            loadRegion(l.ws, f, l.msg);
            ADD_FAILURE() << "no error";
        } catch (const FileError& e) {
            EXPECT_EQ(e.path(), f);
            EXPECT_EQ(e.line(), c.line) << e.what();
        }
        const Model& m = l.ws.model;
        EXPECT_FALSE(m.RegionLoaded);
        EXPECT_FALSE(m.LayerCount.allocated());
        EXPECT_FALSE(m.Temperature.allocated());
        EXPECT_EQ(l.ws.RegionFileName, f);
    }
}
