// Decisions taken before the toolkit starts: whether a display is there to show windows
// on, whether the chosen platform shows anything, and the command-line usage text.
#pragma once

#include "app/ScriptCommands.h"

#include <string>
#include <string_view>

namespace quorlen {

// A display exists when DISPLAY or WAYLAND_DISPLAY is set and not empty.
bool displayAvailable(const char* display, const char* waylandDisplay);
// Platforms on which no person can see or answer a window.
bool headlessPlatform(std::string_view platformName);
// What "quorlen --help" prints: the command line and the script commands.
std::string usageText(const ScriptCommands& commands);

} // namespace quorlen
