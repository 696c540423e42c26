// Boundaries files: six lines of field texts.
#include "core/BoundaryFile.h"

#include "core/AtomicFile.h"
#include "core/Coordinates.h"
#include "core/FileError.h"
#include "core/FileExcerpt.h"
#include "core/Format.h"
#include "core/TextScanner.h"

namespace quorlen {

namespace {

constexpr int CornerLines = 4;

// Strips only blanks and tabs at both ends; a line of nothing else becomes empty.
std::string trimmed(std::string_view s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

} // namespace

// Reads at most six lines; once the needed lines are in, the end of the file stops it without
// error.
BoundaryTexts readBoundaryFile(const std::string& path, int needed) {
    TextScanner t = TextScanner::fromFile(path, MaxSmallFileBytes);
    BoundaryTexts texts;
    for (int n = 0; n < int(texts.size()); ++n) {
        if (t.atEnd()) {
            if (n < needed) throw FileError(path, n + 1, "the line is missing");
            break;
        }
        texts[n] = trimmed(t.readLine());
        // Lines past needed are kept as read, without any check.
        if (n >= needed) continue;
        // Every needed line must parse as a number before the corner check below.
        if (!parseReal(texts[n]))
            throw FileError(path, n + 1, quotedExcerpt(texts[n]) + " is not a number");
        // The first four lines are the area's corners in degrees and minutes.
        if (n < CornerLines && !angleOfText(texts[n]))
            throw FileError(path, n + 1,
                            quotedExcerpt(texts[n]) +
                                " is not an angle of degrees and minutes below 60");
    }
    return texts;
}

void writeBoundaryFile(const std::string& path, const BoundaryTexts& texts) {
    // A new file gets AtomicFile's default 0666 less the umask; a replaced file keeps its own
    // mode.
    AtomicFile f(path);
    for (const std::string& s : texts)
        f.line(s);
    f.commit();
}

} // namespace quorlen
