// Program name and version shown to the user.
#pragma once

namespace quorlen {
inline constexpr const char* ApplicationTitle = "Quorlen";
}
