// The table model of a case list: the rows of a CaseLibrary, read from the library when a view
// asks for them, so that a library of any size opens at once and nothing of the table is
// copied into the widget. The case tab shows the columns 日柱 / 干上神 / 标题, the analysis
// window only 标题.
//
// Assumptions: the library outlives the model (or is detached with SetLibrary(nullptr) first);
// whoever changes the library (add, modify, delete, filter) calls Reload afterwards, since the
// library sends no notifications. User-interface thread only.
//
// Guarantees: a row that cannot be read shows empty cells instead of failing the view; a closed
// or missing library shows no rows.
#pragma once

#include <QAbstractTableModel>
#include <unordered_map>
#include <vector>

#include "cases/case_library.h"

namespace dlr::ui {

class CaseTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum class Column { kRi, kGan, kTitle };

  CaseTableModel(cases::CaseLibrary* library, std::vector<Column> columns,
                 QObject* parent = nullptr);

  void SetLibrary(cases::CaseLibrary* library);
  cases::CaseLibrary* Library() const { return library_; }
  // Forgets what was read and has the views ask again.
  void Reload();

  Column ColumnAt(int column) const { return columns_.at(static_cast<std::size_t>(column)); }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const cases::CaseRow* RowAt(int row) const;

  cases::CaseLibrary* library_;
  std::vector<Column> columns_;
  // The rows read lately: a view asks for each cell of a row in turn.
  mutable std::unordered_map<int, cases::CaseRow> read_;
};

}  // namespace dlr::ui
