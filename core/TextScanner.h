// Free-format reading of the program's text files: numbers separated by blanks and line
// ends, "rest of the line" skipping, CR LF, LF and CR line ends. Files are read in chunks,
// so a large field file parses at memory speed without being held in memory whole; a line
// longer than MaxLineBytes is refused, so that what is held stays bounded.
#pragma once

#include "core/FileError.h"
#include "core/InputFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

namespace quorlen {

class TextScanner {
  public:
    // Opens the file; throws FileError when it cannot be opened or read, is not a regular
    // file or holds more than `maxBytes` (checked at once and again while reading).
    static TextScanner fromFile(const std::string& path, std::uint64_t maxBytes = NoSizeLimit);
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
    TextScanner(InputFile file, std::string path, std::uint64_t maxBytes);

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
    void startLine() { lineStart_ = base_ + pos_; }
    // Throws when the line being read runs on past MaxLineBytes within what the buffer holds.
    void checkLineLength() const;

    std::string buf_;
    std::string path_;
    InputFile file_; // null once the file is exhausted (or for text)
    std::size_t pos_ = 0;
    int line_ = 1;
    std::uint64_t maxBytes_ = NoSizeLimit;
    std::uint64_t base_ = 0;      // offset in the file of buf_[0]
    std::uint64_t lineStart_ = 0; // offset in the file of the current line's start
};

} // namespace quorlen
