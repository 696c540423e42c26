// libpq helpers and connection-string masking.
#include "portal/PgSupport.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <libpq-fe.h>
#include <poll.h>

namespace quorlen {

void PgConnFree::operator()(pg_conn* c) const {
    PQfinish(c);
}

void PgResultFree::operator()(pg_result* r) const {
    PQclear(r);
}

namespace {

// Compares byte for byte ignoring ASCII case, so "PASSWORD" matches "password".
bool sameKey(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// key=value form: each value of a key "password" becomes ***.
std::string maskKeyValues(std::string_view s) {
    // Copies the string while walking it key by key; only a value whose key is password is
    // replaced, e.g. "host=h password='a b'" becomes "host=h password=***".
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (isSpace(s[i])) {
            out.push_back(s[i++]);
            continue;
        }
        std::size_t k = i;
        while (i < s.size() && s[i] != '=' && !isSpace(s[i]))
            ++i;
        std::string_view key = s.substr(k, i - k);
        out.append(key);
        while (i < s.size() && isSpace(s[i]))
            out.push_back(s[i++]);
        // A key with no '=' after it is copied as is and the scan moves on.
        if (i >= s.size() || s[i] != '=') continue;
        out.push_back(s[i++]);
        while (i < s.size() && isSpace(s[i]))
            out.push_back(s[i++]);
        std::size_t v = i;
        if (i < s.size() && s[i] == '\'') {
            for (++i; i < s.size() && s[i] != '\''; ++i)
                if (s[i] == '\\') ++i;
            if (i < s.size()) ++i;
        } else {
            for (; i < s.size() && !isSpace(s[i]); ++i)
                if (s[i] == '\\') ++i;
        }
        // A backslash as the last byte steps i one past the end, so it is clamped before the
        // substring length is taken.
        i = std::min(i, s.size());
        out.append(sameKey(key, "password") ? std::string_view("***") : s.substr(v, i - v));
    }
    return out;
}

std::string maskUri(std::string_view s) {
    std::string out(s);
    // The caller has checked that "://" is present, so scheme is never npos here.
    auto scheme = out.find("://");
    std::size_t hostStart = scheme + 3;
    std::size_t authorityEnd = out.find_first_of("/?", hostStart);
    if (authorityEnd == std::string::npos) authorityEnd = out.size();
    auto at = out.rfind('@', authorityEnd);
    if (at != std::string::npos && at >= hostStart) {
        auto colon = out.find(':', hostStart);
        if (colon != std::string::npos && colon < at) out.replace(colon + 1, at - colon - 1, "***");
    }
    auto query = out.find('?');
    while (query != std::string::npos && query < out.size()) {
        std::size_t start = query + 1;
        std::size_t end = out.find('&', start);
        if (end == std::string::npos) end = out.size();
        // Each parameter after '?' is checked; "&password=pw" becomes "&password=***", and end
        // moves to just after the three stars (9 + 3).
        if (sameKey(std::string_view(out).substr(start, 9), "password=")) {
            out.replace(start + 9, end - start - 9, "***");
            end = start + 12;
        }
        query = end < out.size() ? end : std::string::npos;
    }
    return out;
}

// libpq's messages end in a line break and indent their hints: one log line instead.
std::string oneLine(std::string why) {
    for (auto& ch : why)
        if (ch == '\n' || ch == '\t') ch = ' ';
    while (!why.empty() && why.back() == ' ')
        why.pop_back();
    return why;
}

} // namespace

std::string maskConninfo(std::string_view conninfo) {
    auto scheme = conninfo.find("://");
    bool uri = conninfo.starts_with("postgresql://") || conninfo.starts_with("postgres://");
    return uri && scheme != std::string_view::npos ? maskUri(conninfo) : maskKeyValues(conninfo);
}

PgConn pgConnect(const std::string& conninfo, const PgTimeouts& t) {
    // libpq's complaint about a malformed string quotes the string: not for the log.
    char* parseError = nullptr;
    PQconninfoOption* parsed = PQconninfoParse(conninfo.c_str(), &parseError);
    if (parseError) PQfreemem(parseError);
    // A null parse means the string is invalid; this is reported as lost, like any connection that
    // cannot be made.
    if (!parsed) throw PgError("the connection string is not valid", true);
    PQconninfoFree(parsed);
    // Later entries override earlier ones, so a timeout in the string itself wins.
    const std::string connect = std::to_string(t.connectSeconds),
                      idle = std::to_string(PgTimeouts::KeepaliveIdle),
                      interval = std::to_string(PgTimeouts::KeepaliveInterval),
                      count = std::to_string(PgTimeouts::KeepaliveCount);
    const char* keys[] = {"connect_timeout",     "keepalives",       "keepalives_idle",
                          "keepalives_interval", "keepalives_count", "client_encoding",
                          "application_name",    "dbname",           nullptr};
    const char* values[] = {connect.c_str(), "1",    idle.c_str(),     interval.c_str(),
                            count.c_str(),   "UTF8", "quorlen-portal", conninfo.c_str(),
                            nullptr};
    // The final 1 makes libpq expand the dbname value as a whole connection string, which is how
    // the string's own settings join the defaults before it.
    PgConn c(PQconnectdbParams(keys, values, 1));
    // PQconnectdbParams returns null only when it cannot allocate.
    if (!c) throw PgError("out of memory for a PostgreSQL connection", true);
    if (PQstatus(c.get()) != CONNECTION_OK) {
        throw PgError("cannot connect: " + oneLine(PQerrorMessage(c.get())), true);
    }
    // Server notices (a server shutting down says so) are not the portal's log lines.
    PQsetNoticeProcessor(
        c.get(), [](void*, const char*) {}, nullptr);
    // The answer is compared and written byte for byte: texts must come as stored.
    if (PQsetClientEncoding(c.get(), "UTF8") != 0)
        throw PgError("the server does not speak UTF-8", false);
    return c;
}

PgResult pgCheck(pg_conn* c, PgResult r, int ok, const std::string& what) {
    if (r && PQresultStatus(r.get()) == ExecStatusType(ok)) return r;
    // The result's message is preferred; an empty one falls back to the connection's message.
    std::string why = r ? PQresultErrorMessage(r.get()) : PQerrorMessage(c);
    if (why.empty()) why = PQerrorMessage(c);
    // Later checks win, so an SQLSTATE overrides the Lost set from the connection status.
    const char* state = r ? PQresultErrorField(r.get(), PG_DIAG_SQLSTATE) : nullptr;
    auto is = [&](const char* code) { return state && std::strcmp(state, code) == 0; };
    PgTrouble trouble = PQstatus(c) != CONNECTION_OK ? PgTrouble::Lost : PgTrouble::None;
    // The codes a standby gives a query it cancels for a recovery conflict.
    if (is("40001") || is("40P01")) trouble = PgTrouble::Cancelled;
    // The server's own statement_timeout: as good as no answer at all.
    if (is("57014")) trouble = PgTrouble::Hung;
    if (is("25P03")) trouble = PgTrouble::Idle;
    throw PgError(what + ": " + oneLine(why), trouble);
}

PgResult pgRun(pg_conn* c, const std::string& sql, const std::vector<std::string>& params,
               int resultFormat, std::chrono::milliseconds limit) {
    std::vector<const char*> values;
    for (const auto& s : params)
        values.push_back(s.c_str());
    // A failed send is lost only if the connection itself is no longer OK.
    if (!PQsendQueryParams(c, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr,
                           nullptr, resultFormat))
        throw PgError("cannot send the statement: " + oneLine(PQerrorMessage(c)),
                      PQstatus(c) != CONNECTION_OK);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    PgResult last;
    for (;;) {
        while (PQisBusy(c)) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{PQsocket(c), POLLIN, 0};
            int ready =
                left.count() > 0 ? ::poll(&p, 1, int(std::min<long>(left.count(), 60000))) : 0;
            // A signal interrupting poll just retries the wait.
            if (ready < 0 && errno == EINTR) continue;
            // A wait that ended only at the 60 s cap, before the deadline, loops to wait again.
            if (ready == 0 && std::chrono::steady_clock::now() < deadline) continue;
            if (ready == 0)
                throw PgError(fmt::format("no answer within {} s",
                                          std::chrono::duration<double>(limit).count()),
                              PgTrouble::Hung);
            // A broken connection leaves the error for PQgetResult below.
            if (!PQconsumeInput(c)) break;
        }
        // Results are read until PQgetResult returns null; only the last is kept, and earlier ones
        // are freed as last is replaced.
        PgResult r(PQgetResult(c));
        if (!r) return last;
        last = std::move(r);
    }
}

namespace {

// The expected status is taken from the result itself: a result with rows must be TUPLES_OK and
// anything else COMMAND_OK, while a null result counts as a fatal error.
PgResult checkedExec(pg_conn* c, PgResult r) {
    ExecStatusType s = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
    return pgCheck(c, std::move(r), s == PGRES_TUPLES_OK ? PGRES_TUPLES_OK : PGRES_COMMAND_OK,
                   "the statement failed");
}

} // namespace

// This form has no time limit.
PgResult pgExec(pg_conn* c, const std::string& sql) {
    return checkedExec(c, PgResult(PQexec(c, sql.c_str())));
}

PgResult pgExec(pg_conn* c, const std::string& sql, std::chrono::milliseconds limit) {
    return checkedExec(c, pgRun(c, sql, {}, 0, limit));
}

std::string pgIdentifier(pg_conn* c, const std::string& name) {
    // Returns the name double-quoted, or null on failure; the copy is freed with PQfreemem.
    char* q = PQescapeIdentifier(c, name.c_str(), name.size());
    if (!q) throw PgError("cannot quote " + name, false);
    std::string s(q);
    PQfreemem(q);
    return s;
}

std::int64_t pgInt8(const char* p) {
    std::uint64_t v;
    // memcpy reads bytes that may be unaligned; on little-endian hosts they are swapped, so bytes
    // 00 … 00 01 give 1.
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return std::int64_t(v);
}

std::int32_t pgInt4(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    return std::int32_t(v);
}

double pgFloat8(const char* p) {
    // A float8 field is the IEEE double's bits in network order, so the swapped integer is
    // reinterpreted bit for bit.
    return std::bit_cast<double>(pgInt8(p));
}

} // namespace quorlen
