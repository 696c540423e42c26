// Reading and saving local tables.
#include "stations/LocalTables.h"

#include "core/AtomicFile.h"
#include "core/FileError.h"
#include "core/Format.h"
#include "core/LineReader.h"
#include "core/RemoveOnSignal.h"
#include "stations/HydroChemLoader.h"
#include "stations/OdvExport.h"
#include "stations/OdvImport.h"
#include "stations/Parameters.h"
#include "stations/StationStore.h"

#include <SQLiteCpp/Backup.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unistd.h>

namespace quorlen {

namespace fs = std::filesystem;

namespace {

long long count(SQLite::Database& db, const char* sql) {
    SQLite::Statement q(db, sql);
    q.executeStep();
    return q.getColumn(0).getInt64();
}

// A station file attached to the store as "ext", and detached again whatever happens, so
// that the file is free once the read is over.
class Attached {
  public:
    Attached(SQLite::Database& db, const std::string& path) : db_(db) {
        SQLite::Statement attach(db, "attach database ? as ext");
        attach.bind(1, path);
        attach.exec();
    }
    ~Attached() {
        try {
            db_.exec("detach database ext");
        } catch (...) {
        }
    }
    Attached(const Attached&) = delete;
    Attached& operator=(const Attached&) = delete;

  private:
    SQLite::Database& db_;
};

void copySqliteTable(SQLite::Database& store, const std::string& path) {
    const Attached ext(store, path);
    {
        SQLite::Statement has(store,
                              "select 1 from ext.sqlite_master where type = 'table' and name = "
                              "'HydroChem' collate nocase");
        if (!has.executeStep())
            throw FileError(path, 0, "the file holds no HydroChem table of stations");
    }
    // Emptying and filling in one transaction: a table that does not fit costs nothing.
    SQLite::Transaction t(store);
    store.exec("delete from HydroChem;");
    store.exec("insert into HydroChem select * from ext.HydroChem");
    t.commit();
}

void readSqliteTable(SQLite::Database& store, const std::string& path) {
    refuseIfNotRegular(path);
    if (!fs::exists(path)) throw FileError(path, 0, "the file does not exist");
    namingStationFile(
        path, [&] { copySqliteTable(store, path); }, true);
}

// An ODV spreadsheet is converted as "ODV import" does it, into a station file of its own,
// and only a complete conversion reaches the store, in one transaction. A table this program
// saved comes back under its own database numbers and station ids; the rows of any other
// spreadsheet take a server number the store does not use yet, so that its stations never
// merge with those already there.
void readOdvTable(SQLite::Database& store, const std::string& path, std::vector<std::string>& log) {
    const long long serverId =
        count(store, "select coalesce(max(server_id), 0) + 1 from HydroChem");
    const fs::path converted =
        fs::temp_directory_path() /
        fmt::format("quorlen-odv-{}-{}.sqlite", ::getpid(),
                    std::chrono::steady_clock::now().time_since_epoch().count());
    struct Remove {
        const fs::path& file;
        ~Remove() {
            std::error_code ec;
            fs::remove(file, ec);
        }
    } remove{converted};
    const RemoveOnSignal onSignal(converted.string());
    std::vector<std::string> notes;
    const long rows = convertOdvFile(
        path, converted.string(), int(serverId), [&](const std::string& s) { notes.push_back(s); },
        {}, OdvStations::AsSaved);
    const Attached ext(store, converted.string());
    std::vector<long long> servers;
    {
        SQLite::Statement q(store, "select distinct server_id from ext.HydroChem order by 1");
        while (q.executeStep())
            servers.push_back(q.getColumn(0).getInt64());
    }
    SQLite::Transaction t(store);
    store.exec("insert into HydroChem select * from ext.HydroChem");
    createStationIndexes(store);
    t.commit();
    log.clear();
    log.push_back(fmt::format("{:10d} samples from {} (server{} {})", rows, path,
                              servers.size() > 1 ? "s" : "", fmt::join(servers, ", ")));
    for (const std::string& n : notes)
        log.push_back(path + ": " + n);
}

// Rows go into the store as their lines are read, so a table of any length takes no more
// memory than its longest line. In one transaction: a table is taken whole or not at all.
void readCsvTable(SQLite::Database& store, const std::string& path) {
    LineReader in(path);
    std::string_view line;
    if (!in.next(line) || !in.next(line))
        throw FileError(path, 0, "the names and types lines of the station data are missing");
    HydroChemRowLoader loader(store, path);
    SQLite::Transaction t(store);
    long lineNo = 2;
    while (in.next(line))
        loader.insert(line, ++lineNo);
    t.commit();
    createStationIndexes(store);
}

} // namespace

bool isSqliteTable(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".sqlite";
}

void readLocalTable(SQLite::Database& store, const std::string& path,
                    std::vector<std::string>& log) {
    if (isSqliteTable(path)) {
        readSqliteTable(store, path);
        long long nStations =
            count(store, "select count(*) as nStations from (select distinct server_id, id from "
                         "HydroChem)");
        long long nRows = count(store, "select count(*) as nRows from HydroChem");
        log.clear();
        log.push_back(fmt::format("{:10d}/{} from {}", nStations, nRows, path));
        return;
    }
    if (isOdvTableName(path) && isOdvSpreadsheet(path)) {
        readOdvTable(store, path, log);
        return;
    }
    readCsvTable(store, path);
}

std::string preparedText(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    std::string out = "\"";
    for (char c : s) {
        if (c == ' ')
            out += '_';
        else if (c == '"')
            out += "\"\"";
        else
            out += c;
    }
    return out + "\"";
}

void writeCsvTable(SQLite::Database& store, const std::string& path) {
    AtomicFile f(path);
    std::string names = "server_id,id,Latitude,Longitude,ObsDate,ObsTime,Ship,ObsDep";
    std::string types = "integer,integer,float,float,timestamp,varchar(8),varchar(25),float";
    for (std::string_view code : ParamCode) {
        names += ",";
        names += code;
        names += ",q";
        names += code;
        types += ",float,integer";
    }
    f.line(names);
    f.line(types);
    SQLite::Statement q(store, "select * from HydroChem");
    std::string line;
    auto text = [&](int c) {
        SQLite::Column v = q.getColumn(c);
        return v.isNull() ? std::string() : v.getString();
    };
    while (q.executeStep()) {
        line.clear();
        appendW(line, q.getColumn(0).getInt64(), 5);
        line += "," + text(1) + ",";
        appendWD(line, q.getColumn(2).getDouble(), 9, 3);
        line += ",";
        appendWD(line, q.getColumn(3).getDouble(), 9, 3);
        line += "," + preparedText(text(4).substr(0, 10)) + "," + preparedText(text(5)) + "," +
                preparedText(text(6)) + ",";
        appendWD(line, q.getColumn(7).getDouble(), 6, 1);
        for (int p = 0; p < nParams; ++p) {
            line += ",";
            appendWD(line, q.getColumn(valueColumn(p)).getDouble(), 6, 2); // null -> 0.00
            line += ",";
            appendW(line, q.getColumn(flagColumn(p)).getInt64(), 2);
        }
        f.line(line);
    }
    f.commit();
}

void saveLocalTable(SQLite::Database& store, const std::string& path) {
    if (isOdvTableName(path)) {
        writeOdvSpreadsheet(store, path);
        return;
    }
    if (!isSqliteTable(path)) {
        writeCsvTable(store, path);
        return;
    }
    const std::string temp = path + ".part";
    std::error_code ec;
    fs::remove(temp, ec);
    try {
        {
            SQLite::Database copy(temp, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
            SQLite::Backup backup(copy, store);
            backup.executeStep(); // all pages in one step: one consistent state of the store
        }
        fs::rename(temp, path);
    } catch (const fs::filesystem_error& e) {
        fs::remove(temp, ec);
        throw FileError(path, 0, e.code().message());
    } catch (...) {
        fs::remove(temp, ec);
        throw;
    }
}

} // namespace quorlen
