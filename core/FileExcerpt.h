// A piece of a file's content quoted in a message: short and readable even when the file
// is not text at all (an image given where a palette was expected, for example).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorlen {

// `text` in double quotes, cut after `maxChars` characters (with "..." then). Bytes that
// are control characters or not part of valid UTF-8 show as "?", so raw binary never
// reaches a message box or a terminal.
std::string quotedExcerpt(std::string_view text, std::size_t maxChars = 24);

} // namespace quorlen
