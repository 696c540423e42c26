// Shared pieces of the text-to-station-file converters.
#include "stations/TextConversion.h"

#include "core/FileError.h"
#include "core/InUseLock.h"
#include "core/RemoveOnSignal.h"
#include "stations/StationStore.h"

#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace quorlen {

namespace fs = std::filesystem;

namespace {

// Checks the lead byte's range and that the bytes after it are continuation bytes (10xxxxxx). Lead
// bytes 0x80–0xC1 and 0xF5–0xFF get 9 and are refused. Example: C3 A9 gives extra 1, and A9>>6 is
// 2, so i moves on to 2.
bool isValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        std::size_t extra = c < 0x80                ? 0
                            : c >= 0xC2 && c < 0xE0 ? 1
                            : (c >> 4) == 14        ? 2
                            : c >= 0xF0 && c < 0xF5 ? 3
                                                    : 9;
        // A sequence whose continuation bytes would run past the end, such as a lone trailing C3,
        // makes the text invalid.
        if (extra == 9 || i + extra >= s.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += extra + 1;
    }
    return true;
}

// Removes the database together with its journal, WAL and shared-memory files. The error_code form
// never throws, because this runs inside catch blocks where a new exception would replace the
// first.
void removeDatabaseFiles(const std::string& path) {
    std::error_code ec;
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        fs::remove(path + suffix, ec);
}

} // namespace

void toUtf8(std::string& s) {
    bool ascii = true;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    // Pure ASCII and valid UTF-8 are both left as they are; only other text is taken as Latin-1.
    if (ascii || isValidUtf8(s)) return;
    std::string out;
    // Each Latin-1 byte becomes at most two bytes, so twice the size is always enough.
    out.reserve(s.size() * 2);
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else {
            // A byte of 0x80–0xFF becomes the code point of the same value: 0xE9 gives 0xC3 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    s = std::move(out);
}

long writeStationFile(const std::string& dbPath,
                      const std::function<long(SQLite::Statement& insert)>& fill) {
    const std::string temp = dbPath + ".converting";
    // Left by a conversion that was killed, unless a running one still writes it.
    removeIfAbandoned(temp, {"-journal", "-wal", "-shm"});
    // Registered before the file exists, so that no signal finds it unregistered.
    std::optional<RemoveOnSignal> onSignal(std::in_place, temp);
    // O_EXCL makes creation fail with EEXIST when the temporary file already exists, which the
    // message below reports as another conversion writing it.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int error = errno;
        onSignal.reset(); // the file is not ours
        throw FileError(dbPath, 0,
                        error == EEXIST ? "another conversion is writing this station file"
                                        : std::string("cannot create the station file: ") +
                                              std::strerror(error));
    }
    ::close(fd);
    const InUseLock lock(temp);
    if (!lock.held()) throw FileError(dbPath, 0, "another process removed the file being written");
    long rows = 0;
    try {
        {
            // Only this function uses the connection, so SQLite's own locking of it is spared.
            SQLite::Database db(temp, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE |
                                          SQLite::OPEN_NOMUTEX);
            // The file is thrown away on any failure, so nothing needs to survive a crash.
            db.exec("PRAGMA page_size = 16384");
            db.exec("PRAGMA journal_mode = OFF");
            db.exec("PRAGMA synchronous = OFF");
            // Each index reads the whole table once more: mapped, its pages are not copied.
            db.exec("PRAGMA mmap_size = 1073741824");
            createStationTables(db);
            SQLite::Statement insert(db, HydroChemInsertSql);
            // All rows go in one transaction, committed before the indexes exist, so no insert has
            // to update an index.
            SQLite::Transaction transaction(db);
            rows = fill(insert);
            transaction.commit();
            createStationIndexes(db);
        }
        // Reached only after the inner block has closed the connection, so the renamed file is
        // complete and no longer open.
        std::error_code ec;
        // rename replaces an existing station file in one step, so readers see either the old file
        // or the new one.
        fs::rename(temp, dbPath, ec);
        if (ec) throw FileError(dbPath, 0, "cannot replace the file: " + ec.message());
    } catch (const SQLite::Exception& e) {
        // SQLite's messages ("database or disk is full") do not say which file.
        removeDatabaseFiles(temp);
        throw FileError(dbPath, 0, e.what());
    } catch (...) {
        // Other exceptions, such as IcesCancelled or a FileError thrown by fill, pass on unchanged
        // once the temporary files are gone.
        removeDatabaseFiles(temp);
        throw;
    }
    return rows;
}

void bindStation(SQLite::Statement& insert, int serverId, const std::string& id, double lat,
                 double lon, const std::string& obsDate, const std::string& obsTime,
                 const std::string& ship) {
    insert.bind(1, serverId);
    insert.bindNoCopy(2, id);
    insert.bind(3, lat);
    insert.bind(4, lon);
    insert.bindNoCopy(5, obsDate);
    insert.bindNoCopy(6, obsTime);
    insert.bindNoCopy(7, ship);
}

std::string columnText(int index, std::string_view title) {
    return "column " + std::to_string(index + 1) + " (\"" + std::string(title) + "\")";
}

void checkUnequalFieldCount(const std::string& path, long lineNo,
                            const std::vector<std::string_view>& fields,
                            const std::vector<std::string>& titles, bool emptyEdges) {
    const std::size_t n = fields.size(), m = titles.size();
    if (n == m) return;
    if (emptyEdges) {
        const auto blank = [](std::string_view s) {
            return s.find_first_not_of(' ') == std::string_view::npos;
        };
        bool onlyBlanks = true;
        // Walks only the surplus positions: fields beyond the titles, or titles beyond the fields.
        // With 5 fields and 7 titles, titles 5 and 6 must be blank; only spaces count as blank.
        for (std::size_t i = std::min(n, m); i < std::max(n, m); ++i)
            onlyBlanks = onlyBlanks && blank(i < n ? fields[i] : std::string_view(titles[i]));
        if (onlyBlanks) return;
    }
    // With too few fields, the message names the first title left without a field. With too many,
    // it names the last title, after which the extra field stands.
    const std::string where =
        n < m ? "no field for " + columnText(int(n), titles[n])
              : "a field after the last, " + columnText(int(m - 1), titles[m - 1]);
    throw FileError(path, int(lineNo),
                    "the line has " + std::to_string(n) + " fields but there are " +
                        std::to_string(m) + " column titles: " + where);
}

long convertSampleLines(LineReader& in, long lineNo, const std::string& dbPath,
                        bool (*skip)(std::string_view line),
                        const std::function<SampleBinder(SQLite::Statement& insert)>& binderFor,
                        const IcesProgress& progress,
                        const std::function<void(long lineNo)>& finish) {
    const long rows = writeStationFile(dbPath, [&](SQLite::Statement& insert) {
        const SampleBinder bind = binderFor(insert);
        std::string_view line;
        long n = 0;
        while (in.next(line)) {
            ++lineNo;
            if (skip(line)) continue;
            // Checked after skip, so a skipped last line without a line end is accepted.
            if (!in.lineEnded())
                throw FileError(in.path(), int(lineNo),
                                "the last line has no line end, so the file may be cut short "
                                "within it");
            bind(line, lineNo);
            insert.exec();
            // reset readies the same prepared insert for the next line.
            insert.reset();
            ++n;
            // n & 8191 is zero at n = 8192, 16384 and so on. A false answer cancels, and
            // writeStationFile then removes the temporary file.
            if (progress && (n & 8191) == 0 && !progress(in.done(), in.total()))
                throw IcesCancelled();
        }
        // n counts inserted samples only, so a file whose lines were all skipped is refused as
        // well.
        if (n == 0) throw FileError(in.path(), int(lineNo), "the file holds no samples");
        if (finish) finish(lineNo);
        return n;
    });
    // Reported after the rename, so done equals total only once the station file is in place.
    if (progress) progress(in.total(), in.total());
    return rows;
}

} // namespace quorlen
