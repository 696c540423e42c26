#include "core/Model.h"

#include <gtest/gtest.h>

using namespace quorlen;

namespace {
// A 3 x 2 grid with boundaries 0, 10, 20 (3 layers).
Model smallModel(double minDel, std::initializer_list<float> depths) {
    Model m;
    m.iEnd = 3;
    m.jEnd = 2;
    m.nLayers = 3;
    m.LayerDepth[1] = 10;
    m.LayerDepth[2] = 20;
    m.minDel = minDel;
    m.allocateDepth();
    auto d = depths.begin();
    for (int j = 1; j <= 2; ++j)
        for (int i = 1; i <= 3; ++i)
            m.Depth(i, j) = *d++;
    m.setupRegion();
    m.RegionLoaded = true;
    return m;
}
} // namespace

TEST(Model, CountsLayersStrictlyAboveMinDel) {
    Model m = smallModel(0.9, {0, 12, 10.5, 10.9, 25, 10.91f});
    EXPECT_EQ(m.LayerCount(1, 1), 0);
    EXPECT_EQ(m.LayerCount(2, 1), 2);
    EXPECT_EQ(m.LayerCount(3, 1), 1);
    EXPECT_EQ(m.LayerCount(1, 2), 1); // 10.9 - 10 is not more than 0.9 in double
    EXPECT_EQ(m.LayerCount(2, 2), 3);
    EXPECT_EQ(m.LayerCount(3, 2), 2);
    EXPECT_FLOAT_EQ(m.Thickness(3, 1, 1), 10.5f);
    EXPECT_FLOAT_EQ(m.Thickness(2, 1, 2), 2.0f);
    EXPECT_FLOAT_EQ(m.Thickness(2, 2, 3), 5.0f);
}

TEST(Model, CellValueLookup) {
    Model m = smallModel(0.9, {0, 12, 10.5, 10.9, 25, 10.91f});
    m.Temperature(2, 2, 1) = 5;
    m.Temperature(2, 2, 3) = 7;
    EXPECT_EQ(m.cellValue(fTemperature, 2, 2, 0), 7.0); // bottom layer
    EXPECT_EQ(m.cellValue(fTemperature, 2, 2, 1), 5.0);
    EXPECT_FALSE(m.cellValue(fTemperature, 3, 1, 2)); // deeper than the cell
    EXPECT_FALSE(m.cellValue(fTemperature, 1, 1, 1)); // land
    EXPECT_FALSE(m.cellValue(fTemperature, 4, 1, 1)); // outside
    EXPECT_EQ(m.cellValue(fDepth, 2, 2, 3), 25.0);    // layer ignored for 2D fields
    EXPECT_FALSE(m.cellValue(fWind, 2, 2, 1));
    m.Temperature(2, 2, 1) = MissingValue;
    EXPECT_FALSE(m.cellValue(fTemperature, 2, 2, 1));
    EXPECT_EQ(m.Temperature.presence(), NoDataMarker);
}

TEST(Model, LayerOfDepth) {
    Model m = smallModel(0.9, {1, 1, 1, 1, 1, 1});
    EXPECT_EQ(m.LayerOfDepth(10, 1, 4), 1);
    EXPECT_EQ(m.LayerOfDepth(10.01, 1, 4), 2);
    EXPECT_EQ(m.LayerOfDepth(25, 1, 4), 3);
    EXPECT_EQ(m.LayerOfDepth(-1, 1, 4), 1);
}

TEST(Model, TimeStampText) {
    Model m;
    m.TimeStamp = 2005123112.5;
    EXPECT_EQ(m.timeStampText(), "2005-12-31 12:30:00");
    m.TimeStamp = 2005031512.99999;
    EXPECT_EQ(m.timeStampText(), "2005-03-15 13:00:00");
    // Carries past the end of a month go on into the calendar.
    m.TimeStamp = 2005013123.99999;
    EXPECT_EQ(m.timeStampText(), "2005-02-01 00:00:00");
    m.TimeStamp = 2004022823.99999; // leap year
    EXPECT_EQ(m.timeStampText(), "2004-02-29 00:00:00");
    m.TimeStamp = 2005123123.99999;
    EXPECT_EQ(m.timeStampText(), "2006-01-01 00:00:00");
    // Stamps that are no date at all are written as they stand, never refused.
    m.TimeStamp = 0;
    EXPECT_EQ(m.timeStampText(), "0000-00-00 00:00:00");
    m.TimeStamp = 1e30;
    EXPECT_FALSE(m.timeStampText().empty());
}

TEST(Model, EdgeCasesOfLayersAndLookup) {
    // One layer: every cell deeper than minDel has it, as thick as the cell is deep.
    Model one;
    one.iEnd = 2;
    one.jEnd = 1;
    one.nLayers = 1;
    one.minDel = 0.1;
    one.allocateDepth();
    one.Depth(1, 1) = 0.1f;
    one.Depth(2, 1) = 42;
    one.setupRegion();
    EXPECT_EQ(one.LayerCount(1, 1), 1); // 0.1f is a hair above 0.1 in double
    EXPECT_EQ(one.LayerCount(2, 1), 1);
    EXPECT_FLOAT_EQ(one.Thickness(2, 1, 1), 42);

    // Depth exactly boundary + minDel: no next layer.
    Model m = smallModel(0.5, {10.5f, 20.5f, 0, 0, 0, 0});
    EXPECT_EQ(m.LayerCount(1, 1), 1);
    EXPECT_EQ(m.LayerCount(2, 1), 2);

    // Field 204 is the speed of the components, whatever the scalar column holds.
    m.isModelResult = true;
    m.setupRegion();
    m.UVel(2, 1, 1) = 3;
    m.VVel(2, 1, 1) = 4;
    m.Velocity(2, 1, 1) = 99;
    EXPECT_EQ(m.cellValue(fVelocity, 2, 1, 1), 5.0);
    m.Level(2, 1) = 0.25f;
    EXPECT_EQ(m.cellValue(fLevel, 2, 1, 7), 0.25); // 2D fields ignore the layer

    // Release keeps Depth; a region not loaded is not released again.
    m.RegionLoaded = true;
    m.release();
    EXPECT_FALSE(m.RegionLoaded);
    EXPECT_FALSE(m.Temperature.allocated());
    EXPECT_FALSE(m.UVel.allocated());
    EXPECT_TRUE(m.Depth.allocated());
    EXPECT_FALSE(m.cellValue(fDepth, 1, 1, 1));
}

TEST(Model, SelectionAfterALoad) {
    Model m;
    m.setDefaultFieldNames();
    for (int f : {fSalinity, fTemperature})
        m.fieldName(f).clear();
    m.CurLayer = 4;
    m.selectDefaults();
    EXPECT_EQ(m.CurField, fSubstance);
    EXPECT_EQ(m.CurLayer, 1);
    for (int f = FirstField; f <= LastField; ++f)
        m.fieldName(f).clear();
    m.selectDefaults();
    EXPECT_EQ(m.CurField, fWind); // none named: the last slot
}
