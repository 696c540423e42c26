// Configuration files: the portal's config, the servers file of the accounts, and the
// settings file.
#include "core/Settings.h"
#include "fuzz/FuzzSupport.h"
#include "portal/PortalConfig.h"
#include "stations/Servers.h"

#include <exception>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quorlen;
    // The same input file goes to all three readers, each in its own try, so an exception from one
    // reader still lets the next one run on the same bytes.
    std::string path = fuzz::inputFile(data, size, ".conf");
    try {
        checkPortalConfig(readPortalConfig(path));
    } catch (const std::exception&) {
    }
    fuzz::SilentMessages msg;
    AccountsLogic accounts;
    try {
        accounts.readServersParameters(path, msg);
    } catch (const std::exception&) {
    }
    try {
        Settings s;
        // The input is loaded together with a second path beside it, and a few keys are then read
        // so that the lookups run as well as the parsing.
        s.loadFile(path, path + ".servers");
        for (const char* key : {"minDel", "RegionFileName", "DateBegin", "dataPortal"})
            (void)s.value(key);
    } catch (const std::exception&) {
    }
    return 0;
}
