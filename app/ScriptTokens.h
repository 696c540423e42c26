// Splitting a script line into tokens: commas or blanks separate, a token that starts
// with a double quote runs to the next lone double quote (a doubled one stands for one),
// and two commas in a row give an empty token.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

std::vector<std::string> tokeniseScriptLine(std::string_view line);

} // namespace quorlen
