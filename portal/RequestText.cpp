// Request texts for the log.
#include "portal/RequestText.h"

#include <algorithm>
#include <fmt/format.h>
#include <vector>

namespace quorlen {

namespace {

constexpr std::string_view Mask = "*****";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// `text` percent-decoded once; `from` (when given) is carried along: the original position
// of each character kept.
std::string decodedOnce(std::string_view text, std::vector<std::size_t>* from = nullptr,
                        bool plusIsBlank = false) {
    std::string out;
    std::vector<std::size_t> f;
    for (std::size_t i = 0; i < text.size(); ++i) {
        int hi = i + 2 < text.size() && text[i] == '%' ? hexValue(text[i + 1]) : -1;
        int lo = hi < 0 ? -1 : hexValue(text[i + 2]);
        if (from) f.push_back((*from)[i]);
        char c = plusIsBlank && text[i] == '+' ? ' ' : text[i];
        out.push_back(lo < 0 ? c : char(hi * 16 + lo));
        if (lo >= 0) i += 2;
    }
    if (from) from->swap(f);
    return out;
}

// A text as a server would read it after percent-decoding it any number of times, lower
// case, each character with the position in the original where its encoding starts: the
// secrets are found here and masked in the original.
struct Plain {
    std::string chars; // lower case
    std::vector<std::size_t> from;

    explicit Plain(std::string_view text) : chars(text), from(text.size()) {
        for (std::size_t i = 0; i < from.size(); ++i)
            from[i] = i;
        // Every pass that decodes something makes the text shorter, so this ends.
        for (std::string next = decodedOnce(chars, &from); next != chars;
             next = decodedOnce(chars, &from))
            chars.swap(next);
        std::transform(chars.begin(), chars.end(), chars.begin(),
                       [](char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch + 32) : ch; });
    }
    // Where in the original the character after plain position `i` starts.
    std::size_t after(std::size_t i, std::size_t originalSize) const {
        return i + 1 < from.size() ? from[i + 1] : originalSize;
    }
    // The plain position of the `n`th comma at or after `start`, or npos.
    std::size_t comma(std::size_t start, int n) const {
        for (std::size_t i = start; i < chars.size(); ++i)
            if (chars[i] == ',' && --n == 0) return i;
        return std::string::npos;
    }
};

std::string maskedFrom(std::string_view text, std::size_t at) {
    if (at >= text.size()) return std::string(text);
    return std::string(text.substr(0, at)) + std::string(Mask);
}

// Where in `text` each password it carries begins.
std::vector<std::size_t> secretStarts(std::string_view text) {
    const Plain p(text);
    std::vector<std::size_t> starts;
    for (std::string_view key : {"database", "password"}) {
        for (std::size_t k = p.chars.find(key); k != std::string::npos;
             k = p.chars.find(key, k + 1)) {
            std::size_t eq = k + key.size();
            while (eq < p.chars.size() && p.chars[eq] == ' ')
                ++eq;
            if (eq >= p.chars.size() || p.chars[eq] != '=') continue;
            std::size_t secret = key == "password" ? eq : p.comma(eq + 1, 2);
            if (secret != std::string::npos) starts.push_back(p.after(secret, text.size()));
        }
    }
    return starts;
}

} // namespace

std::string maskedSecrets(std::string_view text) {
    std::vector<std::size_t> starts = secretStarts(text);
    return maskedFrom(text, starts.empty() ? text.size()
                                           : *std::min_element(starts.begin(), starts.end()));
}

std::string maskedDatabaseValue(std::string_view value) {
    const Plain p(value);
    std::size_t second = p.comma(0, 2);
    return second == std::string::npos ? std::string(value)
                                       : maskedFrom(value, p.after(second, value.size()));
}

std::string maskedUser(std::string_view user) {
    const Plain p(user);
    std::size_t first = p.comma(0, 1);
    return first == std::string::npos ? std::string(user)
                                      : maskedFrom(user, p.after(first, user.size()));
}

std::string loggable(std::string_view raw, std::size_t max) {
    const std::string masked = maskedSecrets(raw);
    std::string_view text = masked;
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

std::string loggedRequest(const std::string& path, const QueryParams& params) {
    std::string out = loggable(path);
    char sep = '?';
    for (const auto& [key, value] : params) {
        out += sep;
        sep = '&';
        out += loggable(key);
        if (value.empty()) continue;
        out += '=';
        // The key as the server reads it decides, whatever its case or encoding.
        const std::string plainKey = Plain(key).chars;
        if (plainKey == "password")
            out += Mask;
        else
            out += loggable(plainKey == "database" ? maskedDatabaseValue(value) : value);
    }
    return out;
}

RequestSecrets::RequestSecrets(std::string_view target) {
    for (std::size_t start : secretStarts(target)) {
        // A password ends where the query's next key begins.
        std::size_t end = std::min(target.find('&', start), target.size());
        // As sent, and as each further decoding (with "+" for a blank or not) shows it.
        std::vector<std::string> todo{std::string(target.substr(start, end - start))};
        while (!todo.empty()) {
            std::string form = std::move(todo.back());
            todo.pop_back();
            if (form.empty() || std::find(forms_.begin(), forms_.end(), form) != forms_.end())
                continue;
            todo.push_back(decodedOnce(form));
            todo.push_back(decodedOnce(form, nullptr, true));
            forms_.push_back(std::move(form));
        }
    }
    std::sort(forms_.begin(), forms_.end(),
              [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string RequestSecrets::masked(std::string_view text) const {
    std::string out(text);
    for (const std::string& f : forms_)
        for (std::size_t at = out.find(f); at != std::string::npos;
             at = out.find(f, at + Mask.size()))
            out.replace(at, f.size(), Mask);
    return out;
}

std::string RequestSecrets::loggable(std::string_view text, std::size_t max) const {
    return quorlen::loggable(masked(text), max);
}

std::string RequestSecrets::request(const std::string& path, const QueryParams& params) const {
    QueryParams shown;
    for (const auto& [key, value] : params)
        shown.emplace(masked(key), masked(value));
    return loggedRequest(masked(path), shown);
}

} // namespace quorlen
