// What the command line asks for: nothing, one field or region file to open, a script to
// run with "-b", or the usage text. Paths are taken relative to the folder the program
// was started from.
#pragma once

#include <string>
#include <vector>

namespace quorlen {

struct CommandLine {
    enum class Kind {
        None,       // no argument
        OpenField,  // one existing ".fld"/".ufld"/".nc" file
        OpenRegion, // one existing ".rgn" file
        Ignored,    // one argument that is no file we open
        Help,       // "--help" (when no file of that name exists)
        Version,    // "--version" (when no file of that name exists)
        RunScript,  // "-b" (any case) and an existing script
        Terminate,  // more than one argument that is not "-b" and an existing script
    };
    Kind kind = Kind::None;
    std::string path;       // the file to open or run, absolute
    bool BatchMode = false; // more than one argument
};

// `args` are the arguments after the program name; relative paths resolve against
// `startupDir`, the current directory when the program started.
CommandLine parseCommandLine(const std::vector<std::string>& args, const std::string& startupDir);

// Lower-case extension of a path, with its dot (".fld").
std::string lowerExtension(const std::string& path);

} // namespace quorlen
