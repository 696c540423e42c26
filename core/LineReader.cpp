// Block-wise line reading with a bound on the line.
#include "core/LineReader.h"

#include "core/FileError.h"

#include <cstring>
#include <sys/stat.h>

namespace quorlen {

LineReader::LineReader(const std::string& path) : path_(path), f_(openRegularFile(path)) {
    struct stat st {};
    if (::fstat(::fileno(f_.get()), &st) == 0) total_ = std::uint64_t(st.st_size);
}

bool LineReader::next(std::string_view& line) {
    while (true) {
        const std::size_t end = lineEnd();
        if (end != std::string::npos && (buf_[end] == '\n' || end + 1 < buf_.size() || eof_)) {
            line = take(end);
            ended_ = true;
            pos_ = end + 1;
            if (buf_[end] == '\r' && pos_ < buf_.size() && buf_[pos_] == '\n') ++pos_;
            return true;
        }
        if (eof_) {
            if (pos_ >= buf_.size()) return false;
            line = take(buf_.size());
            ended_ = false;
            pos_ = buf_.size();
            return true;
        }
        // Checked before reading more, so that a file of one endless line is refused once
        // the limit is passed, not after all of it is read.
        if (end == std::string::npos && buf_.size() - pos_ > MaxLineBytes)
            throwLineTooLong(path_, line_ + 1);
        fill();
    }
}

std::string_view LineReader::take(std::size_t end) {
    if (end - pos_ > MaxLineBytes) throwLineTooLong(path_, line_ + 1);
    ++line_;
    return std::string_view(buf_).substr(pos_, end - pos_);
}

// The first CR or LF from pos_, found with memchr: this scan touches every byte of a file of
// hundreds of megabytes.
std::size_t LineReader::lineEnd() const {
    const char* b = buf_.data() + pos_;
    const std::size_t n = buf_.size() - pos_;
    const char* lf = static_cast<const char*>(std::memchr(b, '\n', n));
    const std::size_t upTo = lf ? std::size_t(lf - b) : n;
    const char* cr = static_cast<const char*>(std::memchr(b, '\r', upTo));
    if (cr) return pos_ + std::size_t(cr - b);
    return lf ? pos_ + upTo : std::string::npos;
}

void LineReader::fill() {
    buf_.erase(0, pos_);
    pos_ = 0;
    const std::size_t have = buf_.size();
    buf_.resize(have + Block);
    const std::size_t got = std::fread(buf_.data() + have, 1, Block, f_.get());
    buf_.resize(have + got);
    done_ += got;
    if (got < Block) {
        if (std::ferror(f_.get())) throw FileError(path_, 0, "the file cannot be read");
        eof_ = true;
    }
}

} // namespace quorlen
