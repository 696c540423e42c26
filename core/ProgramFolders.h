// Where the program finds its own data (default region, palettes, demo stations) and where
// it keeps the user's settings and servers file. Run from the build tree, everything stays
// beside the executable as it always has; installed, the data is read from the shared data
// folder and the user's files go to the user's configuration folder, so that nothing is
// ever written into the installation.
#pragma once

#include <string>
#include <vector>

namespace quorlen {

struct ProgramFolders {
    std::string dataDir;         // read only: the default region, palettes, demo stations
    std::string settingsFile;    // quorlen.ini
    std::string serversFile;     // quorlen.servers
    bool userFolderReady = true; // false: the settings cannot be written this run
};

// What the lookup reads from the environment (XDG base directories).
struct UserEnvironment {
    std::string home;          // HOME
    std::string xdgConfigHome; // XDG_CONFIG_HOME
};

struct FolderLookup {
    ProgramFolders folders;
    std::vector<std::string> problems; // one clear message each, for the user
};

// The file whose presence marks a folder as holding the program's data.
inline constexpr const char* DataFolderMark = "bs9260.rgn";

// Everything beside the executable: the build tree (and the tests' stand-in programs).
ProgramFolders foldersBesideProgram(const std::string& executablePath);

// The one lookup: data beside the executable when the folder holds the data (build tree),
// otherwise `installedDataDir` relative to the executable's folder ("../share/quorlen")
// when that exists or the executable lies in a "bin" folder (installed); a program in any
// other folder keeps everything beside itself.
// User files stay beside a build-tree executable whose folder is writable; otherwise they
// go to $XDG_CONFIG_HOME/quorlen (default ~/.config/quorlen), made here when missing. A
// new user folder of an installed program gets a servers file listing the bundled demo
// stations.
FolderLookup locateProgramFolders(const std::string& executablePath,
                                  const std::string& installedDataDir, const UserEnvironment& env);

} // namespace quorlen
