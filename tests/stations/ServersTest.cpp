/*
 * Checks how database entries are kept, shown and saved. This covers the servers file with rotated
 * passwords and owner-only permissions, and merging the portal's database list into the entries.
 * It also covers the parameter editor, saving as default, adding local station files, colours of
 * known and unknown databases, and the portal settings read from the ini file. Entries live in
 * serverByID, indexed by database id, while listOfServers gives the order and check marks.
 */
#include "stations/Servers.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace quorlen;
using namespace quorlen::test;

namespace {

// Returns a fetch that always answers body, and stores the requested URL in asked when asked is
// given.
PortalFetch answering(std::string body, std::string* asked = nullptr) {
    return [body, asked](const std::string& url) {
        if (asked) *asked = url;
        return body;
    };
}

// Returns a fetch that fails every call with a runtime_error.
PortalFetch failing() {
    return [](const std::string&) -> std::string { throw std::runtime_error("refused"); };
}

} // namespace

TEST(Servers, PasswordsAreRotatedInTheFileAndRestored) {
    EXPECT_EQ(rot47("Secret 1!~"), "$64C6E `PO");
    // Rotating twice gives back the input, and bytes outside ASCII pass through unchanged.
    EXPECT_EQ(rot47(rot47("p@ss w0rd~!")), "p@ss w0rd~!");
    EXPECT_EQ(rot47("\xC3\xA9t\xC3\xA9"), "\xC3\xA9"
                                          "E\xC3\xA9"); // accented letters stay

    TempDir dir;
    AccountsLogic a;
    a.serverByID.resize(3);
    a.serverByID[2] = {2, true, "Baltic base", "FFA500", "ann", "Secret 1!~ \xC3\xA9"};
    a.listOfServers = {{"Baltic base", 2, false}};
    // The password is written rotated, every other field is written quoted, and each line ends in
    // CRLF.
    a.writeServersFile(dir.file("q.servers"));
    EXPECT_EQ(readFile(dir.file("q.servers")),
              "2,\"FFA500\",\"false\",\"Baltic base\",\"ann\",\"$64C6E `PO \xC3\xA9\"\r\n");
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("q.servers").c_str(), &st), 0);
    // Only the owner may read or write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    AccountsLogic b;
    ScriptedMessages m;
    ASSERT_TRUE(b.readServersParameters(dir.file("q.servers"), m));
    EXPECT_TRUE(m.log.empty());
    ASSERT_EQ(b.serverByID.size(), 3u);
    EXPECT_EQ(b.serverByID[2].password, "Secret 1!~ \xC3\xA9");
    EXPECT_EQ(b.serverByID[2].name, "Baltic base");
    EXPECT_FALSE(b.serverByID[2].isChecked);
    // Ids missing from the file leave default entries with id 0 and an empty name.
    EXPECT_EQ(b.serverByID[0].id, 0); // a gap stays empty
    EXPECT_TRUE(b.serverByID[1].name.empty());
}

TEST(Servers, QuotesInValuesSurviveTheFile) {
    // "Q" rotates to a double quote; written unescaped it would cut the password short.
    TempDir dir;
    AccountsLogic a;
    a.serverByID.resize(2);
    a.serverByID[1] = {1, true, "The \"Quick\" base", "00FF00", "Q", "QQ Quiet"};
    a.listOfServers = {{a.serverByID[1].name, 1, true}};
    a.writeServersFile(dir.file("q.servers"));
    // Double quotes in a value, including one produced by rotation, are doubled in the file, and
    // reading the file undoes this.
    EXPECT_EQ(readFile(dir.file("q.servers")),
              "1,\"00FF00\",\"true\",\"The \"\"Quick\"\" base\",\"Q\",\"\"\"\"\" \"\"F:6E\"\r\n");
    AccountsLogic b;
    ScriptedMessages m;
    ASSERT_TRUE(b.readServersParameters(dir.file("q.servers"), m));
    EXPECT_EQ(b.serverByID[1].password, "QQ Quiet");
    EXPECT_EQ(b.serverByID[1].name, "The \"Quick\" base");
    EXPECT_EQ(b.serverByID[1].username, "Q");
}

TEST(Servers, ProblemsWithTheFileKeepTheItemsReadBefore) {
    TempDir dir;
    // The file mixes LF and CRLF endings and has a blank line. The x id on the fourth line stops
    // reading there, so the fourth entry is never loaded.
    writeFile(dir.file("q.servers"), "1,\"FF0000\",\"true\",\"One\",\"\",\"\"\n"
                                     "\n"
                                     "2,\"00FF00\",\"false\",\"C:\\data\\two.sqlite\",\"\",\"\"\r\n"
                                     "x,\"0000FF\",\"true\",\"Three\",\"\",\"\"\n"
                                     "4,\"0000FF\",\"true\",\"Four\",\"\",\"\"\n");
    AccountsLogic a;
    ScriptedMessages m;
    // The file is reported as a problem, but the two entries read before the bad line are kept.
    EXPECT_FALSE(a.readServersParameters(dir.file("q.servers"), m));
    EXPECT_TRUE(m.has("error", "Problems with the file " + dir.file("q.servers")));
    ASSERT_EQ(a.listOfServers.size(), 2u);
    EXPECT_TRUE(a.listOfServers[0].checked);
    // An entry whose name is a file path counts as a local station file, while a plain name does
    // not.
    EXPECT_TRUE(isLocalStationFile(a.serverByID[2]));
    EXPECT_FALSE(isLocalStationFile(a.serverByID[1]));

    ScriptedMessages m2;
    // A missing file fails too, and leaves an empty list.
    EXPECT_FALSE(a.readServersParameters(dir.file("missing.servers"), m2));
    EXPECT_TRUE(m2.has("error", "Problems with the file " + dir.file("missing.servers")));
    EXPECT_TRUE(a.listOfServers.empty());

    // A device never ends: refused before reading, not read until memory runs out.
    ScriptedMessages m3;
    EXPECT_FALSE(a.readServersParameters("/dev/zero", m3));
    EXPECT_TRUE(m3.has("error", "Problems with the file /dev/zero"));
}

TEST(Servers, PortalListMergesAndKeepsAccountsOfUnchangedDatabases) {
    AccountsLogic a;
    a.options.dataPortal = "http://portal:1/x";
    a.serverByID.resize(4);
    a.serverByID[1] = {1, false, "Kept", "123456", "ann", "pw"};
    a.serverByID[3] = {3, true, "Old name", "654321", "bob", "pw3"};
    std::string asked;
    ScriptedMessages m;
    // Colours come as #hex, lowercase hex and named colours. An unknown name, or a hex value that
    // is too short, becomes 000000.
    ASSERT_TRUE(a.modifyServersParameters(answering("1,#FFFFFF,true,Kept\r\n"
                                                    "3,ffa500,true,\"New name\"\r\n"
                                                    "5,navy,false,Fifth\r\n"
                                                    "6,grey,true,Sixth\r\n"
                                                    "7,#12,true,Seventh\r\n",
                                                    &asked),
                                          m));
    // The list is fetched from the portal's getStations URL with listOfDatabases.
    EXPECT_EQ(asked, "http://portal:1/x/getStations?listOfDatabases");
    ASSERT_EQ(a.listOfServers.size(), 5u);
    // unchanged number and name: colour, check mark and account stay
    EXPECT_EQ(a.serverByID[1].color, "123456");
    EXPECT_EQ(a.serverByID[1].username, "ann");
    // List order follows the portal's answer, so index 0 is database 1 and index 2 is database 5.
    EXPECT_FALSE(a.listOfServers[0].checked);
    // renamed: the portal's defaults, no account
    EXPECT_EQ(a.serverByID[3].color, "FFA500");
    EXPECT_EQ(a.serverByID[3].username, "");
    EXPECT_EQ(a.serverByID[3].password, "");
    EXPECT_EQ(a.serverByID[5].color, "000080");
    EXPECT_FALSE(a.listOfServers[2].checked);
    EXPECT_EQ(a.serverByID[6].color, "000000"); // "grey" is not a known spelling
    EXPECT_EQ(a.serverByID[7].color, "000000");
    EXPECT_EQ(a.labelModifiedListOfServers,
              "List of servers has been downloaded from the data portal");
    EXPECT_TRUE(m.log.empty());

    // Nothing new: a blank label. Reload forgets the user's choices and accounts.
    a.setItemChecked(0, true);
    // Merging an unchanged list keeps the user's check mark and sets the label to a single space.
    a.modifyServersParameters(answering("1,#FFFFFF,false,Kept\n"), m);
    EXPECT_EQ(a.labelModifiedListOfServers, " ");
    EXPECT_TRUE(a.listOfServers[0].checked);
    // A full download replaces every entry with the portal's values, dropping check marks,
    // accounts and colours the user had chosen.
    a.downloadServersParameters(answering("1,#FFFFFF,false,Kept\n"), m);
    EXPECT_FALSE(a.listOfServers[0].checked);
    EXPECT_EQ(a.serverByID[1].username, "");
    EXPECT_EQ(a.serverByID[1].color, "FFFFFF");
}

TEST(Servers, PortalFailuresKeepWhatCameBefore) {
    AccountsLogic a;
    ScriptedMessages m;
    EXPECT_FALSE(a.modifyServersParameters(
        answering("1,red,true,One\nbad,red,true,Two\n3,red,true,Three\n"), m));
    EXPECT_TRUE(m.has("error", "Cannot connect to the data portal"));
    ASSERT_EQ(a.listOfServers.size(), 1u);
    EXPECT_EQ(a.labelModifiedListOfServers,
              "List of servers has been downloaded from the data portal");

    ScriptedMessages m2;
    // A failed fetch clears the list and resets the label.
    EXPECT_FALSE(a.modifyServersParameters(failing(), m2));
    EXPECT_TRUE(m2.has("error", "Cannot connect to the data portal"));
    EXPECT_TRUE(a.listOfServers.empty());
    EXPECT_EQ(a.labelModifiedListOfServers, " ");
}

TEST(Servers, ParameterEditorAndSaveAsDefault) {
    TempDir dir;
    Settings settings;
    settings.loadFile(dir.file("q.ini"), dir.file("q.servers"));
    AccountsLogic a;
    ScriptedMessages m;
    a.modifyServersParameters(answering("1,red,true,One\n2,blue,true,Two\n"), m);

    // Nothing is selected yet, so the editor gets no rows.
    EXPECT_TRUE(a.setServerParams().empty()); // nothing selected
    a.itemIndex = 1;
    a.listOfServers[1].checked = false; // unchecked with the mouse
    // The rows are id, colour, username and password, and building them copies the list's check
    // mark into the entry.
    auto rows = a.setServerParams();
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0].key + "=" + rows[0].value, "id=2");
    EXPECT_EQ(rows[1].key + "=" + rows[1].value, "color=0000FF");
    EXPECT_FALSE(a.serverByID[2].isChecked);
    rows[2].value = "ann";
    rows[3].value = "pa ss";
    rows[1].value = "00FF00";
    // The edited rows are written back, and the colour text becomes the colour used on the map.
    a.getServerParams(rows);
    EXPECT_EQ(a.serverByID[2].username, "ann");
    EXPECT_EQ(a.colorOf(2), rgbColor(0, 255, 0));

    a.options.diffTime = 5;
    a.options.dataPortal = "http://elsewhere";
    a.labelModifiedListOfServers = "x";
    // Saving writes the servers file and the ini file, and clears the label.
    ASSERT_TRUE(a.btSaveAsDefaultClick(dir.file("q.servers"), settings, m));
    EXPECT_EQ(a.labelModifiedListOfServers, "");
    EXPECT_EQ(readFile(dir.file("q.servers")),
              "1,\"FF0000\",\"true\",\"One\",\"\",\"\"\r\n"
              "2,\"00FF00\",\"false\",\"Two\",\"ann\",\"A2 DD\"\r\n");
    std::string ini = readFile(dir.file("q.ini"));
    EXPECT_NE(ini.find("diffTime=5\r\n"), std::string::npos) << ini;
    EXPECT_NE(ini.find("dataPortal=http://elsewhere\r\n"), std::string::npos) << ini;

    // A folder that cannot be written: the message, and the label is still cleared.
    a.labelModifiedListOfServers = "x";
    // A save that fails reports an error, yet still clears the label.
    EXPECT_FALSE(a.btSaveAsDefaultClick(dir.file("no/such/q.servers"), settings, m));
    EXPECT_EQ(m.log.back().kind, "error");
    EXPECT_EQ(a.labelModifiedListOfServers, "");
}

TEST(Servers, IcesDatasetsAreAddedOnce) {
    AccountsLogic a;
    a.serverByID.resize(3);
    a.serverByID[2] = {2, true, "Two", "FF0000", "", ""};
    a.listOfServers = {{"Two", 2, true}};
    // The proposed number is one more than the highest id in use: 2 gives 3, and 5 later gives 6.
    EXPECT_EQ(a.proposedDatabaseNumber(), 3);
    // Id 2 already exists, so it keeps its name, while ids 3 and 5 are added under the file's path
    // in orange.
    a.addIcesDatabases("/data/ices.sqlite", {3, 2, 5});
    ASSERT_EQ(a.listOfServers.size(), 3u);
    EXPECT_TRUE(a.listOfServers[1].checked);
    EXPECT_FALSE(a.listOfServers[2].checked);
    EXPECT_EQ(a.serverByID[5].color, "FFA500");
    EXPECT_EQ(a.serverByID[5].name, "/data/ices.sqlite");
    EXPECT_EQ(a.serverByID[2].name, "Two");
    EXPECT_EQ(a.proposedDatabaseNumber(), 6);
}

// The selected station is marked black on the station map, so a station of a database
// missing from the list (or in a gap of the ids) must not be black as well.
TEST(Servers, UnknownDatabasesAreNotDrawnInTheSelectedColour) {
    AccountsLogic a;
    a.serverByID.resize(4);
    a.serverByID[3] = {3, true, "Three", "000000", "", ""};
    a.listOfServers = {{"Three", 3, true}};
    EXPECT_EQ(a.colorOf(3), rgbColor(0, 0, 0)); // a database may choose black itself
    // Negative ids, gaps, ids past the end and ids without an entry all get UnknownDatabaseColor,
    // which is not black.
    for (int unknown : {-1, 0, 2, 4, 1000}) {
        EXPECT_EQ(a.colorOf(unknown), UnknownDatabaseColor) << unknown;
        EXPECT_NE(a.colorOf(unknown), rgbColor(0, 0, 0)) << unknown;
    }
}

TEST(PortalOptions, SettingsKeys) {
    TempDir dir;
    Settings s;
    s.loadFile(dir.file("q.ini"), dir.file("q.servers"));
    PortalOptions o;
    o.load(s);
    // An empty ini gives these defaults.
    EXPECT_EQ(o.dataPortal, "http://127.0.0.1:8590");
    EXPECT_TRUE(o.checkRemoveDuplicates);
    EXPECT_FALSE(o.setTimeout);
    EXPECT_EQ(o.proxyPort, "81");
    EXPECT_EQ(o.readTimeout, "300");
    EXPECT_EQ(o.diffCoordinates, 1);

    o.proxyAddress = "";
    o.useProxy = true;
    // An empty proxy address is still saved as empty while useProxy is on.
    o.store(s);
    EXPECT_EQ(s.value("useProxy"), "true");
    EXPECT_EQ(s.value("proxyAddress"), "");

    s.setValue("diffTime", "1.5");
    // diffTime must be a whole number; 1.5 is refused with invalid_argument.
    EXPECT_THROW(o.load(s), std::invalid_argument);
    s.setValue("diffTime", "2");
    // Only lowercase true switches setTimeout on.
    s.setValue("setTimeout", "True");
    o.load(s);
    EXPECT_FALSE(o.setTimeout);
    EXPECT_EQ(o.diffTime, 2);
}

TEST(Colors, HexAndNamedColours) {
    EXPECT_EQ(TColorToHex(rgbColor(255, 165, 0)), "FFA500");
    EXPECT_EQ(HexToTColor("FFA500"), rgbColor(255, 165, 0));
    // A string that is not hex gives colour 0.
    EXPECT_EQ(HexToTColor("zz"), 0);
    struct Case {
        const char* text;
        TColor want;
    } cases[] = {
        {"#1E90FF", rgbColor(0x1E, 0x90, 0xFF)},
        {"1e90ff", rgbColor(0x1E, 0x90, 0xFF)},
        {"navy", rgbColor(0, 0, 0x80)},
        {"NavY", rgbColor(0, 0, 0x80)},
        {"lightgrey", rgbColor(0xD3, 0xD3, 0xD3)},
        {"lightgray", 0},
        {"darkgray", rgbColor(0xA9, 0xA9, 0xA9)},
        {"grey", 0},
        {"aliceblue", rgbColor(0xF0, 0xF8, 0xFF)},
        {"yellowgreen", rgbColor(0x9A, 0xCD, 0x32)},
        {"#", 0},
        {"", 0},
    };
    // Named colours are matched without regard to case but with exact spelling, so lightgrey and
    // darkgray are known while lightgray and grey give 0, as do "#" and the empty string.
    for (const auto& c : cases)
        EXPECT_EQ(portalColor(c.text), c.want) << c.text;
}
