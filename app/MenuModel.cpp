// Layers and Fields menu rules and menu enabling.
#include "app/MenuModel.h"

#include "core/Format.h"

namespace quorlen {

// Builds one item per field id from FirstField to LastField in id order, and also sets m.CurField,
// so each rebuild replaces the current field choice.
std::vector<MenuItem> buildFieldItems(Model& m) {
    std::vector<MenuItem> items;
    for (int f = FirstField; f <= LastField; ++f) {
        MenuItem it;
        it.caption = m.fieldName(f);
        it.name = "Field" + fmtW(f, 0);
        it.tag = f;
        it.visible = !it.caption.empty();
        items.push_back(std::move(it));
    }
    // Starts from the last item so that a model with no named field still ends with one checked
    // item and a CurField; the loop below moves the choice to the first visible item.
    MenuItem* chosen = &items.back();
    for (auto& it : items) {
        if (it.visible) {
            chosen = &it;
            break;
        }
    }
    chosen->checked = true;
    m.CurField = chosen->tag;
    return items;
}

std::vector<MenuItem> buildLayerItems(Model& m) {
    std::vector<MenuItem> items;
    // Capping n at MaxLayers keeps the LayerDepth indices read below at n - 1 or less.
    const int n = std::min(m.nLayers, MaxLayers);
    for (int i = 0; i <= n; ++i) {
        MenuItem it;
        it.tag = i;
        it.name = "Layer" + fmtW(i, 0);
        if (i == 0) {
            it.caption = " Bottom layer";
            it.hint = " Bottom layer";
        } else {
            // With depths 0, 10, 20 and n = 3, item 2 reads "10.00 - 20.00m" and item 3, the last,
            // reads "20.00 - Bottom".
            it.caption = fmtWD(m.LayerDepth[std::size_t(i - 1)], 0, 2);
            if (i < n)
                it.caption += " - " + fmtWD(m.LayerDepth[std::size_t(i)], 0, 2) + "m";
            else
                it.caption += " - Bottom";
            it.hint = " #" + fmtW(i, 0);
        }
        items.push_back(std::move(it));
    }
    // When n is 0 there is no item 1, so every item ends unchecked while CurLayer is still set to
    // 1.
    checkItem(items, 1);
    m.CurLayer = 1;
    return items;
}

// A tag that no item has unchecks every item; items sharing the tag are all checked.
void checkItem(std::vector<MenuItem>& items, int tag) {
    for (auto& it : items)
        it.checked = it.tag == tag;
}

const MenuItem* itemWithTag(const std::vector<MenuItem>& items, int tag) {
    for (const auto& it : items)
        if (it.tag == tag) return &it;
    return nullptr;
}

void MenuState::UpdateMenuItems(bool RegionLoaded) {
    // File, Help and the Stop flags are left as they are.
    layers = fields = options = window = databases = save = saveNetCdf = RegionLoaded;
}

void MenuState::EnableMenuItems(bool OnOff) {
    // True enables Layers, Fields, Options, Window and Databases whatever RegionLoaded is; save
    // and saveNetCdf are not touched.
    file = layers = fields = options = window = databases = help = OnOff;
    stopEnabled = stopVisible = !OnOff;
}

FileMenuState fileMenuOpening(const Model& m) {
    FileMenuState s;
    s.save = s.saveNetCdf = s.importGridded = m.RegionLoaded;
    s.batchDrawing = s.supersede =
        m.RegionLoaded && m.holdsData(fTemperature) && m.holdsData(fSalinity);
    return s;
}

} // namespace quorlen
