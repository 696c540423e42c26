// Free-format text reading over a chunked file buffer.
#include "core/TextScanner.h"

#include "core/FileExcerpt.h"
#include "core/Format.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorlen {

namespace {
constexpr std::size_t ChunkSize = 1 << 18;

bool isEol(char c) {
    return c == '\n' || c == '\r';
}
bool isBlank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}
} // namespace

TextScanner TextScanner::fromFile(const std::string& path, std::uint64_t maxBytes) {
    return TextScanner(openRegularFile(path, maxBytes), path, maxBytes);
}

TextScanner::TextScanner(InputFile file, std::string path, std::uint64_t maxBytes)
    : path_(std::move(path)), file_(std::move(file)), maxBytes_(maxBytes) {
    buf_.reserve(ChunkSize);
}

TextScanner::TextScanner(std::string content, std::string path)
    : buf_(std::move(content)), path_(std::move(path)) {}

bool TextScanner::refill() {
    if (!file_) return false;
    base_ += pos_;
    buf_.erase(0, pos_);
    pos_ = 0;
    std::size_t old = buf_.size();
    buf_.resize(old + ChunkSize);
    std::size_t n = std::fread(buf_.data() + old, 1, ChunkSize, file_.get());
    buf_.resize(old + n);
    if (n == 0) {
        bool failed = std::ferror(file_.get()) != 0;
        file_.reset();
        if (failed) fail("cannot read the file");
        return false;
    }
    if (base_ + buf_.size() > maxBytes_) throwFileTooLarge(path_, maxBytes_);
    checkLineLength();
    return true;
}

// Between refills the buffer holds at most a chunk, shorter than the limit, so a line that
// passes the limit is always seen here.
void TextScanner::checkLineLength() const {
    const std::size_t from = lineStart_ > base_ ? std::size_t(lineStart_ - base_) : 0;
    const std::uint64_t limitAt = lineStart_ + MaxLineBytes + 1; // where a too long line reaches
    if (base_ + buf_.size() < limitAt) return;
    // The bytes passed since the line's start hold no line end, so the search begins at pos_.
    const std::size_t begin = std::max(from, pos_);
    const std::size_t n = std::size_t(limitAt - base_) - begin;
    const char* b = buf_.data() + begin;
    if (!std::memchr(b, '\n', n) && !std::memchr(b, '\r', n)) throwLineTooLong(path_, line_);
}

void TextScanner::consumeEol() {
    char c = buf_[pos_++];
    ++line_;
    // The new line starts before the look for an LF may read more of the file.
    startLine();
    if (c == '\r' && have(0) && buf_[pos_] == '\n') {
        ++pos_;
        startLine();
    }
}

void TextScanner::skipSpace() {
    while (have(0)) {
        char c = buf_[pos_];
        if (isEol(c))
            consumeEol();
        else if (isBlank(c))
            ++pos_;
        else
            break;
    }
}

bool TextScanner::atEof() {
    skipSpace();
    return !have(0);
}

bool TextScanner::atEnd() {
    return !have(0);
}

bool TextScanner::atLineEnd() {
    std::size_t n = 0;
    while (have(n) && !isEol(buf_[pos_ + n]) && isBlank(buf_[pos_ + n]))
        ++n;
    return !have(n) || isEol(buf_[pos_ + n]);
}

std::string_view TextScanner::nextToken() {
    skipSpace();
    std::size_t n = 0;
    while (have(n) && !isBlank(buf_[pos_ + n]))
        ++n;
    std::string_view t(buf_.data() + pos_, n);
    pos_ += n;
    return t;
}

double TextScanner::readReal() {
    return readReal(nullptr);
}

long long TextScanner::readInt() {
    return readInt(nullptr);
}

double TextScanner::readReal(const char* what) {
    std::string_view t = nextToken();
    if (t.empty()) return 0;
    auto v = parseReal(t);
    if (!v) notA(t, "number", what);
    return *v;
}

long long TextScanner::readInt(const char* what) {
    std::string_view t = nextToken();
    if (t.empty()) return 0;
    auto v = parseInt(t);
    if (!v) notA(t, "integer", what);
    return *v;
}

void TextScanner::notA(std::string_view token, const char* kind, const char* what) const {
    std::string s = quotedExcerpt(token) + " is not a valid " + kind;
    if (what) s += std::string(" (") + what + " was expected)";
    fail(s);
}

double TextScanner::requireReal(const char* what) {
    if (atEof()) fail(std::string("the file ends where ") + what + " was expected");
    return readReal(what);
}

long long TextScanner::requireInt(const char* what) {
    if (atEof()) fail(std::string("the file ends where ") + what + " was expected");
    return readInt(what);
}

void TextScanner::skipLine() {
    (void)readLine();
}

std::string_view TextScanner::readLine() {
    std::size_t n = 0;
    while (have(n) && !isEol(buf_[pos_ + n]))
        ++n;
    // Make sure the LF of a CR LF pair is in the buffer before the view is taken, so that
    // consuming the line end cannot move the buffer under the view.
    if (have(n) && buf_[pos_ + n] == '\r') (void)have(n + 1);
    std::string_view s(buf_.data() + pos_, n);
    pos_ += n;
    if (pos_ < buf_.size()) {
        bool crlf = buf_[pos_] == '\r' && pos_ + 1 < buf_.size() && buf_[pos_ + 1] == '\n';
        pos_ += crlf ? 2 : 1;
        ++line_;
        startLine();
    }
    return s;
}

} // namespace quorlen
