// The main window's behaviour without widgets: start-up (settings values, default region,
// command line), the File menu actions, the Layers and Fields menus, menu enabling, child
// window creation and the caption of the current field. It talks to the user only through
// Messages, FileDialogs and Progress, and to the window through MainView.
#pragma once

#include "app/CommandLine.h"
#include "app/MainView.h"
#include "app/MenuModel.h"
#include "app/ScriptCommands.h"
#include "core/Messages.h"
#include "core/ProgramFolders.h"
#include "core/Workspace.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quorlen {

class StationSession;

// The file filter of the dialogs that read field files: File > Open and the batch drawing.
inline constexpr const char* FieldFilesFilter = "Fields|*.fld;*.ufld;*.nc|All files|*.*";

// What the program does after the command line has been handled.
struct StartOutcome {
    bool exit = false; // leave now instead of running the event loop
    int exitCode = 0;
};

class MainFormLogic {
  public:
    MainFormLogic(Workspace& ws, Messages& msg, FileDialogs& dialogs, Progress& progress,
                  MainView& view);

    // Unattended runs (no display) exit with a non-zero status when a script fails
    // instead of staying open.
    void setUnattended(bool on) { unattended_ = on; }
    void setScriptCommands(ScriptCommands commands) { commands_ = std::move(commands); }
    const ScriptCommands& scriptCommands() const { return commands_; }

    // Initialisation before any window: the settings file is read, or created with its
    // defaults (kept in memory only when the user's folder could not be made).
    void loadSettings(const ProgramFolders& folders);
    // Creation of the main window: StartupDir, current directory to the settings' folder,
    // default region name and minDel from the settings, the default region from the data
    // folder.
    void FormCreate(const ProgramFolders& folders);
    // The same for a program with everything beside its executable.
    void loadSettings(const std::string& executablePath) {
        loadSettings(foldersBesideProgram(executablePath));
    }
    void FormCreate(const std::string& executablePath) {
        FormCreate(foldersBesideProgram(executablePath));
    }
    // First showing: the command line, the menus, the first child window.
    StartOutcome FormShow(const CommandLine& cmd);

    // Loading. Both read and check the whole file first; only a file that is taken closes
    // every child window and the station session and rebuilds the menus. A refused file
    // throws (FileError) and leaves the region, fields, windows and session as they were.
    void loadRegionFile(const std::string& path);
    // `messages` receives the reader's messages instead of the window's (a script counts
    // them); null for the window's.
    // `step` picks the time step (from 0) of a netCDF file holding several.
    void readFieldFile(const std::string& path, Messages* messages = nullptr, std::size_t step = 0);

    // File menu.
    void FileOpen();
    void FileSave();
    void SaveForOrvaneModel();
    void SaveAsNetCdf(); // "Save as netCDF…": the fields as a netCDF-CF file
    void SetWorkingDirectory();
    void ChangeArea();
    void SetCurrentAreaAsDefault();
    FileMenuState fileMenuOpening() const { return quorlen::fileMenuOpening(ws_.model); }

    // Layers and Fields menus.
    const std::vector<MenuItem>& layerItems() const { return layerItems_; }
    const std::vector<MenuItem>& fieldItems() const { return fieldItems_; }
    void LayerItemClick(int tag);
    void FieldItemClick(int tag);
    void rebuildFieldAndLayerMenus();
    // Field names changed in place (a slot filled by interpolation, a calculation, an
    // assignment): the Fields items take the new captions, keeping the checked item and the
    // chosen field and layer.
    void fieldNamesChanged();

    // Menu enabling.
    const MenuState& menuState() const { return menu_; }
    void UpdateMenuItems();
    void EnableMenuItems(bool OnOff);

    // A child window with this caption, only when a region is loaded.
    void newChildWindow(const std::string& caption);
    // The caption of the current field's menu item, with the current layer's for fields
    // below 205 when `withLayer`; every "&" removed.
    std::string currentFieldCaption(bool withLayer) const;
    // "Quorlen (name.fld) " after a field file was opened.
    void showFileInCaption(const std::string& path);

    // Runs a command script (relative paths in it resolve against StartupDir).
    bool runScriptFile(const std::string& path);

    // The station session shared by the station window and the "build" command: one store,
    // one request area and one cell-data file for the whole program. stationSession() opens
    // it when none is open; closing deletes the cell-data file and the store, as closing the
    // station window does. Loading a region or a field file closes it with the children.
    StationSession& stationSession();
    StationSession* openStationSession() { return session_.get(); }
    void closeStationSession();
    bool IsDatabaseOpen = false;

    Workspace& workspace() { return ws_; }
    Messages& messages() { return msg_; }
    FileDialogs& dialogs() { return dialogs_; }
    Progress& progress() { return progress_; }
    MainView& view() { return view_; }

    // Runs `action` and turns any exception into an error message; false when it failed.
    bool reportingErrors(const std::function<void()>& action);

  private:
    // The picture a new session's first window shows: the default drawing when Temperature
    // holds data, else the sea depth.
    void drawFirstPicture();
    // What belongs to the region being replaced: the child windows (with the section and
    // station windows) and the station session.
    void closeSession();

    Workspace& ws_;
    Messages& msg_;
    FileDialogs& dialogs_;
    Progress& progress_;
    MainView& view_;
    ScriptCommands commands_;
    bool unattended_ = false;
    MenuState menu_;
    std::vector<MenuItem> layerItems_, fieldItems_;
    std::shared_ptr<StationSession> session_;
};

} // namespace quorlen
