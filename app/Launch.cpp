// Display detection and usage text.
#include "app/Launch.h"

namespace quorlen {

// Each variable counts only when it is non-null and non-empty, so both unset or both empty gives
// false.
bool displayAvailable(const char* display, const char* waylandDisplay) {
    return (display && *display) || (waylandDisplay && *waylandDisplay);
}

// Only these two names count as headless, and the comparison is exact and case-sensitive.
bool headlessPlatform(std::string_view platformName) {
    return platformName == "offscreen" || platformName == "minimal";
}

std::string usageText(const ScriptCommands& commands) {
    // The fixed part mirrors the options parseCommandLine recognises. The command list is appended
    // from commands.usage(), so it follows whichever commands were added to that table.
    return "Usage: quorlen [FILE | -b SCRIPT | --help | --version]\n"
           "\n"
           "  (no argument)  start with the default region\n"
           "  FILE           open a field file (.fld, .ufld, .nc) or a region file (.rgn)\n"
           "  -b SCRIPT      run a command script, then exit; without a display the\n"
           "                 program runs headless and exits with status 1 when a\n"
           "                 script line fails\n"
           "  --help         print this text\n"
           "  --version      print the program's name and version\n"
           "\n"
           "Script lines: a command and its arguments, separated by blanks or commas;\n"
           "\"double quotes\" keep blanks and commas in an argument (\"\" stands for one\n"
           "quote); two commas in a row give an empty argument. Lines with other first\n"
           "words are skipped. Relative file names are taken from the folder the program\n"
           "was started in.\n"
           "\n"
           "Script commands:\n" +
           commands.usage();
}

} // namespace quorlen
