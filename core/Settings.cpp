// Settings file reading, lookup and rewriting.
#include "core/Settings.h"

#include "core/AtomicFile.h"
#include "core/TextScanner.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quorlen {

namespace {

// Text before the first '=', or the whole line when it has none; callers check for an '=' first,
// so only real names reach the comparison.
std::string nameOf(const std::string& line) {
    return line.substr(0, line.find('='));
}

// Case-blind, byte-by-byte comparison of two names. The unsigned char cast keeps bytes above 127
// valid for std::tolower. "MinDel" equals "mindel", and names of different lengths fail before any
// character is compared.
bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Replaces the last extension or appends one: "bin/quorlen.exe" with ".ini" gives
// "bin/quorlen.ini".
std::string withExtension(const std::string& path, const char* ext) {
    return std::filesystem::path(path).replace_extension(ext).string();
}

} // namespace

std::vector<std::string> Settings::defaultLines() {
    return {
        "DefaultRegionFileName=bs9260.rgn",
        "minDel=0.9",
        // The whole period of the bundled stations, so that a first request finds them.
        "RequestDateBegin=1985-05-01",
        "RequestDateEnd=2004-09-30",
        "InterpolationDistance=500000.0",
        "ExtrapolationDistance=50000.0",
        "VertExtrapolationDistance=30.0",
        "VertInterpolationDistance=50.0",
        "AveragingCellSize=10000.0",
        std::string("dataPortal=") + DefaultDataPortal,
        "useProxy=false",
        "proxyAddress=",
        "proxyPort=81",
        "setTimeout=false",
        "connectTimeout=30",
        "readTimeout=300",
        "checkRemoveDuplicates=true",
        "diffCoordinates=1",
        "diffTime=1",
    };
}

void Settings::load(const std::string& executablePath) {
    loadFile(withExtension(executablePath, ".ini"), withExtension(executablePath, ".servers"));
}

// Both names are stored before anything can throw, so a failed save still leaves them set. An
// error while checking existence counts as absence, and then the defaults are written.
void Settings::loadFile(const std::string& iniFileName, const std::string& serversFileName) {
    iniFileName_ = iniFileName;
    serversFileName_ = serversFileName;
    lines_.clear();
    std::error_code ec;
    if (std::filesystem::exists(iniFileName_, ec)) {
        // Lines are kept verbatim and in order, blank ones included, so that save() writes back
        // what it read.
        TextScanner t = TextScanner::fromFile(iniFileName_, MaxSmallFileBytes);
        while (!t.atEnd())
            lines_.emplace_back(t.readLine());
        return;
    }
    lines_ = defaultLines();
    save();
}

void Settings::useDefaults(const std::string& iniFileName, const std::string& serversFileName) {
    iniFileName_ = iniFileName;
    serversFileName_ = serversFileName;
    lines_ = defaultLines();
}

// The name is the text before the first '=', compared without trimming, so "minDel = 0.9" has the
// name "minDel " and does not match "minDel". The value comes back untrimmed. Lines without '='
// are skipped.
std::string Settings::value(const std::string& name) const {
    for (const auto& l : lines_) {
        auto eq = l.find('=');
        if (eq != std::string::npos && sameName(l.substr(0, eq), name)) return l.substr(eq + 1);
    }
    return {};
}

// Only the first matching line is changed or removed, and later duplicates stay. A replaced line
// keeps its own spelling of the name: "MINDEL=0.9" set as ("minDel", "1") becomes "MINDEL=1". A
// new name is appended at the end.
void Settings::setValue(const std::string& name, const std::string& value) {
    auto it = std::find_if(lines_.begin(), lines_.end(), [&](const std::string& l) {
        return l.find('=') != std::string::npos && sameName(nameOf(l), name);
    });
    if (value.empty()) {
        if (it != lines_.end()) lines_.erase(it);
        return;
    }
    if (it != lines_.end())
        *it = nameOf(*it) + "=" + value;
    else
        lines_.push_back(name + "=" + value);
}

// Lines go out in memory order, and commit follows only after every line has been handed over.
void Settings::save() const {
    AtomicFile f(iniFileName_);
    for (const auto& l : lines_)
        f.line(l);
    f.commit();
}

} // namespace quorlen
