// Main window behaviour: start-up, File menu, Layers and Fields menus, enabling, children.
#include "app/MainFormLogic.h"

#include "app/AppInfo.h"
#include "app/ScriptRunner.h"
#include "core/FieldFile.h"
#include "core/Format.h"
#include "core/ModelInput.h"
#include "core/NetCdfFile.h"
#include "core/RegionFile.h"
#include "stations/StationSession.h"

#include <cmath>
#include <filesystem>

namespace quorlen {

namespace fs = std::filesystem;

namespace {

constexpr const char* NetCdfFilter = "netCDF|*.nc|All files|*.*";
constexpr const char* FieldFilter = "Field|*.fld|All files|*.*";
constexpr const char* RegionsFilter = "Regions|*.rgn|All files|*.*";
constexpr const char* NoRegion = "Region is not defined! Use File Change Area item";

std::string currentDir() {
    std::error_code ec;
    return fs::current_path(ec).string();
}

} // namespace

MainFormLogic::MainFormLogic(Workspace& ws, Messages& msg, FileDialogs& dialogs, Progress& progress,
                             MainView& view)
    : ws_(ws), msg_(msg), dialogs_(dialogs), progress_(progress), view_(view) {}

bool MainFormLogic::reportingErrors(const std::function<void()>& action) {
    try {
        action();
        return true;
    } catch (const std::exception& e) {
        msg_.error(e.what());
    } catch (...) {
        msg_.error(std::string("Unexpected error. Please report it to ") + SupportAddress);
    }
    return false;
}

void MainFormLogic::loadSettings(const ProgramFolders& folders) {
    if (!folders.userFolderReady) {
        ws_.settings.useDefaults(folders.settingsFile, folders.serversFile);
        return;
    }
    // A settings file that cannot be written leaves the defaults in memory for this run.
    reportingErrors([&] { ws_.settings.loadFile(folders.settingsFile, folders.serversFile); });
}

void MainFormLogic::FormCreate(const ProgramFolders& folders) {
    ws_.model.RegionLoaded = false;
    ws_.StartupDir = currentDir();
    ws_.DataDir = folders.dataDir;
    // Relative paths in the settings resolve against the program's data folder; the
    // program's own working files (the cell-data file) go beside the settings, never into
    // an installed data folder.
    fs::path dataDir = fs::absolute(fs::path(folders.dataDir));
    std::error_code ec;
    if (!folders.settingsFile.empty())
        fs::current_path(fs::absolute(folders.settingsFile).parent_path(), ec);

    std::string regionName = ws_.settings.value("DefaultRegionFileName");
    auto minDel = parseReal(ws_.settings.value("minDel"));
    if (minDel && std::isfinite(*minDel))
        ws_.model.minDel = std::max(*minDel, 0.1);
    else
        msg_.error(std::string("Unexpected error. Please report it to ") + SupportAddress);
    IsDatabaseOpen = false;

    fs::path region = regionName.empty() ? fs::path() : dataDir / fs::path(regionName);
    if (!regionName.empty() && fs::is_regular_file(region, ec))
        reportingErrors([&] { loadRegionFile(region.lexically_normal().string()); });
    else
        msg_.warning(NoRegion);
}

StartOutcome MainFormLogic::FormShow(const CommandLine& cmd) {
    // Files are the user's, not the program's: the dialogs start where the program was
    // started from, not in the program's folder that relative settings resolve against.
    ws_.WorkDir = ws_.StartupDir;
    if (cmd.BatchMode) {
        ws_.BatchMode = true;
        view_.minimize();
        bool ok = cmd.kind == CommandLine::Kind::RunScript && runScriptFile(cmd.path);
        // With a person at the screen a failed script leaves the window open; without one
        // that would never end, so the run exits with a failure status instead.
        if (!ok && !unattended_) return {};
        std::error_code ec;
        fs::current_path(ws_.StartupDir, ec);
        return {true, ok ? 0 : 1};
    }
    // A person at the screen reads colours by the legend beside them.
    ws_.display.DrawPalette = true;
    if (cmd.kind == CommandLine::Kind::OpenField) {
        ws_.WorkDir = fs::path(cmd.path).parent_path().string();
        reportingErrors([&] {
            readFieldFile(cmd.path);
            showFileInCaption(cmd.path);
        });
    } else if (cmd.kind == CommandLine::Kind::OpenRegion) {
        reportingErrors([&] { loadRegionFile(cmd.path); });
    } else if (cmd.kind == CommandLine::Kind::Ignored && !cmd.path.empty()) {
        // The desktop may hand over any file (a type wrongly associated, "Open with"):
        // say why nothing opened rather than start as if no file was given.
        msg_.warning(cmd.path + " is not a file Quorlen opens: it opens field files (.fld, "
                                ".ufld, .nc) and region files (.rgn).");
    }
    UpdateMenuItems();
    if (view_.childCount() == 0) newChildWindow(" ");
    drawFirstPicture();
    return {};
}

void MainFormLogic::drawFirstPicture() {
    if (ws_.model.RegionLoaded && ws_.model.holdsData(fTemperature)) {
        view_.drawDefaultInActiveChild();
    } else if (ws_.model.RegionLoaded && !ws_.model.fieldName(fDepth).empty()) {
        // Without field data the region itself is worth showing: its sea depth.
        FieldItemClick(fDepth);
        view_.drawDefaultInActiveChild();
    }
}

StationSession& MainFormLogic::stationSession() {
    if (!session_) {
        session_ = std::make_shared<StationSession>(ws_, msg_);
        IsDatabaseOpen = true;
    }
    return *session_;
}

void MainFormLogic::closeStationSession() {
    session_.reset();
    IsDatabaseOpen = false;
    ws_.CellDataFileName.clear();
}

void MainFormLogic::loadRegionFile(const std::string& path) {
    Model region;
    try {
        BusyScope busy(progress_);
        region = readRegion(ws_.model, path, msg_);
    } catch (...) {
        // A refused file costs nothing: the present region keeps its windows and session.
        UpdateMenuItems();
        throw;
    }
    closeSession();
    takeRegion(ws_, std::move(region), path);
    rebuildFieldAndLayerMenus();
    UpdateMenuItems();
    view_.setCaption(ApplicationTitle);
}

void MainFormLogic::readFieldFile(const std::string& path, Messages* messages, std::size_t step) {
    Model fields;
    try {
        fields = readFieldModel(ws_, path, messages ? *messages : msg_, progress_, step);
    } catch (...) {
        // The previous region and fields are still there, and so are their windows and the
        // station session that belongs to them.
        UpdateMenuItems();
        throw;
    }
    closeSession();
    takeFields(ws_, std::move(fields), path);
    if (!ws_.BatchDrawing) rebuildFieldAndLayerMenus();
    UpdateMenuItems();
}

void MainFormLogic::closeSession() {
    view_.closeAllChildren();
    closeStationSession();
}

void MainFormLogic::showFileInCaption(const std::string& path) {
    view_.setCaption(std::string(ApplicationTitle) + " (" + fs::path(path).filename().string() +
                     ") ");
}

void MainFormLogic::FileOpen() {
    auto path = dialogs_.openFile("Read field", FieldFilesFilter, ws_.WorkDir);
    if (!path) return;
    std::size_t step = 0;
    if (isNetCdfName(*path)) {
        // Model output of several time steps: the person says which.
        const auto stamps = netCdfTimeSteps(*path);
        if (!stamps.empty()) {
            std::vector<std::string> labels;
            Model shown;
            for (std::size_t k = 0; k < stamps.size(); ++k) {
                shown.TimeStamp = stamps[k];
                labels.push_back(std::to_string(k + 1) +
                                 (stamps[k] != 0 ? ": " + shown.timeStampText() : ""));
            }
            const auto chosen = view_.chooseTimeStep(labels);
            if (!chosen) return;
            step = *chosen;
        }
    }
    progress_.step();
    const bool read = reportingErrors([&] { readFieldFile(*path, nullptr, step); });
    // After a failure the previous fields are still loaded and get their window back.
    if (view_.childCount() == 0) newChildWindow(" ");
    if (read) showFileInCaption(*path);
}

void MainFormLogic::FileSave() {
    auto path = dialogs_.saveFile("Save fields", FieldFilter, ws_.WorkDir, "fld");
    if (!path) return;
    reportingErrors([&] {
        if (!ws_.model.RegionLoaded) throw std::runtime_error(NoRegion);
        auto caption = [&](int f) {
            const MenuItem* it = itemWithTag(fieldItems_, f);
            return it ? it->caption : ws_.model.fieldName(f);
        };
        BusyScope busy(progress_);
        writeFields(ws_, *path, 0, caption(fTemperature), caption(fSalinity), &msg_);
    });
}

void MainFormLogic::SaveForOrvaneModel() {
    auto path = dialogs_.saveFile("Save fields", FieldFilter, ws_.WorkDir, "fld");
    if (!path) return;
    reportingErrors([&] {
        if (!ws_.model.RegionLoaded) throw std::runtime_error(NoRegion);
        BusyScope busy(progress_);
        writeModelInput(ws_, *path);
    });
}

void MainFormLogic::SaveAsNetCdf() {
    auto path = dialogs_.saveFile("Save as netCDF", NetCdfFilter, ws_.WorkDir, "nc");
    if (!path) return;
    reportingErrors([&] {
        if (!ws_.model.RegionLoaded) throw std::runtime_error(NoRegion);
        BusyScope busy(progress_);
        writeNetCdf(ws_, *path, programAndVersion(), &progress_);
    });
}

void MainFormLogic::SetWorkingDirectory() {
    auto dir = dialogs_.chooseFolder("Current working directory: " + ws_.WorkDir, ws_.WorkDir);
    if (!dir) return; // cancelling keeps the working directory
    std::error_code ec;
    ws_.WorkDir = fs::is_directory(*dir, ec) ? *dir : std::string();
}

void MainFormLogic::ChangeArea() {
    auto path = dialogs_.openFile("Read region's bathymetry", RegionsFilter, ws_.WorkDir, "rgn");
    if (!path) return;
    reportingErrors([&] { loadRegionFile(*path); });
    progress_.step();
    if (view_.childCount() > 0) return; // a refused file leaves the windows open
    newChildWindow(" ");
    if (view_.childCount() > 0) drawFirstPicture();
}

void MainFormLogic::SetCurrentAreaAsDefault() {
    ws_.settings.setValue("DefaultRegionFileName", ws_.RegionFileName);
    reportingErrors([&] { ws_.settings.save(); });
}

void MainFormLogic::rebuildFieldAndLayerMenus() {
    fieldItems_ = buildFieldItems(ws_.model);
    layerItems_ = buildLayerItems(ws_.model);
    view_.menuItemsChanged();
}

void MainFormLogic::fieldNamesChanged() {
    for (MenuItem& it : fieldItems_) {
        it.caption = ws_.model.fieldName(it.tag);
        it.visible = !it.caption.empty();
    }
    view_.menuItemsChanged();
}

void MainFormLogic::LayerItemClick(int tag) {
    checkItem(layerItems_, tag);
    ws_.model.CurLayer = tag;
    view_.menuStateChanged();
}

void MainFormLogic::FieldItemClick(int tag) {
    checkItem(fieldItems_, tag);
    ws_.model.CurField = tag;
    view_.menuStateChanged();
}

void MainFormLogic::UpdateMenuItems() {
    menu_.UpdateMenuItems(ws_.model.RegionLoaded);
    view_.menuStateChanged();
}

void MainFormLogic::EnableMenuItems(bool OnOff) {
    menu_.EnableMenuItems(OnOff);
    view_.menuStateChanged();
}

void MainFormLogic::newChildWindow(const std::string& caption) {
    if (ws_.model.RegionLoaded) view_.createChild(caption);
}

std::string MainFormLogic::currentFieldCaption(bool withLayer) const {
    std::string s;
    if (const MenuItem* f = itemWithTag(fieldItems_, ws_.model.CurField)) s = f->caption;
    if (withLayer && ws_.model.CurField < fLevel) {
        const MenuItem* l = itemWithTag(layerItems_, ws_.model.CurLayer);
        s += " " + (l ? l->caption : std::string());
    }
    std::erase(s, '&');
    return s;
}

bool MainFormLogic::runScriptFile(const std::string& path) {
    ScriptContext ctx{ws_, msg_, progress_, *this};
    return runScript(path, commands_, ctx, ws_.StartupDir).ok;
}

} // namespace quorlen
