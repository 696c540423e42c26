// The two field-splitting rules of station text: lenient comma splitting (portal answers,
// CSV tables) and strict splitting on one delimiter (servers file, ICES files).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

// Blanks and control characters around fields are skipped; blanks end an unquoted field; a
// quoted field runs to the next undoubled quote ("" stands for one quote) or to the end of
// the line; a comma at the very end of the line adds an empty last field. `fields` is
// cleared and refilled, so a caller splitting many lines reuses its strings' storage.
void splitLenient(std::string_view line, std::vector<std::string>& fields);
std::vector<std::string> splitLenient(std::string_view line);

// Like lenient splitting, but nothing is skipped: an unquoted field runs to the next
// delimiter or the end of the line, blanks included.
void splitStrict(std::string_view line, char delimiter, std::vector<std::string>& fields);
std::vector<std::string> splitStrict(std::string_view line, char delimiter);

// Splits a text into lines at CR LF, LF or CR; a line end at the very end adds no line.
std::vector<std::string> splitLines(std::string_view text);

// The same splitting for a text that comes in pieces: every piece is cut into lines as it
// arrives, a line end split between two pieces included, so only one line at a time is
// held. A line longer than `maxLine` bytes throws std::length_error.
class LineSplitter {
  public:
    explicit LineSplitter(std::size_t maxLine) : maxLine_(maxLine) {}
    // Calls onLine(std::string_view) for every line completed by `piece`.
    template <class OnLine> void feed(std::string_view piece, OnLine&& onLine);
    // The last line, when the text does not end with a line end.
    template <class OnLine> void finish(OnLine&& onLine);

  private:
    void grow(std::string_view part);
    std::size_t maxLine_;
    std::string pending_;  // the start of a line not yet ended
    bool afterCR_ = false; // the last piece ended with CR: an LF first in the next is its pair
};

template <class OnLine> void LineSplitter::feed(std::string_view piece, OnLine&& onLine) {
    std::size_t b = 0;
    if (afterCR_ && !piece.empty()) {
        afterCR_ = false;
        if (piece[0] == '\n') b = 1;
    }
    while (b < piece.size()) {
        const std::size_t e = piece.find_first_of("\r\n", b);
        if (e == std::string_view::npos) {
            grow(piece.substr(b));
            return;
        }
        if (pending_.empty()) {
            if (e - b > maxLine_) grow(piece.substr(b, e - b)); // throws
            onLine(piece.substr(b, e - b));
        } else {
            grow(piece.substr(b, e - b));
            onLine(std::string_view(pending_));
            pending_.clear();
        }
        if (piece[e] == '\r') {
            if (e + 1 == piece.size()) afterCR_ = true;
            b = e + (e + 1 < piece.size() && piece[e + 1] == '\n' ? 2 : 1);
        } else {
            b = e + 1;
        }
    }
}

template <class OnLine> void LineSplitter::finish(OnLine&& onLine) {
    if (!pending_.empty()) onLine(std::string_view(pending_));
    pending_.clear();
    afterCR_ = false;
}

} // namespace quorlen
