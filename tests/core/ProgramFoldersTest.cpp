// Where the program reads its data and keeps the user's files: the build tree, an installed
// layout, and the folders that are missing or cannot be made.
#include "core/ProgramFolders.h"

#include "tests/support/TestSupport.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quorlen {
namespace {

namespace fs = std::filesystem;

// Every file below `root`, so a test can tell that nothing was written there.
std::vector<std::string> filesBelow(const fs::path& root) {
    std::vector<std::string> all;
    for (const auto& e : fs::recursive_directory_iterator(root))
        all.push_back(e.path().string());
    std::sort(all.begin(), all.end());
    return all;
}

// An installed tree: usr/bin/quorlen and the data in usr/share/quorlen.
struct Installed {
    test::TempDir dir;
    const fs::path usr = dir.path() / "usr";
    const fs::path data = usr / "share" / "quorlen";
    const std::string exe = (usr / "bin" / "quorlen").string();
    Installed() {
        fs::create_directories(usr / "bin");
        fs::create_directories(data);
        test::writeFile(exe, "");
        test::writeFile((data / DataFolderMark).string(), "");
        test::writeFile((data / "stations.sqlite").string(), "");
    }
    FolderLookup locate(const UserEnvironment& env) const {
        return locateProgramFolders(exe, "../share/quorlen", env);
    }
};

// The build tree, and a copy of the program on its own in a folder (without data).
TEST(ProgramFolders, BuildTreeOrALoneCopyKeepsEverythingBesideTheProgram) {
    for (bool withData : {true, false}) {
        test::TempDir dir;
        if (withData) test::writeFile(dir.file(DataFolderMark), "");
        const std::string config = dir.file("config");
        FolderLookup r = locateProgramFolders(dir.file("quorlen"), "../share/quorlen",
                                              {dir.path().string(), config});
        EXPECT_TRUE(r.problems.empty());
        EXPECT_EQ(r.folders.dataDir, dir.path().string());
        EXPECT_EQ(r.folders.settingsFile, dir.file("quorlen.ini"));
        EXPECT_EQ(r.folders.serversFile, dir.file("quorlen.servers"));
        EXPECT_TRUE(r.folders.userFolderReady);
        EXPECT_FALSE(fs::exists(config));
    }
}

TEST(ProgramFolders, InstalledReadsSharedDataAndKeepsUserFilesInTheConfigFolder) {
    Installed t;
    const auto before = filesBelow(t.usr);
    const fs::path config = t.dir.path() / "home" / "cfg";
    FolderLookup r = t.locate({(t.dir.path() / "home").string(), config.string()});
    EXPECT_TRUE(r.problems.empty());
    EXPECT_EQ(r.folders.dataDir, t.data.string());
    EXPECT_EQ(r.folders.settingsFile, (config / "quorlen" / "quorlen.ini").string());
    EXPECT_EQ(r.folders.serversFile, (config / "quorlen" / "quorlen.servers").string());
    EXPECT_TRUE(r.folders.userFolderReady);
    const std::string stations = (t.data / "stations.sqlite").string();
    EXPECT_EQ(test::readFile(r.folders.serversFile),
              "1,FF8C00,true," + stations + ",,\r\n2,4682B4,false," + stations + ",,\r\n");
    EXPECT_EQ(fs::status(r.folders.serversFile).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(filesBelow(t.usr), before);

    // A servers file the user has is theirs; a relative XDG_CONFIG_HOME is ignored for HOME.
    test::writeFile(r.folders.serversFile, "mine");
    FolderLookup again = t.locate({(t.dir.path() / "home").string(), "relative/cfg"});
    EXPECT_EQ(again.folders.settingsFile,
              (t.dir.path() / "home" / ".config" / "quorlen" / "quorlen.ini").string());
    EXPECT_EQ(test::readFile(r.folders.serversFile), "mine");
}

TEST(ProgramFolders, MissingFoldersAreReportedAndNothingIsWrittenIntoTheInstallation) {
    Installed t;
    fs::remove_all(t.data);
    const fs::path blocker = t.dir.path() / "blocker";
    test::writeFile(blocker.string(), ""); // a file where the config folder should go
    const auto before = filesBelow(t.dir.path());
    struct Case {
        UserEnvironment env;
        std::vector<std::string> mentioned; // one text per problem, in order
        bool ready;
    } cases[] = {
        {{"", (blocker / "cfg").string()}, {t.data.string(), blocker.string()}, false},
        {{"", ""}, {t.data.string(), "neither XDG_CONFIG_HOME nor HOME"}, false},
    };
    for (const auto& c : cases) {
        FolderLookup r = t.locate(c.env);
        ASSERT_EQ(r.problems.size(), c.mentioned.size()) << c.env.xdgConfigHome;
        for (std::size_t i = 0; i < c.mentioned.size(); ++i)
            EXPECT_NE(r.problems[i].find(c.mentioned[i]), std::string::npos) << r.problems[i];
        EXPECT_EQ(r.folders.userFolderReady, c.ready);
        EXPECT_EQ(r.folders.dataDir, t.data.string());
    }
    EXPECT_EQ(filesBelow(t.dir.path()), before);
}

} // namespace
} // namespace quorlen
