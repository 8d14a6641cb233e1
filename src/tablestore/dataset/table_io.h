// TStoreTableIO: one table of an open database, with its record orders held in memory. Order 0
// is the physical order (the live records in the order they were appended); order i + 1 is the
// key order of index i. Orders hold only each record's position in the file and its number;
// every field value, those of every key comparison included, is read from the file when needed.
// The file layer (file/file_io.h) does the writing; this layer adds the uniqueness checks, the
// auto-increment value, the searches and keeps the orders up to date, and the datasets
// (table.h) build their visible lists from the orders.
//
// Another opener's changes are not seen until Refresh, except where it matters for the file:
// every change first takes the writer's lock, which looks whether anyone else wrote since this
// database last read or wrote the file; if so the header and the orders are read again before
// anything is written, so an append or modify never works from stale orders (which would
// overwrite a record-table slot or unlink another writer's record). A single writer never
// re-reads. Version() counts the re-reads so that datasets know when to rebuild their lists.
//
// Callers' contract: the TStoreFileIO and the Collation outlive this object; one thread at a
// time (as for the file layer). Every failure raises DatabaseError with the store's message; a
// failed uniqueness check leaves the file and every order unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tablestore/file/file_io.h"

namespace dlr::store {

using TRecordOrder = std::vector<TRecordRef>;

// Where a posted record went or moved, per order (0 physical, i + 1 index i).
struct TOrderMove {
  std::optional<std::size_t> OldPosition;  // none for an appended record
  std::size_t NewPosition = 0;
};

struct TTableChange {
  TRecordRef Record;
  std::int32_t AutoIncValue = 0;   // after an append to a table with an auto-increment field
  std::vector<TOrderMove> Orders;  // one per order
  bool Reloaded = false;           // the orders were read again first (another writer's change)
};

class TStoreTableIO {
 public:
  TStoreTableIO(TStoreFileIO& io, int table_index);
  TStoreTableIO(const TStoreTableIO&) = delete;
  TStoreTableIO& operator=(const TStoreTableIO&) = delete;

  // Reads the header, the field and index definitions, every record-table item and the orders.
  void Open();
  void Close();
  bool Active() const { return active_; }
  // Reads everything again, as Open.
  void Refresh();
  std::uint64_t Version() const { return version_; }
  // Counts every change of the orders (each load and each change made through this object), so
  // that a dataset can tell whether its list still follows them step by step.
  std::uint64_t ChangeCount() const { return changes_; }

  int TableIndex() const { return table_index_; }
  const TTableSchema& Schema() const { return schema_; }
  const TTableHeader& TableHeader() const { return schema_.Header; }
  const std::vector<TFieldDef>& FieldDefs() const { return schema_.Fields; }
  const std::vector<TIndexDef>& IndexDefs() const { return schema_.Indexes; }
  int AutoIncFieldIdx() const { return schema_.AutoIncField; }
  std::uint32_t DiskRecSize() const { return schema_.RecordSize; }
  const std::vector<TRecordTabItem>& InitRecordTab() const { return init_record_tab_; }
  const std::vector<std::int32_t>& RecTabBlockOffsets() const { return rec_tab_block_offsets_; }

  std::size_t OrderCount() const { return orders_.size(); }
  // Order 0 is physical, i + 1 the order of index i.
  const TRecordOrder& Order(std::size_t order_no) const;
  // The order of an index by name (case ignored): -1 when there is no such index.
  int FindIndex(std::string_view name) const { return schema_.FindIndex(name); }
  // The index that is primary, or -1.
  int PrimaryIndex() const;

  // ---- Changes. fields holds one buffer per field, in the record format (a blob whole).

  // Appends a record: the auto-increment value is assigned first (a field left 0 takes the next
  // counter value), then the unique and primary keys are checked, then the record is written and
  // put into every order at its key position (behind the records with an equal key).
  TTableChange AppendRecordData(std::span<const TFieldBuffer> fields);
  // Rewrites the fields marked Changed and moves the record in the orders whose key it changes.
  TTableChange ModifyRecordData(std::int32_t rec_index, std::span<const TFieldBuffer> fields);
  // Marks the record deleted and takes it out of every order; its old positions, per order.
  std::vector<std::optional<std::size_t>> DeleteRecordData(std::int32_t rec_index);
  void DeleteAllRecords();

  // ---- Reading.
  TFieldValue ReadFieldData(const TRecordRef& record, int field_no);
  void ReadFieldData(const TRecordRef& record, int field_no, TFieldValue& out);
  std::vector<TFieldValue> ReadRecordData(const TRecordRef& record);

  // ---- Comparing and searching. A key holds values of the first key.size() fields of an index
  // in key order (plain record bytes); with partial, string values match as prefixes.

  // -1, 0 or 1 as a sorts before, equal to or after b (values of field field_no).
  int CompFieldData(int field_no, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                    bool case_insensitive = false, bool partial = false);
  // The key against the record's key, honouring tiDescending and tiCaseInsensitive.
  int CompareKey(int index_no, std::span<const TFieldValue> key, const TRecordRef& record,
                 bool partial = false);
  // Position of the first record of the index's order with an equal key, or none.
  std::optional<std::size_t> SearchIndexedField(int index_no, std::span<const TFieldValue> key,
                                                bool partial = false);
  // The first position whose key is not less (upper: greater) than the key.
  std::size_t SearchIndexedFieldBound(int index_no, std::span<const TFieldValue> key, bool upper,
                                      bool partial = false);
  // The first record of a range from the key on, and one past the last record up to the key.
  std::size_t SearchRangeStart(int index_no, std::span<const TFieldValue> key);
  std::size_t SearchRangeEnd(int index_no, std::span<const TFieldValue> key);
  // Where a record with that full key goes in the index's order, and whether an equal key is
  // there already.
  TStoreFileIO::TKeySearch SearchInsertPos(int index_no, std::span<const TFieldValue> key);
  // Whether a record with that key exists in the primary index (false without one).
  bool CheckPrimaryFieldExists(std::span<const TFieldValue> key);
  // Raise "Invalid unique field value '%s'" (the key's values as text, joined by ",") when a
  // primary or unique key of the buffers is taken: by any record for an append, by a record
  // other than rec_index for a modify.
  void CheckUniqueFieldForAppend(std::span<const TFieldBuffer> fields);
  void CheckUniqueFieldForModify(std::int32_t rec_index, std::span<const TFieldBuffer> fields);

  // ---- Positions in other orders, by record number; none when the record is not there.
  std::optional<std::size_t> FindRecord(std::size_t order_no, std::int32_t rec_index) const;
  std::optional<std::size_t> ConvertRecordIdx(std::size_t from_order, std::size_t position,
                                              std::size_t to_order) const;
  std::optional<std::size_t> ConvertRecIdxForPhy(std::size_t from_order,
                                                 std::size_t position) const;
  std::optional<std::size_t> ConvertRecIdxForCur(std::size_t physical_position,
                                                 std::size_t to_order) const;

 private:
  class Change;

  void CheckActive() const;
  void Load();
  // Under the lock: reads everything again when another writer changed the file.
  bool ReloadIfStale();
  std::vector<TFieldValue> KeyOf(int index_no, std::span<const TFieldBuffer> fields,
                                 std::optional<std::int32_t> rec_index);
  // The range [first, last) of records with a key equal to the full key.
  std::pair<std::size_t, std::size_t> EqualRange(int index_no, std::span<const TFieldValue> key);
  [[noreturn]] void ThrowNotUnique(int index_no, std::span<const TFieldValue> key);

  TStoreFileIO& io_;
  int table_index_;
  bool active_ = false;
  std::uint64_t version_ = 0;
  std::uint64_t changes_ = 0;
  std::uint64_t loaded_at_ = 0;  // the file layer's ForeignChanges() when last loaded
  TTableSchema schema_;
  std::vector<TRecordTabItem> init_record_tab_;
  std::vector<std::int32_t> rec_tab_block_offsets_;
  std::vector<TRecordOrder> orders_;
  base::GbkCodec codec_;
};

}  // namespace dlr::store
