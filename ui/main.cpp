// Quorlen: wires the workspace, the seams and the main window together. Without a display
// it runs on Qt's offscreen platform and only command scripts make sense; messages then
// go to standard error.
#include "app/BatchDrawing.h"
#include "app/CommandLine.h"
#include "app/Launch.h"
#include "app/ScriptCommands.h"
#include "app/UnattendedMessages.h"
#include "core/MemoryPolicy.h"
#include "core/ProgramFolders.h"
#include "core/RemoveOnSignal.h"
#include "core/Version.h"
#include "stations/StationStore.h"
#include "ui/AnalysisCommands.h"
#include "ui/MainWindow.h"
#include "ui/QtFileDialogs.h"
#include "ui/QtMessages.h"
#include "ui/QtProgress.h"
#include "ui/TDatabaseDlg.h"
#include "ui/TOptionsDlg.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace quorlen;

namespace {

void print(std::FILE* f, const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), f);
}

std::string environmentValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

UserEnvironment userEnvironment() {
    return {environmentValue("HOME"), environmentValue("XDG_CONFIG_HOME")};
}

} // namespace

int main(int argc, char** argv) {
    keepFreedMemoryForReuse();
    std::vector<std::string> args(argv + 1, argv + argc);
    std::error_code ec;
    const std::string startupDir = std::filesystem::current_path(ec).string();
    const CommandLine cmd = parseCommandLine(args, startupDir);
    ScriptCommands commands = programScriptCommands();

    if (cmd.kind == CommandLine::Kind::Help) {
        print(stdout, usageText(commands));
        return 0;
    }
    if (cmd.kind == CommandLine::Kind::Version) {
        print(stdout, std::string("quorlen ") + versionNumber() + "\n");
        return 0;
    }
    if (cmd.kind == CommandLine::Kind::Terminate) {
        // Nothing is done; the status tells a calling script that nothing ran.
        print(stderr, "error: expected -b and an existing script file (see quorlen --help)\n");
        return 2;
    }
    removeFilesOnSignal();
    // Station stores of processes that were killed would otherwise stay in the cache for good.
    removeAbandonedStores();
    const bool display = displayAvailable(std::getenv("DISPLAY"), std::getenv("WAYLAND_DISPLAY"));
    if (!display && !std::getenv("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorlen"));
    const bool unattended = headlessPlatform(QGuiApplication::platformName().toStdString());
    if (unattended && cmd.kind != CommandLine::Kind::RunScript) {
        // A window nobody can see would never be closed.
        print(stderr, "error: no display; run a command script with -b SCRIPT "
                      "(see quorlen --help)\n");
        return 2;
    }

    Workspace ws;
    UnattendedMessages unattendedMessages;
    QtMessages qtMessages;
    Messages& messages = unattended ? static_cast<Messages&>(unattendedMessages) : qtMessages;
    QtFileDialogs dialogs;
    QtProgress progress;

    MainWindow window(ws, messages, dialogs, progress);
    // A script's message boxes stand on their own: the main window is minimized then.
    if (!cmd.BatchMode) qtMessages.setParentWidget(&window);
    dialogs.setParentWidget(&window);
    MainFormLogic& logic = window.logic();
    logic.setUnattended(unattended);
    logic.setScriptCommands(std::move(commands));
    window.setBatchDrawingAction([&logic] { BatchDrawing(logic); });
    window.setDatabasesAction([&window] { openDatabaseWindow(window); });
    window.setSupersedeAction([&logic, &window] { SupersedeFieldClick(logic, &window); });
    installOptionsDialog(window);

    const std::string exe = QCoreApplication::applicationFilePath().toStdString();
    const FolderLookup folders =
        locateProgramFolders(exe, QUORLEN_INSTALLED_DATA, userEnvironment());
    for (const auto& problem : folders.problems)
        messages.error(problem);
    logic.loadSettings(folders.folders);
    logic.FormCreate(folders.folders);
    // Unattended runs show no window: the offscreen platform has no one to show it to.
    if (!unattended) {
        if (cmd.BatchMode)
            window.showMinimized();
        else
            window.show();
    }
    StartOutcome outcome = logic.FormShow(cmd);
    if (outcome.exit) return outcome.exitCode;
    return QApplication::exec();
}
