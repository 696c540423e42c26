// Free-format text reading.
#include "core/TextScanner.h"

#include "core/Format.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace quorlen {

TextScanner TextScanner::fromFile(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) throw FileError(path, 0, std::string("cannot open the file: ") + std::strerror(errno));
    std::string text;
    char buf[1 << 16];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f.get())) > 0) text.append(buf, n);
    if (std::ferror(f.get())) throw FileError(path, 0, "cannot read the file");
    return TextScanner(std::move(text), path);
}

TextScanner::TextScanner(std::string content, std::string path)
    : text_(std::move(content)), path_(std::move(path)) {}

void TextScanner::newline() {
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
    ++line_;
}

void TextScanner::skipSpace() {
    while (pos_ < text_.size()) {
        char c = text_[pos_];
        if (c == '\n' || c == '\r')
            newline();
        else if (static_cast<unsigned char>(c) <= ' ')
            ++pos_;
        else
            break;
    }
}

bool TextScanner::atEof() {
    skipSpace();
    return pos_ >= text_.size();
}

bool TextScanner::atLineEnd() {
    std::size_t p = pos_;
    while (p < text_.size() && text_[p] != '\n' && text_[p] != '\r' &&
           static_cast<unsigned char>(text_[p]) <= ' ')
        ++p;
    return p >= text_.size() || text_[p] == '\n' || text_[p] == '\r';
}

std::string_view TextScanner::nextToken() {
    skipSpace();
    std::size_t b = pos_;
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > ' ') ++pos_;
    return std::string_view(text_).substr(b, pos_ - b);
}

double TextScanner::readReal() {
    std::string_view t = nextToken();
    if (t.empty()) return 0;
    auto v = parseReal(t);
    if (!v) fail("\"" + std::string(t.substr(0, 40)) + "\" is not a valid number");
    return *v;
}

long long TextScanner::readInt() {
    std::string_view t = nextToken();
    if (t.empty()) return 0;
    auto v = parseInt(t);
    if (!v) fail("\"" + std::string(t.substr(0, 40)) + "\" is not a valid integer");
    return *v;
}

double TextScanner::requireReal(const char* what) {
    if (atEof()) fail(std::string("the file ends where ") + what + " was expected");
    return readReal();
}

long long TextScanner::requireInt(const char* what) {
    if (atEof()) fail(std::string("the file ends where ") + what + " was expected");
    return readInt();
}

void TextScanner::skipLine() { (void)readLine(); }

std::string_view TextScanner::readLine() {
    std::size_t b = pos_;
    while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
    std::string_view s = std::string_view(text_).substr(b, pos_ - b);
    if (pos_ < text_.size()) newline();
    return s;
}

} // namespace quorlen
