// Servers, back-off and fail-over of the PostgreSQL back end; rows read through a binary
// cursor a batch at a time, so that an answer of any size streams in bounded memory.
#include "portal/PgBackend.h"

#include "portal/AnswerWriter.h"
#include "portal/PgTable.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <libpq-fe.h>

namespace quorlen {

namespace {

constexpr int FetchRows = 2000;

std::string realText(double v) {
    std::string s;
    appendReal(s, v);
    return s;
}

// Parameters $1..$9 of the station condition, as text PostgreSQL reads back exactly.
std::vector<std::string> filterParams(const StationFilter& f, int sourceId) {
    StationFilterValues v = stationFilterValues(f);
    std::vector<std::string> p;
    for (double c : v.coordinates)
        p.push_back(realText(c));
    p.push_back(v.DateBegin);
    p.push_back(v.DateEnd);
    p.push_back(std::to_string(v.timeWindow));
    p.push_back(std::to_string(sourceId));
    p.push_back(realText(julianDay(f.DateBegin)));
    return p;
}

std::string_view textAt(pg_result* r, int row, int col) {
    if (PQgetisnull(r, row, col)) return {};
    return std::string_view(PQgetvalue(r, row, col), std::size_t(PQgetlength(r, row, col)));
}

double float8At(pg_result* r, int row, int col) {
    return PQgetisnull(r, row, col) ? 0.0 : pgFloat8(PQgetvalue(r, row, col));
}

std::int64_t int8At(pg_result* r, int row, int col) {
    return PQgetisnull(r, row, col) ? 0 : pgInt8(PQgetvalue(r, row, col));
}

class PgRows : public StationRows {
  public:
    PgRows(PgBackend& b, std::string declare, std::vector<std::string> params, PortalLog& log)
        : b_(b), declare_(std::move(declare)), params_(std::move(params)), log_(log) {
        guarded([&] {
            open();
            fetch();
        });
    }
    ~PgRows() override {
        // A cursor left open (the client went away) ends with its transaction; a connection
        // that cannot roll back is dropped by the lease.
        if (!lease_) return;
        try {
            pgRun(lease_->conn(), "rollback", {}, 0, b_.statementLimit());
        } catch (const PgError&) {
        }
    }

    bool step() override {
        for (;;) {
            if (i_ < n_) {
                fill(i_++);
                return true;
            }
            if (finished_) return false;
            guarded([&] {
                if (!lease_) open();
                fetch();
            });
        }
    }
    const HydroRow& row() const override { return row_; }

  private:
    // Runs `work`; when its connection is lost, runs it once more (on another server when
    // the server failed), continuing after the last row handed out.
    template <class F> void guarded(F work) {
        try {
            work();
            return;
        } catch (const PgError& e) {
            if (!lease_) throw; // no server could be had: already named
            PgTrouble trouble = e.trouble();
            // A server that ends a session left idle in its transaction closes it without a
            // word that reaches the portal: how long the transaction had idled tells.
            if (trouble == PgTrouble::Lost && idleSince_ &&
                std::chrono::steady_clock::now() - *idleSince_ >= b_.idleLimit())
                trouble = PgTrouble::Idle;
            // Sessions ended for idling may end again with a slow client: never the last try.
            if (!(e.lost() || e.cancelled()) || (retried_ && trouble != PgTrouble::Idle)) {
                lease_.reset();
                throw PgError(b_.prefix() + e.what(), trouble);
            }
            retried_ = retried_ || trouble != PgTrouble::Idle;
            avoid_ = e.cancelled() ? b_.cancelled(*lease_, e.what())
                                   : b_.lost(*lease_, PgError(e.what(), trouble));
            lease_.reset();
            idleSince_.reset();
            res_.reset();
            i_ = n_ = 0;
        }
        try {
            work();
        } catch (const PgError& e) {
            if (!lease_) throw;
            lease_.reset();
            throw PgError(b_.prefix() + e.what(), e.trouble());
        }
        log_.line(b_.prefix() + "request continued on " + b_.shown(lastServer_));
    }

    void open() {
        lease_.emplace(b_.acquire(avoid_));
        lastServer_ = lease_->server();
        pg_conn* c = lease_->conn();
        pgExec(c, "begin transaction read only", b_.statementLimit());
        std::vector<std::string> p = params_;
        p.push_back(std::to_string(lastSeq_));
        pgCheck(c, pgRun(c, declare_, p, 0, b_.statementLimit()), PGRES_COMMAND_OK,
                "the station query failed");
    }

    void fetch() {
        pg_conn* c = lease_->conn();
        // The cursor was declared binary; over this protocol the fetch says so itself.
        res_ = pgCheck(c, pgRun(c, fetch_, {}, 1, b_.statementLimit()), PGRES_TUPLES_OK,
                       "reading the station rows failed");
        i_ = 0;
        n_ = PQntuples(res_.get());
        idleSince_ = std::chrono::steady_clock::now();
        if (n_ < FetchRows) {
            finished_ = true;
            // Everything is read: a failing commit no longer matters to the answer (a
            // connection left mid-statement is dropped by the lease).
            try {
                pgRun(c, "commit", {}, 0, b_.statementLimit());
            } catch (const PgError&) {
            }
            lease_.reset();
            idleSince_.reset();
        }
    }

    void fill(int k) {
        pg_result* r = res_.get();
        lastSeq_ = int8At(r, k, 0);
        row_.id = textAt(r, k, 1);
        row_.Latitude = float8At(r, k, 2);
        row_.Longitude = float8At(r, k, 3);
        row_.ObsDate = textAt(r, k, 4);
        row_.ObsTime = textAt(r, k, 5);
        row_.Ship = textAt(r, k, 6);
        row_.ObsDep = float8At(r, k, 7);
        for (int p = 0; p < nParams; ++p) {
            row_.value[std::size_t(p)] = float8At(r, k, valueColumn(p));
            row_.flag[std::size_t(p)] = int8At(r, k, flagColumn(p));
        }
    }

    PgBackend& b_;
    std::string declare_,
        fetch_ = "fetch forward " + std::to_string(FetchRows) + " from station_rows";
    std::vector<std::string> params_;
    PortalLog& log_;
    std::optional<PgBackend::Lease> lease_;
    std::size_t lastServer_ = 0;
    std::optional<std::size_t> avoid_; // on the retry
    // Since when the transaction waits for the next fetch.
    std::optional<std::chrono::steady_clock::time_point> idleSince_;
    PgResult res_;
    int i_ = 0, n_ = 0;
    bool finished_ = false, retried_ = false;
    std::int64_t lastSeq_ = 0;
    HydroRow row_;
};

} // namespace

PgBackend::PgBackend(PgBackendConfig config, PortalLog& log)
    : config_(std::move(config)), log_(log) {
    // Row numbers start at 1, so "after 0" is every row.
    for (const auto& c : config_.connections)
        servers_.push_back({c, maskConninfo(c), {}, 0, 0, false, {}, {}});
    table_ = "\"" + config_.table + "\""; // a checked name: letters, digits and _
    for (std::size_t i = 0; i < servers_.size(); ++i) {
        try {
            PgConn c = connect(i);
            std::lock_guard<std::mutex> lock(mutex_);
            ++servers_[i].open;
            servers_[i].idle.push_back(std::move(c));
        } catch (const PgError& e) {
            if (e.lost())
                failed(i, e.what());
            else
                log_.line(prefix() + servers_[i].shown + ": " + e.what());
        }
    }
}

PgBackend::~PgBackend() = default;

PgConn PgBackend::connect(std::size_t i) {
    PgConn c = pgConnect(servers_[i].conninfo, config_.timeouts);
    const auto limit = statementLimit();
    // The server ends what the portal stops waiting for, and a session that a stuck answer
    // left idle in its transaction.
    pgExec(c.get(), "set statement_timeout = " + std::to_string(limit.count()), limit);
    pgExec(c.get(),
           "set idle_in_transaction_session_timeout = " + std::to_string(idleLimit().count()),
           limit);
    // A cursor here is always read to its end: plan for all rows, not the first few.
    pgExec(c.get(), "set cursor_tuple_fraction = 1", limit);
    // Compiling a station query costs more than the query saves by it (a second per query on
    // a 10-million-row archive).
    pgExec(c.get(), "set jit = off", limit);
    // Parallel workers are new server processes that first have to map the shared buffers
    // they read: twice as slow as one process for a typical request, and many requests run
    // at once anyway.
    pgExec(c.get(), "set max_parallel_workers_per_gather = 0", limit);
    // Answers are sorted into file order: an answer of 100,000 rows needs about 30 MB, and
    // with the server's default (4 MB) it would go to disk and the planner would prefer
    // reading rows through a B-tree all over the table to the area index.
    pgExec(c.get(), "set work_mem = '64MB'", limit);
    try {
        pgExec(c.get(),
               "select " + pgRowColumns() + ", server_id::int4, obsjulian::float8 from " + table_ +
                   " limit 0",
               limit);
    } catch (const PgError& e) {
        if (e.lost()) throw;
        throw PgError("the table " + config_.table + " lacks the station columns: " + e.what(),
                      false);
    }
    return c;
}

PgBackend::Lease PgBackend::acquire(std::optional<std::size_t> avoid) {
    std::unique_lock<std::mutex> lock(mutex_);
    std::string lastWhy;
    const std::size_t n = servers_.size();
    for (;;) {
        auto now = Clock::now();
        std::optional<std::size_t> pick;
        bool busy = false;
        for (std::size_t k = 0; k < n && !pick; ++k) {
            std::size_t i = (next_ + k) % n;
            const Server& s = servers_[i];
            if (avoid == i || (s.out && now < s.backUntil)) continue;
            if (!s.idle.empty() || s.open < config_.maxConnections)
                pick = i;
            else
                busy = true;
        }
        if (!pick) {
            if (busy) {
                freed_.wait(lock);
                continue;
            }
            if (lastWhy.empty())
                for (const Server& o : servers_)
                    if (o.out) lastWhy = o.shown + ": " + o.why;
            throw PgError(prefix() + "no server is in service" +
                              (lastWhy.empty() ? std::string() : " (" + lastWhy + ")"),
                          true);
        }
        std::size_t i = *pick;
        next_ = (i + 1) % n;
        Server& s = servers_[i];
        if (!s.idle.empty()) {
            PgConn c = std::move(s.idle.back());
            s.idle.pop_back();
            return Lease(*this, i, std::move(c), true);
        }
        ++s.open;
        lock.unlock();
        try {
            PgConn c = connect(i);
            lock.lock();
            if (s.out) {
                s.out = false;
                s.failures = 0;
                log_.line(prefix() + s.shown + " is in service again");
            }
            return Lease(*this, i, std::move(c), false);
        } catch (const PgError& e) {
            lock.lock();
            --s.open;
            freed_.notify_all();
            if (!e.lost()) throw PgError(prefix() + e.what(), false);
            lastWhy = e.what();
            lock.unlock();
            failed(i, e.what());
            lock.lock();
        }
    }
}

void PgBackend::failed(std::size_t i, const std::string& why) {
    std::vector<PgConn> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    Server& s = servers_[i];
    auto now = Clock::now();
    if (s.out && now < s.backUntil) return; // taken out already by another request
    ++s.failures;
    double seconds = std::min(config_.backoff.firstSeconds * std::pow(2.0, s.failures - 1),
                              config_.backoff.longestSeconds);
    s.out = true;
    s.why = why;
    s.backUntil =
        now + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    s.open -= int(s.idle.size());
    dropped.swap(s.idle);
    log_.line(fmt::format("{}{} taken out for {} s: {}", prefix(), s.shown, seconds, why));
    freed_.notify_all();
}

std::optional<std::size_t> PgBackend::lost(const Lease& l, const PgError& e) {
    if (e.trouble() == PgTrouble::Idle) {
        log_.line(prefix() + shown(l.server()) + " ended an idle session: " + e.what());
        return std::nullopt;
    }
    if (!l.reused() || e.trouble() == PgTrouble::Hung) {
        failed(l.server(), e.what());
        return l.server();
    }
    // A connection that waited in the pool may have died with a restart of a server that
    // is up again, and so may the others that waited with it: a new one will tell.
    std::vector<PgConn> dropped;
    std::lock_guard<std::mutex> lock(mutex_);
    Server& s = servers_[l.server()];
    s.open -= int(s.idle.size());
    dropped.swap(s.idle);
    freed_.notify_all();
    return std::nullopt;
}

std::optional<std::size_t> PgBackend::cancelled(const Lease& l, const std::string& why) {
    log_.line(prefix() + shown(l.server()) + " cancelled a query: " + why);
    // With one server there is no other: the retry goes to it again.
    if (servers_.size() < 2) return std::nullopt;
    return l.server();
}

bool PgBackend::inService(std::size_t i) {
    std::lock_guard<std::mutex> lock(mutex_);
    return !servers_.at(i).out;
}

void PgBackend::release(std::size_t i, PgConn c) {
    std::lock_guard<std::mutex> lock(mutex_);
    Server& s = servers_[i];
    if (PQstatus(c.get()) == CONNECTION_OK && PQtransactionStatus(c.get()) == PQTRANS_IDLE &&
        !s.out)
        s.idle.push_back(std::move(c));
    else
        --s.open;
    freed_.notify_all();
}

PgBackend::Lease::~Lease() {
    if (c_) b_->release(server_, std::move(c_));
}

std::unique_ptr<StationRows> PgBackend::rows(const StationFilter& f, int sourceId) {
    std::string sql = "declare station_rows binary no scroll cursor for select " + pgRowColumns() +
                      " from " + table_ + " " + pgStationWhere() +
                      " and seq > $10::int8 order by seq";
    return std::make_unique<PgRows>(*this, std::move(sql), filterParams(f, sourceId), log_);
}

std::vector<StationGroup> PgBackend::groups(const StationFilter& f, int sourceId) {
    std::string sql = "select id::text, latitude::float8, longitude::float8, obsdate::text, "
                      "count(*)::int8, max(obsdep)::float8 from " +
                      table_ + " " + pgStationWhere() +
                      " group by id, latitude, longitude, obsdate order by id collate \"C\", "
                      "latitude, longitude, obsdate collate \"C\"";
    std::vector<std::string> params = filterParams(f, sourceId);
    std::optional<std::size_t> avoid;
    for (int attempt = 0;; ++attempt) {
        Lease lease = acquire(avoid);
        pg_conn* c = lease.conn();
        PgResult r;
        try {
            r = pgCheck(c, pgRun(c, sql, params, 1, statementLimit()), PGRES_TUPLES_OK,
                        "the station query failed");
        } catch (const PgError& e) {
            if (!(e.lost() || e.cancelled()) || attempt > 0)
                throw PgError(prefix() + e.what(), e.trouble());
            avoid = e.cancelled() ? cancelled(lease, e.what()) : lost(lease, e);
            continue;
        }
        if (attempt) log_.line(prefix() + "request continued on " + shown(lease.server()));
        std::vector<StationGroup> out;
        for (int k = 0, n = PQntuples(r.get()); k < n; ++k)
            out.push_back({std::string(textAt(r.get(), k, 0)), std::string(textAt(r.get(), k, 3)),
                           float8At(r.get(), k, 1), float8At(r.get(), k, 2),
                           long(int8At(r.get(), k, 4)), float8At(r.get(), k, 5)});
        return out;
    }
}

} // namespace quorlen
