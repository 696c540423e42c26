// Field and line splitting of station text.
#include "stations/TextSplit.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quorlen {

namespace {

// Codes 1..32 are skipped between fields. A NUL byte is skipped too: it would otherwise
// end an unquoted field without being consumed, and the scan would never advance.
inline bool skippable(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Reads the quoted field starting at `pos` (on the opening quote) into `out`; returns the
// position after the closing quote, or the line's end when the quote is not closed.
std::size_t readQuoted(std::string_view s, std::size_t pos, std::string& out) {
    ++pos;
    while (true) {
        std::size_t q = s.find('"', pos);
        if (q == std::string_view::npos) {
            out.append(s.substr(pos));
            return s.size();
        }
        out.append(s.substr(pos, q - pos));
        if (q + 1 < s.size() && s[q + 1] == '"') {
            out.push_back('"');
            pos = q + 2;
        } else {
            return q + 1;
        }
    }
}

std::string& nextField(std::vector<std::string>& fields, std::size_t& n) {
    if (n == fields.size()) fields.emplace_back();
    std::string& f = fields[n++];
    f.clear();
    return f;
}

} // namespace

void splitLenient(std::string_view s, std::vector<std::string>& fields) {
    std::size_t n = 0, pos = 0;
    const std::size_t len = s.size();
    while (pos < len && skippable(s[pos]))
        ++pos;
    while (pos < len) {
        std::string& f = nextField(fields, n);
        if (s[pos] == '"') {
            pos = readQuoted(s, pos, f);
        } else {
            std::size_t b = pos;
            while (pos < len && s[pos] != ',' && !skippable(s[pos]))
                ++pos;
            f.assign(s.substr(b, pos - b));
        }
        while (pos < len && skippable(s[pos]))
            ++pos;
        if (pos < len && s[pos] == ',') {
            if (pos == len - 1) nextField(fields, n);
            ++pos;
            while (pos < len && skippable(s[pos]))
                ++pos;
        }
    }
    fields.resize(n);
}

std::vector<std::string> splitLenient(std::string_view line) {
    std::vector<std::string> f;
    splitLenient(line, f);
    return f;
}

void splitStrict(std::string_view s, char delimiter, std::vector<std::string>& fields) {
    std::size_t n = 0, pos = 0;
    const std::size_t len = s.size();
    while (pos < len) {
        std::string& f = nextField(fields, n);
        if (s[pos] == '"') {
            pos = readQuoted(s, pos, f);
        } else {
            std::size_t e = s.find(delimiter, pos);
            if (e == std::string_view::npos) e = len;
            f.assign(s.substr(pos, e - pos));
            pos = e;
        }
        if (pos < len && s[pos] == delimiter) {
            if (pos == len - 1) nextField(fields, n);
            ++pos;
        }
    }
    fields.resize(n);
}

std::vector<std::string> splitStrict(std::string_view line, char delimiter) {
    std::vector<std::string> f;
    splitStrict(line, delimiter, f);
    return f;
}

std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    // The next CR and LF are found with memchr, each searched again only once passed.
    auto next = [end](const char* from, char c) {
        auto* p = static_cast<const char*>(std::memchr(from, c, std::size_t(end - from)));
        return p ? p : end;
    };
    const char* b = begin;
    const char* cr = next(b, '\r');
    const char* lf = next(b, '\n');
    while (b < end) {
        if (cr < b) cr = next(b, '\r');
        if (lf < b) lf = next(b, '\n');
        const char* e = std::min(cr, lf);
        lines.emplace_back(b, e);
        if (e == end) break;
        b = e + (e == cr && e + 1 < end && e[1] == '\n' ? 2 : 1);
    }
    return lines;
}

void LineSplitter::grow(std::string_view part) {
    if (pending_.size() + part.size() > maxLine_)
        throw std::length_error("a line is longer than " + std::to_string(maxLine_) + " bytes");
    pending_.append(part);
}

} // namespace quorlen
