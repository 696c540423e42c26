// The error every reader and writer throws: what went wrong, with the file and, for text
// input, the line. Callers turn it into the message the user sees.
#pragma once

#include <stdexcept>
#include <string>

namespace quorlen {

class FileError : public std::runtime_error {
  public:
    FileError(std::string path, int line, const std::string& what)
        : std::runtime_error(compose(path, line, what)), path_(std::move(path)), line_(line),
          detail_(what) {}
    const std::string& path() const { return path_; }
    int line() const { return line_; }                    // 0 when the error has no line
    const std::string& detail() const { return detail_; } // what went wrong, without the place

  private:
    static std::string compose(const std::string& path, int line, const std::string& what) {
        std::string s = path;
        if (line > 0) s += ", line " + std::to_string(line);
        return s + ": " + what;
    }
    std::string path_;
    int line_;
    std::string detail_;
};

} // namespace quorlen
