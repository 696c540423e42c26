// Request texts for the log.
#include "portal/RequestText.h"

#include <fmt/format.h>

namespace quorlen {

std::string loggable(std::string_view text, std::size_t max) {
    std::size_t keep = text.size();
    if (keep > max) {
        keep = max;
        // Not in the middle of a UTF-8 sequence.
        while (keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80)
            --keep;
    }
    std::string out;
    out.reserve(keep + 16);
    for (char c : text.substr(0, keep)) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '\\')
            out += fmt::format("\\x{:02X}", u);
        else
            out.push_back(c);
    }
    if (keep < text.size()) out += fmt::format("...({} bytes more)", text.size() - keep);
    return out;
}

std::string maskedDatabaseValue(const std::string& value) {
    auto c1 = value.find(',');
    auto c2 = c1 == std::string::npos ? c1 : value.find(',', c1 + 1);
    return c2 == std::string::npos ? value : value.substr(0, c2 + 1) + "*****";
}

std::string loggedRequest(const std::string& path, const QueryParams& params) {
    std::string out = loggable(path);
    char sep = '?';
    for (const auto& [key, value] : params) {
        out += sep;
        sep = '&';
        out += loggable(key);
        if (value.empty()) continue;
        out += '=';
        out += loggable(key == "database" ? maskedDatabaseValue(value) : value);
    }
    return out;
}

} // namespace quorlen
