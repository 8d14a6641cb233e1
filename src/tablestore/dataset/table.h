// TStoreTable: the dataset, one table of a database seen one record at a time, as the windows
// and the command line use it: open by database name and table name, an order chosen by index
// name, a filter, navigation, and Append / Edit / Post / Cancel / Delete with field access by
// name. TStoreField is one field of the current record.
//
// The records shown (the visible list) are those of the current order: the index named by
// IndexName (case ignored), else the primary index, else the physical order; narrowed by the
// filter when Filtered is on. The list is kept up to date with this dataset's own changes: an
// appended record is shown at its position in the order and becomes current; under an active
// filter it is shown at its key position among the visible records whether or not it matches,
// until the filter is applied again; a modified record moves to its new position; after a
// delete the record that followed becomes current (the one before when it was the last). Other
// datasets on the same table rebuild their lists at their next change or Refresh.
//
// Field values are read from the file whenever they are asked for (in browse state), so a
// value another program changed shows at once; in edit and insert state they come from the
// record buffer. Text access (AsString) uses the text forms of field_value.h.
//
// Callers' contract: the session outlives the dataset; one thread at a time. Errors raise
// DatabaseError with the store's messages; a password prompt cancelled by the user raises
// OperationCancelled (to be ignored). A failed Post leaves the dataset in its edit or insert
// state with its buffer, and a bad filter text leaves the previous filter in place.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/dataset/database.h"
#include "tablestore/dataset/session.h"
#include "tablestore/dataset/table_io.h"
#include "tablestore/filter/expr_node.h"
#include "tablestore/filter/field_provider.h"

namespace dlr::store {

class TStoreTable;

enum class TDataSetState : std::uint8_t { dsInactive, dsBrowse, dsEdit, dsInsert };

class TStoreField {
 public:
  TStoreField(TStoreTable& table, int field_no) : table_(&table), field_no_(field_no) {}

  const std::string& FieldName() const;
  TFieldType DataType() const;
  std::int32_t Size() const;
  int FieldNo() const { return field_no_; }

  // The value in the record format (a blob's whole content).
  TFieldValue AsBytes() const;
  void SetAsBytes(TFieldValue value);
  std::string AsString() const;
  void SetAsString(std::string_view text);
  // Numeric access: numbers convert between integer and float; a string field reads its text as
  // a number ("'%s' is not a valid Largeint value" when it is none); a boolean reads as 0 or 1.
  std::int64_t AsInteger() const;
  void SetAsInteger(std::int64_t value);
  double AsFloat() const;
  void SetAsFloat(double value);
  bool AsBoolean() const;
  void SetAsBoolean(bool value);

 private:
  TStoreValue Value() const;

  TStoreTable* table_;
  int field_no_;
};

class TStoreTable : private TFilterFieldProvider {
 public:
  explicit TStoreTable(TStoreSession& session);
  ~TStoreTable() override;
  TStoreTable(const TStoreTable&) = delete;
  TStoreTable& operator=(const TStoreTable&) = delete;

  TStoreSession& Session() const { return session_; }

  // Set while inactive ("Cannot perform this operation on an open dataset" otherwise).
  const std::string& DatabaseName() const { return database_name_; }
  void SetDatabaseName(std::string_view name);
  const std::string& TableName() const { return table_name_; }
  void SetTableName(std::string_view name);
  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool read_only);

  // Changing these while open rebuilds the visible list and moves to its first record.
  const std::string& IndexName() const { return index_name_; }
  void SetIndexName(std::string_view name);
  const std::string& Filter() const { return filter_; }
  void SetFilter(std::string_view text);
  bool Filtered() const { return filtered_; }
  void SetFiltered(bool filtered);
  TStrCompOptions FilterOptions() const { return filter_options_; }
  void SetFilterOptions(TStrCompOptions options);
  // Called for each record while filtering, after the filter text accepted it.
  std::function<bool(TStoreTable&)> OnFilterRecord;

  void Open();
  void Close();
  bool Active() const { return state_ != TDataSetState::dsInactive; }
  TDataSetState State() const { return state_; }
  // Reads the table's orders again and rebuilds the visible list, keeping the current record
  // when it is still there.
  void Refresh();

  // The index whose order is shown (-1 for the physical order).
  int CurrentIndex() const { return static_cast<int>(order_no_) - 1; }

  // ---- Navigation. Bof and Eof as datasets have them: both true on an empty list.
  void First();
  void Last();
  void Next();
  void Prior();
  void MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return visible_.empty(); }
  int RecordCount() const;
  // 1-based position of the current record in the visible list, 0 when there is none.
  int RecNo() const;
  void SetRecNo(int rec_no);
  // The current record's position in the file and number, when there is one: a bookmark.
  std::optional<TRecordRef> CurrentRecord() const;
  // Makes the bookmarked record current: "Bookmark not found" when it is not in the visible
  // list (deleted, or filtered out since).
  void GotoBookmark(const TRecordRef& bookmark);

  // ---- Changes. Navigating, changing the order or the filter while editing posts first;
  // closing cancels.
  void Append();
  void Insert() { Append(); }
  void Edit();
  void Post();
  void Cancel();
  void Delete();

  // ---- Fields.
  std::size_t FieldCount() const { return fields_.size(); }
  TStoreField& Fields(std::size_t i);
  TStoreField* FindField(std::string_view name);
  // "Field '%s' not found" when the table has no field of that name (case ignored).
  TStoreField& FieldByName(std::string_view name);

  TStoreDatabase& Database();
  TStoreTableIO& TableIO();

 private:
  friend class TStoreField;

  // TFilterFieldProvider, for the filter expression: the record being filtered.
  std::optional<TFilterField> FindField(std::string_view name) const override;
  void ReadField(int index, TStoreValue& out) override;

  void CheckActive() const;
  void CheckInactive() const;
  void CheckBrowseMode();
  void CheckWritable() const;
  void ResolveOrder();
  // The visible list from the current order, filtered when Filtered is on.
  void BuildVisible();
  void Reposition(std::optional<std::size_t> at);
  // Where a record goes among the visible records by the current index's key (upper bound).
  std::size_t VisibleKeyPosition(const TRecordRef& record);
  TFieldValue ReadCurrent(int field_no);
  void SetFieldData(int field_no, TFieldValue value);
  TExprNodes ParseFilter(std::string_view text);

  TStoreSession& session_;
  std::string database_name_;
  std::string table_name_;
  std::string index_name_;
  std::string filter_;
  bool filtered_ = false;
  TStrCompOptions filter_options_ = 0;
  bool read_only_ = false;

  TDataSetState state_ = TDataSetState::dsInactive;
  TStoreDatabase* database_ = nullptr;
  TStoreTableIO* table_ = nullptr;
  std::vector<TStoreField> fields_;
  std::size_t order_no_ = 0;
  TExprNodes expression_;
  bool filter_active_ = false;  // the visible list is narrowed by a filter
  std::vector<TRecordRef> visible_;
  std::uint64_t visible_changes_ = 0;  // the table's ChangeCount() the list matches
  std::size_t position_ = 0;
  bool bof_ = true;
  bool eof_ = true;
  std::vector<TFieldBuffer> buffer_;  // in edit and insert state
  TRecordRef filter_record_;
  TFieldValue filter_value_;  // scratch of the filter's field reads
  bool filtering_ = false;
  base::GbkCodec codec_;
};

}  // namespace dlr::store
