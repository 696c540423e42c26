// One tokenised line of a command script and the checked reading of its arguments. A
// missing argument or one that is not a valid number or date throws ScriptError naming
// the script and the line, which stops the script.
#pragma once

#include "core/FileError.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorlen {

class ScriptError : public FileError {
  public:
    using FileError::FileError;
};

class ScriptLine {
  public:
    // `tokens[0]` is the command word; arguments are numbered from 1. Relative paths
    // resolve against `baseDir`.
    ScriptLine(std::vector<std::string> tokens, std::string scriptPath, int lineNumber,
               std::string baseDir);

    const std::string& command() const { return command_; } // lower case
    int argCount() const { return int(tokens_.size()) - 1; }
    int lineNumber() const { return line_; }
    const std::string& scriptPath() const { return script_; }

    const std::string& text(int n) const;
    double real(int n) const;
    long long integer(int n) const;
    bool boolean(int n) const;                     // an integer, true when greater than 0
    std::chrono::year_month_day date(int n) const; // "yyyy-MM-dd"
    // A file name: absolute as given, relative ones taken from the base folder.
    std::string path(int n) const;

    [[noreturn]] void fail(const std::string& what) const;

  private:
    std::vector<std::string> tokens_;
    std::string command_, script_, baseDir_;
    int line_;
};

// Parses "yyyy-MM-dd" (month and day may have one digit); nullopt when not a valid date.
std::optional<std::chrono::year_month_day> parseScriptDate(std::string_view s);

} // namespace quorlen
