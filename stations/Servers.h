// The station databases a request can use and the user's accounts on them: the servers
// file, the merge of the data portal's database list, the parameter editor's rows and the
// portal options. The accounts dialog binds its controls to this class.
#pragma once

#include "core/Messages.h"
#include "core/Settings.h"
#include "stations/Colors.h"
#include "stations/Parameters.h"
#include "stations/PortalOptions.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

struct TServer {
    int id = 0;
    bool isChecked = false;
    std::string name;  // display name; for a local station file its full path
    std::string color; // "RRGGBB"
    std::string username;
    std::string password; // clear text in memory only
};

// One entry of the list of servers in display order; `id` keys into serverByID.
struct ServerItem {
    std::string name;
    int id = 0;
    bool checked = false;
};

struct ServerParamRow {
    std::string key, value; // "id", "color", "username", "password"
};

// ROT47 of every character in "!".."~"; others (blanks, non-ASCII bytes) stay. Its own
// inverse. This is the servers file's password form, which existing files rely on; it is
// an obfuscation, not a protection, which is why the file is private to its owner.
std::string rot47(std::string_view s);

// A database whose name ends in ".sqlite" (any case) is a local station file.
bool isLocalStationFile(const TServer& s);

// Gets the body of a URL or throws; the real one is HttpClient::get.
using PortalFetch = std::function<std::string(const std::string& url)>;

class AccountsLogic {
  public:
    std::vector<TServer> serverByID;
    std::vector<ServerItem> listOfServers;
    int itemIndex = -1; // selected item of listOfServers, -1 for none
    std::string labelModifiedListOfServers;
    PortalOptions options;

    // Reads the servers file. On any problem shows "Problems with the file <path>" and keeps
    // the items read before it; returns false then.
    bool readServersParameters(const std::string& path, Messages& m);
    bool getListOfServers(const std::string& path, Messages& m) {
        return readServersParameters(path, m);
    }
    // Writes the servers file in list order, private to its owner. Throws FileError.
    void writeServersFile(const std::string& path) const;

    // Replaces the list with the portal's databases, keeping colour, check mark and account
    // of every database whose number and name are unchanged. On failure shows "Cannot
    // connect to the data portal"; items added before stay and the label is set anyway.
    bool modifyServersParameters(const PortalFetch& fetch, Messages& m);
    // "Reload": forgets every record first, so the portal's defaults win.
    bool downloadServersParameters(const PortalFetch& fetch, Messages& m);

    // "Save as default": the servers file, then the ten settings keys and the settings file.
    // Failures are shown; the label is cleared in every case.
    bool btSaveAsDefaultClick(const std::string& serversPath, Settings& settings, Messages& m);

    // The parameter editor: rows of the selected database (empty when none is selected);
    // the item's check mark is copied into its record first.
    std::vector<ServerParamRow> setServerParams();
    // Stores colour, user name and password rows into the selected database's record.
    void getServerParams(const std::vector<ServerParamRow>& rows);
    // A check mark set with the mouse: item and record follow it.
    void setItemChecked(std::size_t index, bool checked);

    // "Add ICES dataset": adds each number not yet known as a database named `path`,
    // coloured orange; only the first one added is checked.
    void addIcesDatabases(const std::string& path, const std::vector<int>& ids);
    // The database number proposed for a new ICES dataset: one more than the largest known.
    int proposedDatabaseNumber() const { return int(serverByID.size()); }

    // The record of a database number, or null when it is not known.
    const TServer* server(int id) const;
    // Display colour of a database; UnknownDatabaseColor when it is not known.
    TColor colorOf(int id) const;

  private:
    TServer& record(int id); // lengthens serverByID when needed
};

} // namespace quorlen
