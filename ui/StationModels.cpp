// Station list and station rows models.
#include "ui/StationModels.h"

#include "core/Format.h"
#include "stations/Parameters.h"

#include <QBrush>
#include <QColor>

namespace quorlen {

namespace {
// The least number of rows read from the cursor in one fetch.
constexpr std::size_t Screenful = 256;
}

// Rows are read only after the old list and cursor are dropped. cursor_ is assigned only after the
// first fetch succeeds, so on an exception isOpen() stays false.
void StationListModel::open(SQLite::Database& db, int orderBy) {
    beginResetModel();
    rows_.clear();
    cursor_.reset();
    orderBy_ = orderBy;
    try {
        auto c = std::make_unique<StationCursor>(db, orderBy);
        c->fetch(Screenful, rows_);
        cursor_ = std::move(c);
    } catch (...) {
        // The reset begun above must be ended even on failure. Otherwise attached views would stay
        // in a reset state with an empty list.
        rows_.clear();
        endResetModel();
        throw;
    }
    endResetModel();
}

void StationListModel::close() {
    beginResetModel();
    cursor_.reset();
    rows_.clear();
    endResetModel();
}

// Reads in batches of at least Screenful rows, or more if the requested row is further away. For
// example, with 256 rows loaded and row 1000 asked for, it fetches max(256, 1001 - 256) = 745
// rows, giving 1001. An empty batch ends the loop even if the cursor has not reported its end.
bool StationListModel::fetchUpTo(long row) {
    while (long(rows_.size()) <= row && cursor_ && !cursor_->atEnd()) {
        const int first = int(rows_.size());
        std::vector<StationRow> more;
        cursor_->fetch(std::max<std::size_t>(Screenful, std::size_t(row + 1) - rows_.size()), more);
        if (more.empty()) break;
        // The insert notice covers exactly the new rows, first to first + count - 1.
        beginInsertRows({}, first, first + int(more.size()) - 1);
        for (auto& r : more)
            rows_.push_back(std::move(r));
        endInsertRows();
    }
    return long(rows_.size()) > row;
}

// Returns null for any row outside the loaded rows, including negative rows.
const StationRow* StationListModel::station(int row) const {
    return row >= 0 && row < int(rows_.size()) ? &rows_[std::size_t(row)] : nullptr;
}

int StationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int StationListModel::columnCount(const QModelIndex& parent) const {
    // Reports no columns while the list is closed, so a view shows no header then.
    return parent.isValid() || !cursor_ ? 0 : int(StationColumns.size());
}

QVariant StationListModel::data(const QModelIndex& index, int role) const {
    const StationRow* r = station(index.row());
    if (!r) return {};
    if (role == Qt::DisplayRole)
        return QString::fromStdString(stationCellText(*r, index.column()));
    if (role == Qt::TextAlignmentRole)
        return int((index.column() == 6 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

QVariant StationListModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= int(StationColumns.size()))
        return QAbstractTableModel::headerData(section, o, role);
    return QString::fromLatin1(StationColumns[std::size_t(section)].title);
}

bool StationListModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && cursor_ && !cursor_->atEnd();
}

void StationListModel::fetchMore(const QModelIndex& parent) {
    // Asks for one more screenful beyond the rows already loaded.
    if (canFetchMore(parent)) fetchUpTo(long(rows_.size()) + long(Screenful) - 1);
}

void HydroChemModel::setRows(std::vector<HydroChemRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

int HydroChemModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int HydroChemModel::columnCount(const QModelIndex& parent) const {
    // One depth column, then one column for each parameter.
    return parent.isValid() ? 0 : 1 + nParams;
}

QVariant HydroChemModel::data(const QModelIndex& index, int role) const {
    if (index.row() < 0 || index.row() >= int(rows_.size())) return {};
    const HydroChemRow& r = rows_[std::size_t(index.row())];
    const int c = index.column();
    if (role == Qt::DisplayRole) {
        if (c == 0) return QString::fromStdString(fmtWD(r.ObsDep, 1, 1));
        // Column c shows parameter c - 1, so flag and value share that index.
        const std::size_t p = std::size_t(c - 1);
        return QString::fromStdString(valueCellText(r.value[p], r.flag[p]));
    }
    if (role == Qt::TextAlignmentRole) return int(Qt::AlignRight | Qt::AlignVCenter);
    // Only parameter columns are coloured. FlagColour::Normal returns no brush, so the view uses
    // its default text colour.
    if (role == Qt::ForegroundRole && c > 0) {
        switch (flagColour(r.flag[std::size_t(c - 1)])) {
        case FlagColour::Green:
            return QBrush(QColor(0, 128, 0));
        case FlagColour::Yellow:
            return QBrush(QColor(255, 255, 0));
        case FlagColour::Red:
            return QBrush(QColor(255, 0, 0));
        case FlagColour::Normal:
            break;
        }
    }
    return {};
}

QVariant HydroChemModel::headerData(int section, Qt::Orientation o, int role) const {
    if (o != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, o, role);
    if (section == 0) return QStringLiteral("H");
    // Columns 1 to nParams take their header from ParamShort[section - 1]. The string_view length
    // is passed, so no terminating zero is needed.
    if (section > 0 && section <= nParams)
        return QString::fromLatin1(ParamShort[std::size_t(section - 1)].data(),
                                   qsizetype(ParamShort[std::size_t(section - 1)].size()));
    return {};
}

} // namespace quorlen
