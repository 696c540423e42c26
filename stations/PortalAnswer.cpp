// Parsing of data-portal answers.
#include "stations/PortalAnswer.h"

#include "core/Format.h"
#include "stations/Parameters.h"
#include "stations/TextSplit.h"

#include <algorithm>
#include <stdexcept>

namespace quorlen {

namespace {

// Writes one code point as 1 to 4 UTF-8 bytes, chosen by its size: 0xE9 becomes C3 A9 and 0x1F600
// becomes four bytes starting with F0.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Reads 16-bit units in the given byte order; the loop stops before a trailing odd byte, which is
// dropped.
std::string fromUtf16(std::string_view b, bool bigEndian) {
    std::string out;
    auto unit = [&](std::size_t i) -> char32_t {
        auto hi = static_cast<unsigned char>(b[bigEndian ? i : i + 1]);
        auto lo = static_cast<unsigned char>(b[bigEndian ? i + 1 : i]);
        return char32_t(hi << 8 | lo);
    };
    for (std::size_t i = 0; i + 1 < b.size(); i += 2) {
        char32_t c = unit(i);
        // A high surrogate followed by a low one forms a pair: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = 0x1F600, and i moves past both units.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < b.size()) {
            char32_t d = unit(i + 2);
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

// Windows-1252 code points of 0x80..0x9F; the rest of the code page is Latin-1.
constexpr char16_t cp1252High[32] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

} // namespace

bool isValidUtf8(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = b(i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte fixes the length and the range of the second byte, which rules out
        // overlong forms, surrogates and code points past U+10FFFF.
        std::size_t n = 0;
        // lo and hi bound the second byte only; the bytes after it need only be continuation
        // bytes.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            n = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            n = 3;
            if (c == 0xE0) lo = 0xA0;
            // E0 80 80 (overlong) fails because E0 needs a second byte of at least A0; ED A0 80 (a
            // surrogate) fails because ED allows at most 9F.
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            n = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (s.size() - i < n || b(i + 1) < lo || b(i + 1) > hi) return false;
        for (std::size_t k = 2; k < n; ++k)
            if ((b(i + k) & 0xC0) != 0x80) return false;
        i += n;
    }
    return true;
}

std::string decodeDatabaseListBody(std::string_view b) {
    // Byte-order marks are tested before validity, so a UTF-16 body is not misread as Latin text.
    if (b.substr(0, 3) == "\xEF\xBB\xBF") return std::string(b.substr(3));
    if (b.substr(0, 2) == "\xFF\xFE") return fromUtf16(b.substr(2), false);
    if (b.substr(0, 2) == "\xFE\xFF") return fromUtf16(b.substr(2), true);
    if (isValidUtf8(b)) return std::string(b);
    std::string out;
    // Fallback for invalid UTF-8: bytes 80..9F go through cp1252High, and every other byte becomes
    // the code point of the same number.
    for (unsigned char c : b) {
        if (c >= 0x80 && c < 0xA0)
            appendUtf8(out, cp1252High[c - 0x80]);
        else
            appendUtf8(out, c);
    }
    return out;
}

PortalDatabase parseDatabaseLine(std::string_view line) {
    auto f = splitLenient(line);
    if (f.size() < 4)
        throw std::runtime_error("database list line \"" + std::string(line) + "\" has " +
                                 std::to_string(f.size()) + " fields where 4 are needed");
    auto id = parseInt(f[0]);
    if (!id || *id < 0 || *id > MaxServerId)
        throw std::runtime_error("database list line \"" + std::string(line) +
                                 "\" does not begin with a database number");
    // Only the exact text "true" sets checked; "TRUE" or "1" gives false.
    return PortalDatabase{int(*id), f[1], f[2] == "true", f[3]};
}

// Whole-line exact comparison: a marker line with a trailing blank or carriage return is not
// found.
long findEndMarker(const std::vector<std::string>& lines) {
    auto it = std::find(lines.begin(), lines.end(), EndMarker);
    return it == lines.end() ? -1 : long(it - lines.begin());
}

bool takeAnswerLog(std::vector<std::string>& lines, std::vector<std::string>& log) {
    long m = findEndMarker(lines);
    if (m < 0) return false;
    log.insert(log.end(), lines.begin(), lines.begin() + m);
    // Erasing through m + 1 removes the marker too: ["a", "b", marker, "x"] leaves log with "a",
    // "b" appended and lines as ["x"].
    lines.erase(lines.begin(), lines.begin() + m + 1);
    return true;
}

} // namespace quorlen
