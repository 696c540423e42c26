// The grids of the station window: the station list, read from the store a screenful at a
// time as the view scrolls, and the depth rows of one station with their flag colours.
#pragma once

#include "stations/StationBrowser.h"

#include <QAbstractTableModel>
#include <memory>
#include <vector>

namespace quorlen {

class StationListModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;

    // Opens the list over `db`, sorted by column `orderBy` (-1: unsorted); the first rows
    // are read at once. Throws SQLite's exception (the list then stays closed).
    void open(SQLite::Database& db, int orderBy);
    void close();
    bool isOpen() const { return bool(cursor_); }
    int orderBy() const { return orderBy_; }
    // Reads on until row `row` is there (or the list ends); whether it is.
    bool fetchUpTo(long row);
    const StationRow* station(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

  private:
    std::unique_ptr<StationCursor> cursor_;
    std::vector<StationRow> rows_;
    int orderBy_ = -1;
};

class HydroChemModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(std::vector<HydroChemRow> rows);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

  private:
    std::vector<HydroChemRow> rows_;
};

} // namespace quorlen
