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

} // namespace quorlen
