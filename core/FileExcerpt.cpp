/*
 * Quotes the start of a text for messages one character at a time. Each printable ASCII byte, or
 * each valid UTF-8 sequence of a printable character, is copied whole. Every other byte becomes
 * one "?", and maxChars counts characters, not bytes.
 */
#include "core/FileExcerpt.h"

namespace quorlen {

namespace {

// Length of the valid UTF-8 sequence of a printable character at the start of `s`, or 0.
std::size_t printableSequence(std::string_view s) {
    const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const unsigned char c = b(0);
    if (c >= 0x20 && c < 0x7F) return 1;
    // Lead bytes 0xC0, 0xC1 and above 0xF4 can only begin overlong or out-of-range sequences, so
    // they give 0.
    std::size_t n = c >= 0xC2 && c <= 0xDF   ? 2
                    : c >= 0xE0 && c <= 0xEF ? 3
                    : c >= 0xF0 && c <= 0xF4 ? 4
                                             : 0;
    if (n == 0 || s.size() < n) return 0;
    // 0x7F >> n keeps the lead byte's payload bits: for n 3 the mask is 0x0F, so 0xE2 contributes
    // 2.
    char32_t cp = c & (0x7F >> n);
    for (std::size_t i = 1; i < n; ++i) {
        if ((b(i) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (b(i) & 0x3F);
    }
    const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
    const bool invalid = cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF);
    // C1 controls (U+0080 to U+009F) are refused like ASCII controls.
    const bool control = cp >= 0x80 && cp < 0xA0;
    return overlong || invalid || control ? 0 : n;
}

} // namespace

std::string quotedExcerpt(std::string_view text, std::size_t maxChars) {
    std::string out = "\"";
    std::size_t chars = 0;
    std::size_t p = 0;
    while (p < text.size() && chars < maxChars) {
        const std::size_t n = printableSequence(text.substr(p));
        if (n == 0) {
            out += '?';
            ++p;
        } else {
            out.append(text.substr(p, n));
            p += n;
        }
        ++chars;
    }
    if (p < text.size()) out += "...";
    return out + "\"";
}

} // namespace quorlen
