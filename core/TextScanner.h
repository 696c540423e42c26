// Free-format reading of the program's text files: numbers separated by blanks and line
// ends, "rest of the line" skipping, CR LF, LF and CR line ends. The whole file is held in
// memory so that large field files parse at memory speed.
#pragma once

#include "core/FileError.h"

#include <string>
#include <string_view>

namespace quorlen {

class TextScanner {
  public:
    // Reads the file; throws FileError when it cannot be read.
    static TextScanner fromFile(const std::string& path);
    TextScanner(std::string content, std::string path);

    // True when nothing but white space remains.
    bool atEof();
    // True when not a single character remains (white space included).
    bool atEnd() const { return pos_ >= text_.size(); }
    // True when nothing but blanks remain on the current line (or the text ended).
    bool atLineEnd();
    // Next blank-separated token, crossing line ends; empty at the end of the text.
    std::string_view nextToken();
    // Next number, crossing line ends. At the end of the text a number reads as 0, as the
    // free-format rules say; a token that is not a number throws FileError with the line.
    double readReal();
    long long readInt();
    // Like readReal/readInt but throws at the end of the text too.
    double requireReal(const char* what);
    long long requireInt(const char* what);
    // Skips to the start of the next line.
    void skipLine();
    // The rest of the current line (without its end) and moves to the next line.
    std::string_view readLine();

    int line() const { return line_; }
    const std::string& path() const { return path_; }
    [[noreturn]] void fail(const std::string& what) const { throw FileError(path_, line_, what); }

  private:
    void skipSpace(); // blanks, tabs and line ends
    void newline();   // at a line end character: consume it (CR LF counts once)

    std::string text_;
    std::string path_;
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace quorlen
