// The data folder and the user's folder of a build-tree or an installed program.
#include "core/ProgramFolders.h"

#include "core/AtomicFile.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace quorlen {

namespace fs = std::filesystem;

namespace {

bool accessible(const fs::path& p, int how) {
    return ::access(p.c_str(), how) == 0;
}

// XDG_CONFIG_HOME counts only when absolute (a relative one is to be ignored); without it
// the configuration lives in ~/.config.
fs::path configHome(const UserEnvironment& env) {
    if (fs::path(env.xdgConfigHome).is_absolute()) return env.xdgConfigHome;
    if (fs::path(env.home).is_absolute()) return fs::path(env.home) / ".config";
    return {};
}

// The servers file of a new user folder lists the bundled demo stations as databases 1
// (checked) and 2, as a first request in the build tree finds them.
void writeDefaultServers(const fs::path& servers, const fs::path& stations) {
    const std::string s = stations.string();
    writeFileAtomically(servers.string(),
                        "1,FF8C00,true," + s + ",,\r\n2,4682B4,false," + s + ",,\r\n", 0600);
}

void useUserFolder(FolderLookup& r, const UserEnvironment& env, bool installed) {
    const fs::path base = configHome(env);
    if (base.empty()) {
        r.problems.push_back("No folder for the settings: neither XDG_CONFIG_HOME nor HOME "
                             "names one, so the settings are kept for this run only.");
        r.folders.userFolderReady = false;
        return;
    }
    const fs::path dir = base / "quorlen";
    r.folders.settingsFile = (dir / "quorlen.ini").string();
    r.folders.serversFile = (dir / "quorlen.servers").string();
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir) || !accessible(dir, W_OK | X_OK)) {
        r.problems.push_back("The settings folder " + dir.string() + " cannot be created" +
                             (ec ? " (" + ec.message() + ")" : "") +
                             ", so the settings are kept for this run only.");
        r.folders.userFolderReady = false;
        return;
    }
    const fs::path stations = fs::path(r.folders.dataDir) / "stations.sqlite";
    if (installed && !fs::exists(r.folders.serversFile, ec) && fs::is_regular_file(stations, ec)) {
        try {
            writeDefaultServers(r.folders.serversFile, stations);
        } catch (const std::exception& e) {
            r.problems.push_back(e.what());
        }
    }
}

} // namespace

ProgramFolders foldersBesideProgram(const std::string& executablePath) {
    const fs::path exe = fs::absolute(executablePath);
    ProgramFolders f;
    f.dataDir = exe.parent_path().string();
    f.settingsFile = fs::path(exe).replace_extension(".ini").string();
    f.serversFile = fs::path(exe).replace_extension(".servers").string();
    return f;
}

FolderLookup locateProgramFolders(const std::string& executablePath,
                                  const std::string& installedDataDir, const UserEnvironment& env) {
    FolderLookup r;
    r.folders = foldersBesideProgram(executablePath);
    const fs::path exeDir = r.folders.dataDir;
    std::error_code ec;
    if (fs::is_regular_file(exeDir / DataFolderMark, ec)) {
        if (accessible(exeDir, W_OK | X_OK)) return r;
        useUserFolder(r, env, false);
        return r;
    }
    const fs::path data = (exeDir / installedDataDir).lexically_normal();
    // A copy of the program on its own in some folder keeps everything beside itself, as
    // in the build tree; only one in a "bin" folder or beside an installed data folder is
    // an installation.
    if (exeDir.filename() != "bin" && !fs::exists(data, ec)) return r;
    r.folders.dataDir = data.string();
    if (!fs::is_directory(data, ec) || !accessible(data, R_OK | X_OK))
        r.problems.push_back("The data folder " + data.string() +
                             " is missing or cannot be read: the default region, the palettes "
                             "and the demo stations are not available. Reinstall Quorlen.");
    useUserFolder(r, env, true);
    return r;
}

} // namespace quorlen
