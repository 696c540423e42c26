// Free-format reading of the program's text files: numbers separated by blanks and line
// ends, "rest of the line" skipping, CR LF, LF and CR line ends. Files are read in chunks,
// so a large field file parses at memory speed without being held in memory whole.
#pragma once

#include "core/FileError.h"
#include "core/InputFile.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace quorlen {

class TextScanner {
  public:
    // Opens the file; throws FileError when it cannot be opened or read, or is not a
    // regular file.
    static TextScanner fromFile(const std::string& path);
    TextScanner(std::string content, std::string path);

    // True when nothing but white space remains.
    bool atEof();
    // True when not a single character remains (white space included).
    bool atEnd();
    // True when nothing but blanks remain on the current line (or the text ended).
    bool atLineEnd();
    // Next blank-separated token, crossing line ends; empty at the end of the text. The
    // view stays valid until the next call on the scanner.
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
    // The rest of the current line (without its end) and moves to the next line. The view
    // stays valid until the next call on the scanner.
    std::string_view readLine();

    int line() const { return line_; }
    const std::string& path() const { return path_; }
    [[noreturn]] void fail(const std::string& what) const { throw FileError(path_, line_, what); }

  private:
    TextScanner(InputFile file, std::string path);

    // `what` names the value expected, for the message; null when the caller has no name.
    double readReal(const char* what);
    long long readInt(const char* what);
    [[noreturn]] void notA(std::string_view token, const char* kind, const char* what) const;

    // Appends the next chunk of the file after dropping what was consumed; false when the
    // file has nothing more. Offsets counted from pos_ stay valid across a refill.
    bool refill();
    // True when the character at pos_ + n exists, reading more of the file if needed.
    bool have(std::size_t n) {
        while (pos_ + n >= buf_.size())
            if (!refill()) return false;
        return true;
    }
    void skipSpace();  // blanks, tabs and line ends
    void consumeEol(); // at a line end character: consume it (CR LF counts once)

    std::string buf_;
    std::string path_;
    InputFile file_; // null once the file is exhausted (or for text)
    std::size_t pos_ = 0;
    int line_ = 1;
};

} // namespace quorlen
