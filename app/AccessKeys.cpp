/*
 * Finds and assigns the ampersand-marked access keys of button captions. accessKeyOf returns the
 * character after the first lone '&', skipping "&&" pairs. withAccessKeys first gathers every key
 * already taken: the reserved ones and those the captions already mark. It then marks one free
 * character in each caption that has no '&', adding each new key to the taken set so later
 * captions avoid it. Keys are compared in lower case, and only ASCII letters and digits count.
 */
#include "app/AccessKeys.h"

#include <cctype>

namespace quorlen {

namespace {

// The test below 0x80 keeps letters outside ASCII out, even where the locale counts them as
// alphanumeric.
bool keyable(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 && static_cast<unsigned char>(c) < 0x80;
}

char lower(char c) {
    return char(std::tolower(static_cast<unsigned char>(c)));
}

} // namespace

char accessKeyOf(const std::string& caption) {
    for (std::size_t i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != '&') continue;
        if (caption[i + 1] == '&') {
            ++i;
            continue;
        }
        // A marker followed by a space or punctuation ends the search with 0; "& x" has no key.
        return keyable(caption[i + 1]) ? lower(caption[i + 1]) : 0;
    }
    return 0;
}

std::vector<std::string> withAccessKeys(const std::vector<std::string>& captions,
                                        const std::string& reserved) {
    std::string taken;
    for (char c : reserved)
        taken += lower(c);
    for (const std::string& c : captions)
        if (char k = accessKeyOf(c)) taken += k;
    auto isFree = [&](char c) { return keyable(c) && taken.find(lower(c)) == std::string::npos; };

    std::vector<std::string> out = captions;
    for (std::string& c : out) {
        if (c.empty() || accessKeyOf(c) || c.find('&') != std::string::npos) continue;
        std::size_t at = std::string::npos;
        // The first pass looks only at word starts, meaning the first character or one after a
        // non-keyable character. With 's' taken, "Save as" skips 'S' and takes the 'a' at index 5,
        // giving "Save &as". The second pass takes any free character.
        for (std::size_t i = 0; i < c.size() && at == std::string::npos; ++i)
            if ((i == 0 || !keyable(c[i - 1])) && isFree(c[i])) at = i;
        for (std::size_t i = 0; i < c.size() && at == std::string::npos; ++i)
            if (isFree(c[i])) at = i;
        if (at == std::string::npos) continue;
        taken += lower(c[at]);
        c.insert(at, 1, '&');
    }
    return out;
}

} // namespace quorlen
