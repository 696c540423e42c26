// Bulk loading of station text lines: one prepared insert, one transaction per load.
#include "stations/HydroChemLoader.h"

#include "core/FileError.h"
#include "core/Format.h"
#include "stations/Parameters.h"
#include "stations/StationStore.h"
#include "stations/TextSplit.h"

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>

namespace quorlen {

namespace {

// Throws with the column counted from 1 and its name from HydroChemColumn, so column index 2 is
// reported as field 3.
[[noreturn]] void badField(const std::string& source, long line, int column,
                           const std::string& text, const char* what) {
    throw FileError(source, int(line),
                    std::string("field ") + std::to_string(column + 1) + " (" +
                        std::string(HydroChemColumn[std::size_t(column)]) + ") \"" + text +
                        "\" is not " + what);
}

} // namespace

HydroChemRowLoader::HydroChemRowLoader(SQLite::Database& db, std::string source,
                                       HydroChemRowRules rules)
    : insert_(db, HydroChemInsertSql), source_(std::move(source)), rules_(std::move(rules)) {}

void HydroChemRowLoader::insert(std::string_view line, long lineNo) {
    // f_ is reused across calls, so each line overwrites the fields of the one before.
    splitLenient(line, f_);
    // A line with fewer than 32 fields is always refused; one with more is refused only when the
    // rules ask for an exact count.
    if (f_.size() < std::size_t(nHydroChemColumns) ||
        (rules_.exactFieldCount && f_.size() > std::size_t(nHydroChemColumns)))
        throw FileError(source_, int(lineNo),
                        "the line has " + std::to_string(f_.size()) +
                            " fields where 32 are needed");
    // Parameter indexes are one more than field indexes, so field c binds to parameter c + 1. A
    // value outside the 32-bit range is refused like text.
    auto integer = [&](int c) {
        auto v = parseInt(f_[std::size_t(c)]);
        if (!v || *v < INT32_MIN || *v > INT32_MAX)
            badField(source_, lineNo, c, f_[std::size_t(c)], "an integer");
        insert_.bind(c + 1, int32_t(*v));
    };
    // emptyIsNull is true only for the parameter value fields; an empty position or depth field
    // still has to parse as a number.
    auto real = [&](int c, bool emptyIsNull) {
        const std::string& t = f_[std::size_t(c)];
        if (emptyIsNull && t.empty()) {
            insert_.bind(c + 1);
            return;
        }
        auto v = parseReal(t);
        if (!v) badField(source_, lineNo, c, t, "a number");
        insert_.bind(c + 1, *v);
    };
    try {
        integer(0);
        // f_[0] has already passed integer(0), so dereferencing parseInt here cannot hit an empty
        // result.
        if (!rules_.serverIds.empty() && std::find(rules_.serverIds.begin(), rules_.serverIds.end(),
                                                   *parseInt(f_[0])) == rules_.serverIds.end())
            throw FileError(source_, int(lineNo),
                            "the row is of database " + f_[0] + ", which was not asked for");
        // bindNoCopy keeps pointers into f_, which must not change until exec() has run; the next
        // call's split is the first thing that changes them.
        insert_.bindNoCopy(2, f_[1]);
        real(2, false);
        real(3, false);
        insert_.bindNoCopy(5, f_[4]);
        insert_.bindNoCopy(6, f_[5]);
        insert_.bindNoCopy(7, f_[6]);
        real(7, false);
        for (int p = 0; p < nParams; ++p) {
            real(valueColumn(p), true);
            integer(flagColumn(p));
        }
        insert_.exec();
        insert_.reset();
    } catch (const SQLite::Exception& e) {
        insert_.tryReset();
        throw FileError(source_, int(lineNo), e.what());
    }
    ++inserted_;
}

long insertHydroChemLines(SQLite::Database& db, const std::vector<std::string>& lines, long first,
                          long last, const std::string& source) {
    // The last index is clamped to the end of lines. For an empty vector it becomes -1, so any
    // first of 0 or more returns 0 before a transaction is opened.
    last = std::min(last, long(lines.size()) - 1);
    if (first > last) return 0;
    HydroChemRowLoader loader(db, source);
    SQLite::Transaction transaction(db);
    try {
        for (long i = first; i <= last; ++i)
            loader.insert(lines[std::size_t(i)], i + 1);
    } catch (...) {
        // Keep what came before the failing line, as a load without a transaction would.
        transaction.commit();
        throw;
    }
    transaction.commit();
    return loader.inserted();
}

void consumeHTTPdata(SQLite::Database& db, const std::vector<std::string>& lines, long iEnd,
                     const std::string& source) {
    if (lines.size() < 2)
        throw FileError(source, 0, "the names and types lines of the station data are missing");
    insertHydroChemLines(db, lines, 2, iEnd, source);
    createStationIndexes(db);
}

} // namespace quorlen
