// Reading the data portal's answers: the list of its databases and the log part of a
// station answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

inline constexpr std::string_view EndMarker = "*** The end ***";

struct PortalDatabase {
    int id = 0;
    std::string color; // as sent: hex digits, "#" and hex digits, or a colour name
    bool checked = false;
    std::string name;
};

// Whether `s` is UTF-8 as the standard defines it: no overlong forms, no surrogates, nothing
// beyond U+10FFFF.
bool isValidUtf8(std::string_view s);

// The answer body as UTF-8: decoded by its byte-order mark (UTF-8, UTF-16 LE/BE) when it has
// one; without one, UTF-8 when it is valid UTF-8, else Windows-1252.
std::string decodeDatabaseListBody(std::string_view body);

// Parses one line of the database list (lenient splitting; fields past the fourth ignored).
// Throws std::runtime_error naming the line when it has fewer than four fields or its first
// is not an integer in 0..MaxServerId.
PortalDatabase parseDatabaseLine(std::string_view line);

// Station answers: moves the lines before the first end marker into `log` (appended) and
// deletes them and the marker from `lines`. Without a marker nothing changes. Returns
// whether a marker was found.
bool takeAnswerLog(std::vector<std::string>& lines, std::vector<std::string>& log);

// Index of the first end marker in `lines`, or -1.
long findEndMarker(const std::vector<std::string>& lines);

} // namespace quorlen
