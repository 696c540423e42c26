// Column lists and statements of the PostgreSQL station table.
#include "portal/PgTable.h"

#include "portal/PgSupport.h"
#include "stations/Parameters.h"

#include <cctype>

namespace quorlen {

namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    for (auto& c : out)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

std::string pgRowColumns() {
    std::string s = "seq::int8";
    for (int i = 1; i < nHydroChemColumns; ++i) {
        std::string_view type = i == 1 || (i >= 4 && i <= 6) ? "::text"
                                : i < 8 || i % 2 == 0        ? "::float8"
                                                             : "::int8";
        s += ", " + lower(HydroChemColumn[std::size_t(i)]) + std::string(type);
    }
    return s;
}

const char* pgStationWhere() {
    // fmod(x, 365) written out: exact here, since x is a whole number of milliseconds in
    // days and never lies within rounding distance below a multiple of 365.
    return "where server_id = $8::int4 and latitude between $1::float8 and $2::float8 and "
           "longitude between $3::float8 and $4::float8 and obsdate collate \"C\" between "
           "$5::text and $6::text and (obsjulian - $9::float8) - 365::float8 * "
           "trunc((obsjulian - $9::float8) / 365::float8) <= $7::float8";
}

std::vector<std::string> pgCreateTableSql(pg_conn* c, const std::string& table) {
    std::string t = pgIdentifier(c, table);
    std::string create = "create table if not exists " + t +
                         " (seq bigint not null, server_id integer not null, id text collate "
                         "\"C\", latitude float8, longitude float8, obsdate text collate \"C\", "
                         "obstime text, ship text, obsdep float8";
    for (int p = 0; p < nParams; ++p)
        create += ", " + lower(ParamCode[std::size_t(p)]) + " float8, q" +
                  lower(ParamCode[std::size_t(p)]) + " bigint not null default 0";
    create += ", obsjulian float8)";
    return {create, "create unique index if not exists " + pgIdentifier(c, table + "_sample") +
                        " on " + t + " (server_id, id, obsdate, obsdep) nulls not distinct"};
}

const char* pgAreaOrder() {
    return "server_id, floor(latitude * 2), floor(longitude * 2), obsdate collate \"C\"";
}

std::vector<std::string> pgCreateIndexSql(pg_conn* c, const std::string& table) {
    std::string t = pgIdentifier(c, table);
    return {// Over rows stored in area order a few hundred bytes of ranges find a sea area's
            // pages; the B-trees below would instead point into every page of the table.
            "create index if not exists " + pgIdentifier(c, table + "_area") + " on " + t +
                " using brin (latitude, longitude, obsdate) with (pages_per_range = 32)",
            "create index if not exists " + pgIdentifier(c, table + "_server_seq") + " on " + t +
                " (server_id, seq)",
            "create index if not exists " + pgIdentifier(c, table + "_obsdate") + " on " + t +
                " (obsdate)",
            "create index if not exists " + pgIdentifier(c, table + "_position") + " on " + t +
                " (latitude, longitude)",
            "analyze " + t};
}

} // namespace quorlen
