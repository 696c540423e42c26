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

[[noreturn]] void badField(const std::string& source, long line, int column,
                           const std::string& text, const char* what) {
    throw FileError(source, int(line),
                    std::string("field ") + std::to_string(column + 1) + " (" +
                        std::string(HydroChemColumn[std::size_t(column)]) + ") \"" + text +
                        "\" is not " + what);
}

} // namespace

long insertHydroChemLines(SQLite::Database& db, const std::vector<std::string>& lines, long first,
                          long last, const std::string& source) {
    last = std::min(last, long(lines.size()) - 1);
    if (first > last) return 0;
    SQLite::Statement insert(db, HydroChemInsertSql);
    SQLite::Transaction transaction(db);
    std::vector<std::string> f;
    long inserted = 0;
    long i = first;
    try {
        for (; i <= last; ++i) {
            const long lineNo = i + 1;
            splitLenient(lines[std::size_t(i)], f);
            if (f.size() < std::size_t(nHydroChemColumns))
                throw FileError(source, int(lineNo),
                                "the line has " + std::to_string(f.size()) +
                                    " fields where 32 are needed");
            auto integer = [&](int c) {
                auto v = parseInt(f[std::size_t(c)]);
                if (!v || *v < INT32_MIN || *v > INT32_MAX)
                    badField(source, lineNo, c, f[std::size_t(c)], "an integer");
                insert.bind(c + 1, int32_t(*v));
            };
            auto real = [&](int c, bool emptyIsNull) {
                const std::string& t = f[std::size_t(c)];
                if (emptyIsNull && t.empty()) {
                    insert.bind(c + 1);
                    return;
                }
                auto v = parseReal(t);
                if (!v) badField(source, lineNo, c, t, "a number");
                insert.bind(c + 1, *v);
            };
            integer(0);
            insert.bindNoCopy(2, f[1]);
            real(2, false);
            real(3, false);
            insert.bindNoCopy(5, f[4]);
            insert.bindNoCopy(6, f[5]);
            insert.bindNoCopy(7, f[6]);
            real(7, false);
            for (int p = 0; p < nParams; ++p) {
                real(valueColumn(p), true);
                integer(flagColumn(p));
            }
            insert.exec();
            insert.reset();
            ++inserted;
        }
    } catch (const SQLite::Exception& e) {
        // Keep what came before the failing line, as a load without a transaction would.
        insert.tryReset();
        transaction.commit();
        throw FileError(source, int(i + 1), e.what());
    } catch (...) {
        transaction.commit();
        throw;
    }
    transaction.commit();
    return inserted;
}

void consumeHTTPdata(SQLite::Database& db, const std::vector<std::string>& lines, long iEnd,
                     const std::string& source) {
    if (lines.size() < 2)
        throw FileError(source, 0, "the names and types lines of the station data are missing");
    insertHydroChemLines(db, lines, 2, iEnd, source);
    createStationIndexes(db);
}

} // namespace quorlen
