// Station-file rows as HydroRow views of SQLite's column buffers.
#include "portal/SqliteBackend.h"

#include "portal/RowCursor.h"

#include <sqlite3.h>

namespace quorlen {

namespace {

// The view points into SQLite's own buffer and is valid only until the next step or the
// statement's end. The length is read after the text, and a NULL column gives an empty view.
std::string_view text(sqlite3_stmt* row, int column) {
    const unsigned char* t = sqlite3_column_text(row, column);
    return t ? std::string_view(reinterpret_cast<const char*>(t),
                                std::size_t(sqlite3_column_bytes(row, column)))
             : std::string_view();
}

class SqliteRows : public StationRows {
  public:
    // lease_ is declared before cursor_, so the connection is held before the statement is
    // prepared on it and released only after the statement is finalized.
    SqliteRows(StationSource::Lease lease, const StationFilter& f, int sourceId)
        : lease_(std::move(lease)), cursor_(lease_.db().getHandle(),
                                            std::string("select * from HydroChem ") +
                                                stationFilterWhere() + " and server_id = ?8",
                                            f, sourceId) {}

    // The views in row_ point into the current row and change with every step, so a caller must
    // copy what it keeps before stepping again.
    bool step() override {
        if (!cursor_.step()) return false;
        sqlite3_stmt* r = cursor_.row();
        row_.id = text(r, 1);
        row_.Latitude = sqlite3_column_double(r, 2);
        row_.Longitude = sqlite3_column_double(r, 3);
        row_.ObsDate = text(r, 4);
        row_.ObsTime = text(r, 5);
        row_.Ship = text(r, 6);
        row_.ObsDep = sqlite3_column_double(r, 7);
        for (int p = 0; p < nParams; ++p) {
            row_.value[std::size_t(p)] = sqlite3_column_double(r, valueColumn(p));
            row_.flag[std::size_t(p)] = sqlite3_column_int64(r, flagColumn(p));
        }
        return true;
    }
    const HydroRow& row() const override { return row_; }

  private:
    StationSource::Lease lease_;
    RowCursor cursor_;
    HydroRow row_;
};

} // namespace

// For 2000-01-01, 36526 days after 1899-12-30, this gives 2451544.5.
double julianDay(const Date& d) {
    // julianday('1899-12-30'), the zero of daysSinceEpoch; both terms are exact in a double.
    return double(daysSinceEpoch(d)) + 2415018.5;
}

std::unique_ptr<StationRows> SqliteBackend::rows(const StationFilter& f, int sourceId) {
    return std::make_unique<SqliteRows>(source_.acquire(), f, sourceId);
}

// Each entry covers one station and date: its id, date, position, number of rows and greatest
// depth, ordered by id, position and date. The lease and statement live only for this call, so the
// texts are copied into strings.
std::vector<StationGroup> SqliteBackend::groups(const StationFilter& f, int sourceId) {
    auto lease = source_.acquire();
    RowCursor s(lease.db().getHandle(),
                std::string("select id, Latitude, Longitude, ObsDate, count(*), max(ObsDep) from "
                            "HydroChem ") +
                    stationFilterWhere() +
                    " and server_id = ?8 group by id, Latitude, Longitude, ObsDate order by id, "
                    "Latitude, Longitude, ObsDate",
                f, sourceId);
    std::vector<StationGroup> out;
    while (s.step()) {
        sqlite3_stmt* r = s.row();
        out.push_back({std::string(text(r, 0)), std::string(text(r, 3)),
                       sqlite3_column_double(r, 1), sqlite3_column_double(r, 2),
                       long(sqlite3_column_int64(r, 4)), sqlite3_column_double(r, 5)});
    }
    return out;
}

} // namespace quorlen
