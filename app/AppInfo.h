// Program name, version record and the addresses shown to the user (about box, the
// "Unexpected error" message).
#pragma once

#include <optional>
#include <string>

namespace quorlen {

inline constexpr const char* ApplicationTitle = "Quorlen";
inline constexpr const char* SupportAddress = "support@quorlen.org";
inline constexpr const char* WebAddress = "https://quorlen.org";
inline constexpr const char* MakersLine1 = "The Quorlen developers";
inline constexpr const char* MakersLine2 = "for marine hydrography and hydrochemistry";

// The program's own version record.
struct VersionRecord {
    int major = 0, minor = 0;
    bool preRelease = false;
    bool debugBuild = false;
};

// The record compiled into this build (from the project version and build type).
VersionRecord builtVersion();

// "Quorlen 5.0", as files written by the program name their writer.
std::string programAndVersion();

// "Version: 5.0" while no record is known; "Version 5.0", with " Beta" for a pre-release
// and " Debug" for a debug build, once the record is read.
std::string versionLine(const std::optional<VersionRecord>& record);

} // namespace quorlen
