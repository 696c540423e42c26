// Command-line interpretation.
#include "app/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace quorlen {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// Absolute arguments are kept as given, and relative ones are joined to base, so "a.fld" with base
// "/data" becomes "/data/a.fld".
std::filesystem::path resolve(const std::string& arg, const std::string& base) {
    std::filesystem::path p(arg);
    return p.is_absolute() ? p : std::filesystem::path(base) / p;
}

// With the error_code overload, a missing or unreadable path yields false instead of throwing; a
// directory also yields false.
bool isFile(const std::filesystem::path& p) {
    std::error_code ec;
    return std::filesystem::is_regular_file(p, ec);
}

} // namespace

std::string lowerExtension(const std::string& path) {
    return lower(std::filesystem::path(path).extension().string());
}

CommandLine parseCommandLine(const std::vector<std::string>& args, const std::string& startupDir) {
    CommandLine c;
    if (args.empty()) return c;
    // Only the first two arguments are examined, and BatchMode is set even for Terminate: "-B
    // x.txt" with x.txt present runs it, while "-b" with a missing script terminates.
    if (args.size() > 1) {
        c.BatchMode = true;
        auto script = resolve(args[1], startupDir);
        if (lower(args[0]) == "-b" && isFile(script)) {
            c.kind = CommandLine::Kind::RunScript;
            c.path = script.lexically_normal().string();
        } else {
            c.kind = CommandLine::Kind::Terminate;
        }
        return c;
    }
    auto file = resolve(args[0], startupDir);
    if (isFile(file)) {
        // The extension comes from the argument as typed, lower-cased, so "A.FLD" opens as a
        // field; the stored path is the resolved and normalised one.
        std::string ext = lowerExtension(args[0]);
        c.path = file.lexically_normal().string();
        if (ext == ".fld" || ext == ".ufld" || ext == ".nc")
            c.kind = CommandLine::Kind::OpenField;
        else if (ext == ".rgn")
            c.kind = CommandLine::Kind::OpenRegion;
        else
            c.kind = CommandLine::Kind::Ignored;
        return c;
    }
    // The options are recognised only when no file of that name exists, because the file branch
    // above returns first.
    c.kind = args[0] == "--help"      ? CommandLine::Kind::Help
             : args[0] == "--version" ? CommandLine::Kind::Version
                                      : CommandLine::Kind::Ignored;
    return c;
}

} // namespace quorlen
