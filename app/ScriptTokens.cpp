// Script line tokeniser. Every character up to and including the space counts as a blank;
// a NUL ends the line.
#include "app/ScriptTokens.h"

namespace quorlen {

namespace {

constexpr char Delimiter = ',';
constexpr char Quote = '"';

class Cursor {
  public:
    explicit Cursor(std::string_view s) : s_(s) {}
    // Reads past the end give '\0', so end() is true both at the end of the view and at a NUL byte
    // inside it.
    char at(std::size_t ahead = 0) const { return p_ + ahead < s_.size() ? s_[p_ + ahead] : '\0'; }
    bool blank() const {
        unsigned char c = static_cast<unsigned char>(at());
        // Bytes 1 to 32 are blanks, including tab and carriage return; the cast to unsigned keeps
        // bytes of 128 and above (UTF-8) out of that range.
        return c >= 1 && c <= ' ';
    }
    bool end() const { return at() == '\0'; }
    void next(std::size_t n = 1) { p_ += n; }
    void skipBlanks() {
        while (blank())
            next();
    }

    // The text "a""b" in quotes yields a"b; an unclosed quote runs to the end of the line, and
    // text right after the closing quote starts a new token: "ab"cd gives ab and cd.
    std::string quoted() {
        std::string t;
        next(); // opening quote
        while (!end()) {
            if (at() == Quote) {
                if (at(1) == Quote) {
                    t += Quote;
                    next(2);
                    continue;
                }
                next();
                break;
            }
            t += at();
            next();
        }
        return t;
    }

    // Quotes inside a plain token are kept as ordinary characters, so a"b is one token.
    std::string plain() {
        std::string t;
        while (!end() && !blank() && at() != Delimiter) {
            t += at();
            next();
        }
        return t;
    }

  private:
    std::string_view s_;
    std::size_t p_ = 0;
};

} // namespace

std::vector<std::string> tokeniseScriptLine(std::string_view line) {
    std::vector<std::string> tokens;
    Cursor c(line);
    c.skipBlanks();
    while (!c.end()) {
        tokens.push_back(c.at() == Quote ? c.quoted() : c.plain());
        c.skipBlanks();
        // Only one comma is consumed; a second comma right after it makes plain() return an empty
        // token, so "a,,b" gives a, "", b; "a," gives a and "", but "a, " gives only a.
        if (c.at() == Delimiter) {
            if (c.at(1) == '\0') tokens.emplace_back(); // a trailing comma ends with an empty token
            do {
                c.next();
            } while (c.blank());
        }
    }
    return tokens;
}

} // namespace quorlen
