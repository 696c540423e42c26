// Layers and Fields menu rules and menu enabling.
#include "app/MenuModel.h"

#include <gtest/gtest.h>

namespace quorlen {
namespace {

// Tests how the layer and field menus are built from a Model, and the enabled and visible flags of
// a MenuState. buildLayerItems and buildFieldItems return MenuItem lists and also write the chosen
// CurLayer or CurField back into the model, so the tests inspect both; captions reduces a list to
// its text for comparison. The state test walks a MenuState through a loaded region, a drawing
// started and stopped, and a dropped region. fileMenuOpening is fed a 2x2 region whose Temperature
// and Salinity presence is cleared one after the other.
std::vector<std::string> captions(const std::vector<MenuItem>& items) {
    std::vector<std::string> v;
    for (const auto& it : items)
        v.push_back(it.caption);
    return v;
}

TEST(MenuModel, LayerItemsReadAsDepthRanges) {
    Model m;
    m.nLayers = 3;
    m.LayerDepth[1] = 10;
    m.LayerDepth[2] = 20;
    m.CurLayer = 0;
    // Item 0 is the bottom-layer entry; with depths 10 and 20, three layers read 0-10, 10-20 and
    // 20 down to the bottom. CurLayer 0 is moved to 1 and only that item is checked.
    auto items = buildLayerItems(m);
    EXPECT_EQ(captions(items), (std::vector<std::string>{" Bottom layer", "0.00 - 10.00m",
                                                         "10.00 - 20.00m", "20.00 - Bottom"}));
    EXPECT_EQ(items[0].hint, " Bottom layer");
    EXPECT_EQ(items[2].hint, " #2");
    EXPECT_EQ(items[3].name, "Layer3");
    EXPECT_EQ(items[3].tag, 3);
    EXPECT_TRUE(items[1].checked);
    EXPECT_EQ(std::count_if(items.begin(), items.end(), [](auto& i) { return i.checked; }), 1);
    EXPECT_EQ(m.CurLayer, 1);

    m.nLayers = 1;
    EXPECT_EQ(captions(buildLayerItems(m)),
              (std::vector<std::string>{" Bottom layer", "0.00 - Bottom"}));
    m.nLayers = 2;
    // 2.5 shows the two-decimal format, 2.50, in both the range end and the next range start.
    m.LayerDepth[1] = 2.5f;
    EXPECT_EQ(captions(buildLayerItems(m)),
              (std::vector<std::string>{" Bottom layer", "0.00 - 2.50m", "2.50 - Bottom"}));
}

TEST(MenuModel, FieldItemsShowNamedFieldsAndCheckTheFirst) {
    Model m;
    m.FieldNames.fill("");
    m.fieldName(fDepth) = "Depth";
    auto items = buildFieldItems(m);
    // Nine items are built whether their fields are named or not; only the named field's item is
    // visible and checked.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(m.CurField, fDepth);
    for (const auto& it : items) {
        EXPECT_EQ(it.visible, it.tag == fDepth) << it.tag;
        EXPECT_EQ(it.checked, it.tag == fDepth) << it.tag;
    }
    EXPECT_EQ(items[5].name, "Field206");

    m.fieldName(fTemperature) = "T&emp";
    m.fieldName(fSalinity) = "Sal";
    buildFieldItems(m);
    // Once Salinity is named it becomes CurField instead of Depth, because the first visible item
    // is chosen.
    EXPECT_EQ(m.CurField, fSalinity);

    m.FieldNames.fill("");
    items = buildFieldItems(m);
    EXPECT_EQ(m.CurField, fWind); // nothing visible: the last item
    EXPECT_TRUE(items.back().checked);

    // checkItem checks the item with that tag and clears the check on the others.
    checkItem(items, fDepth);
    EXPECT_TRUE(itemWithTag(items, fDepth)->checked);
    EXPECT_FALSE(items.back().checked);
}

TEST(MenuModel, EnablingFollowsRegionAndDrawing) {
    MenuState s;
    EXPECT_FALSE(s.layers || s.fields || s.options || s.window || s.databases || s.save ||
                 s.saveNetCdf);
    EXPECT_TRUE(s.file && s.help);
    EXPECT_FALSE(s.stopVisible || s.stopEnabled);
    s.UpdateMenuItems(true);
    EXPECT_TRUE(s.layers && s.fields && s.options && s.window && s.databases && s.save &&
                s.saveNetCdf);

    s.EnableMenuItems(false); // a drawing runs
    EXPECT_FALSE(s.file || s.layers || s.fields || s.options || s.window || s.databases || s.help);
    EXPECT_TRUE(s.stopEnabled && s.stopVisible);
    s.EnableMenuItems(true);
    EXPECT_TRUE(s.file && s.layers && s.fields && s.options && s.window && s.databases && s.help);
    EXPECT_FALSE(s.stopEnabled || s.stopVisible);
    s.UpdateMenuItems(false);
    EXPECT_FALSE(s.layers || s.fields || s.options || s.window || s.databases || s.save ||
                 s.saveNetCdf);
    EXPECT_TRUE(s.file && s.help);
}

TEST(MenuModel, FileMenuNeedsTemperatureAndSalinityForBatchAndSupersede) {
    Model m;
    // A 2x2 grid with one layer and one depth of 5; save stays off until RegionLoaded is set,
    // whatever setupRegion did.
    m.iEnd = m.jEnd = 2;
    m.nLayers = 1;
    m.allocateDepth();
    m.Depth(1, 1) = 5;
    m.setupRegion();
    EXPECT_FALSE(fileMenuOpening(m).save);
    m.RegionLoaded = true;
    auto s = fileMenuOpening(m);
    EXPECT_TRUE(s.save);
    EXPECT_FALSE(s.batchDrawing || s.supersede);
    m.Temperature.presence() = 0;
    // Clearing Temperature's presence alone is not enough for batch drawing; both must be cleared
    // before batch drawing and supersede turn on.
    EXPECT_FALSE(fileMenuOpening(m).batchDrawing);
    m.Salinity.presence() = 0;
    s = fileMenuOpening(m);
    EXPECT_TRUE(s.batchDrawing && s.supersede);
}

} // namespace
} // namespace quorlen
