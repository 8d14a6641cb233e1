/*
 * Serves a case library's rows to Qt views on demand. rowCount asks the library for its record
 * count, and data goes through RowAt, which reads a row from the library and caches it so the
 * several cells of a row cost one read. SetLibrary and Reload reset the model and empty the cache,
 * the only points at which views learn of changes. Read failures are swallowed and show as no rows
 * or empty cells.
 */
#include "ui/case_table_model.h"

#include <exception>

namespace dlr::ui {
namespace {

// Enough for a few screens of rows; past that the cache starts afresh.
constexpr std::size_t kReadRowsKept = 512;

}  // namespace

CaseTableModel::CaseTableModel(cases::CaseLibrary* library, std::vector<Column> columns,
                               QObject* parent)
    : QAbstractTableModel(parent), library_(library), columns_(std::move(columns)) {}

void CaseTableModel::SetLibrary(cases::CaseLibrary* library) {
  beginResetModel();
  library_ = library;
  read_.clear();
  endResetModel();
}

void CaseTableModel::Reload() {
  beginResetModel();
  read_.clear();
  endResetModel();
}

int CaseTableModel::rowCount(const QModelIndex& parent) const {
  // A closed library counts as empty, and so does one whose count fails.
  if (parent.isValid() || library_ == nullptr || !library_->IsOpen()) return 0;
  try {
    return library_->RecordCount();
  } catch (const std::exception&) {
    return 0;
  }
}

int CaseTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

const cases::CaseRow* CaseTableModel::RowAt(int row) const {
  // The pointer returned points into read_ and is valid only until the cache is next cleared, by a
  // read or a reset.
  if (const auto it = read_.find(row); it != read_.end()) return &it->second;
  if (library_ == nullptr || !library_->IsOpen()) return nullptr;
  try {
    cases::CaseRow read = library_->Row(row);
    // Cleared before inserting, so the row just read always stays; the 513th distinct row starts a
    // cache of one.
    if (read_.size() >= kReadRowsKept) read_.clear();
    return &read_.emplace(row, std::move(read)).first->second;
  } catch (const std::exception&) {
    return nullptr;
  }
}

QVariant CaseTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return {};
  const cases::CaseRow* row = RowAt(index.row());
  // An unreadable row gives an empty string, so the cell shows blank rather than failing.
  if (row == nullptr) return QString();
  switch (ColumnAt(index.column())) {
    case Column::kRi:
      return QString::fromStdString(row->Ri);
    case Column::kGan:
      return QString::fromStdString(row->Gan);
    case Column::kTitle:
      return QString::fromStdString(row->Title);
  }
  return {};
}

QVariant CaseTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  // Vertical headers number rows from 1.
  if (orientation == Qt::Vertical) return section + 1;
  switch (ColumnAt(section)) {
    case Column::kRi:
      return QStringLiteral("日柱");
    case Column::kGan:
      return QStringLiteral("干上神");
    case Column::kTitle:
      return QStringLiteral("标题");
  }
  return {};
}

}  // namespace dlr::ui
