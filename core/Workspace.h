// Everything one running Quorlen knows: the region model, the display settings, the
// settings lines, the folders and file names in use, and the run's flags. Created by
// main() (or a test) and passed by reference; there is no global state.
#pragma once

#include "core/Coordinates.h"
#include "core/DisplaySettings.h"
#include "core/Model.h"
#include "core/SectionFiles.h"
#include "core/Settings.h"

#include <optional>
#include <string>

namespace quorlen {

struct Workspace {
    Model model;
    DisplaySettings display;
    Settings settings;
    Projection projection; // transverse Mercator of projected grids, made on first use

    std::string WorkDir;          // initial folder of every file dialog
    std::string StartupDir;       // current directory when the program started
    std::string DataDir;          // the program's own data: default region, palettes
    std::string RegionFileName;   // region file last loaded
    std::string FieldFileName;    // field file last opened
    std::string CellDataFileName; // cell-data file of the last interpolation; empty: none
    bool BatchMode = false;       // started with "-b" and a script
    bool BatchDrawing = false;    // a menu batch drawing is running

    // Shared by the child windows, the cross-section window and batch drawing.
    std::vector<CSVertex> CSVertices;
    SectionSettings section;
    RiverPoints rivers;
    // The part of the region the "zoom" script command chose for the drawings that follow.
    struct GridArea {
        double xB, xE, yB, yE;
    };
    std::optional<GridArea> ScriptZoom;
};

} // namespace quorlen
