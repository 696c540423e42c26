// Version record of this build and the about box's version line.
#include "app/AppInfo.h"

#include "core/Format.h"

namespace quorlen {

// Fields not set here keep the struct's defaults: preRelease stays false, and debugBuild becomes
// true only when QUORLEN_DEBUG_BUILD is defined at compile time.
VersionRecord builtVersion() {
    VersionRecord r;
    r.major = QUORLEN_VERSION_MAJOR;
    r.minor = QUORLEN_VERSION_MINOR;
#ifdef QUORLEN_DEBUG_BUILD
    r.debugBuild = true;
#endif
    return r;
}

std::string programAndVersion() {
    const VersionRecord v = builtVersion();
    // The text is formed from the compiled-in record, not from a record read at run time, so it
    // names the version of the running binary.
    return std::string(ApplicationTitle) + " " + fmtW(v.major, 0) + "." + fmtW(v.minor, 0);
}

std::string versionLine(const std::optional<VersionRecord>& record) {
    if (!record) return "Version: 5.0";
    std::string s = "Version " + fmtW(record->major, 0) + "." + fmtW(record->minor, 0);
    if (record->preRelease) s += " Beta";
    if (record->debugBuild) s += " Debug";
    return s;
}

} // namespace quorlen
