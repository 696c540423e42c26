// The main menu as data: the items of the Layers and Fields menus with their captions,
// hints and radio checks, and which menus and File items are enabled. The window draws
// what this says; the rules live here so they hold without a display.
#pragma once

#include "core/Model.h"

#include <string>
#include <vector>

namespace quorlen {

struct MenuItem {
    std::string caption, name, hint;
    int tag = 0;
    bool visible = true;
    bool checked = false;
};

// Fields menu: one item per field id 201..209 (caption = the field's name, hidden when
// empty); the first visible item (the last item when none is) is checked and becomes
// CurField.
std::vector<MenuItem> buildFieldItems(Model& m);
// Layers menu: " Bottom layer", then one item per layer ("0.00 - 10.00m", ...,
// "20.00 - Bottom"); layer 1 is checked and becomes CurLayer.
std::vector<MenuItem> buildLayerItems(Model& m);
// Radio behaviour: checks the item with `tag`, unchecks the others.
void checkItem(std::vector<MenuItem>& items, int tag);
const MenuItem* itemWithTag(const std::vector<MenuItem>& items, int tag);

// Enabled state of the top-level menus and of the File items with their own rule.
struct MenuState {
    bool file = true, layers = false, fields = false, options = false, window = false,
         databases = false, help = true;
    bool stopEnabled = false, stopVisible = false;
    bool save = false;
    bool saveNetCdf = false; // "Save as netCDF…", like Save

    // Layers, Fields, Options, Window, Databases and Save follow RegionLoaded.
    void UpdateMenuItems(bool RegionLoaded);
    // During a drawing (OnOff false) every top-level menu but Stop is disabled and Stop
    // is shown and enabled; afterwards the reverse.
    void EnableMenuItems(bool OnOff);
};

// The File menu as it opens: Save with a region; Batch drawing and Supersede field only
// when Temperature and Salinity both hold data as well; Import gridded field with a region.
struct FileMenuState {
    bool save = false, saveNetCdf = false, batchDrawing = false, supersede = false;
    bool importGridded = false;
};
FileMenuState fileMenuOpening(const Model& m);

} // namespace quorlen
