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
}
