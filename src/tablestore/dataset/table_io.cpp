/*
 * Keeps an in-memory copy of one table's schema, record tab and orders, and applies appends,
 * modifies and deletes through the file layer while patching those orders in place. Order 0 holds
 * the live records in physical order; order x+1 holds index x's sorted order, so every index
 * number is shifted by one when it reaches Order. Each change runs under a Change guard that takes
 * the writer's lock, reloads when ForeignChanges no longer matches loaded_at_, and counts the
 * change in changes_ on success. Open must come before any other call, and Close drops the cached
 * state. Key searches are binary searches over an index order that read each compared field from
 * the file.
 */
#include "tablestore/dataset/table_io.h"

#include <algorithm>
#include <limits>

#include "tablestore/format/database_error.h"

namespace dlr::store {

namespace {

// Missing bytes stay zero, so a value shorter than four bytes is read as if zero-padded to four.
std::int32_t Int32Of(const TFieldValue& v) {
  std::array<std::uint8_t, 4> b{};
  std::copy_n(v.begin(), std::min<std::size_t>(v.size(), 4), b.begin());
  return GetInt32(b, 0);
}

// Four-byte record form of v, the counterpart of Int32Of.
TFieldValue Int32Bytes(std::int32_t v) {
  TFieldValue b(4);
  PutInt32(b, 0, v);
  return b;
}

}  // namespace

// Holds the writer's lock for one change. When the change fails after it began writing, the
// orders may no longer match the file, so they are read again before the next change.
class TStoreTableIO::Change {
 public:
  // CheckActive runs first, so a closed table throws without ever taking the lock.
  explicit Change(TStoreTableIO& table) : table_(table) {
    table_.CheckActive();
    table_.io_.Lock();
  }
  ~Change() {
    // A change that failed after writing makes loaded_at_ unlikely to equal ForeignChanges, so the
    // next ReloadIfStale reads the orders again.
    if (writing_) table_.loaded_at_ = std::numeric_limits<std::uint64_t>::max();
    table_.io_.Unlock();
  }
  Change(const Change&) = delete;
  Change& operator=(const Change&) = delete;
  // Called just before the first write; from here on, a throw marks the cache stale.
  void Writing() { writing_ = true; }
  // Called once the cache matches the file again; clearing writing_ keeps the destructor from
  // marking it stale.
  void Done() {
    writing_ = false;
    ++table_.changes_;
  }

 private:
  TStoreTableIO& table_;
  bool writing_ = false;
};

TStoreTableIO::TStoreTableIO(TStoreFileIO& io, int table_index)
    : io_(io), table_index_(table_index) {}

// Calling it again while open does nothing; if Load throws, active_ stays false.
void TStoreTableIO::Open() {
  if (active_) return;
  Load();
  active_ = true;
}

// version_, changes_ and loaded_at_ survive Close; only the cached table data is dropped.
void TStoreTableIO::Close() {
  active_ = false;
  schema_ = {};
  init_record_tab_.clear();
  rec_tab_block_offsets_.clear();
  orders_.clear();
}

// Unlike ReloadIfStale, this always reloads, after syncing with the file.
void TStoreTableIO::Refresh() {
  CheckActive();
  io_.SyncWithFile();
  Load();
}

void TStoreTableIO::CheckActive() const {
  if (!active_)
    throw DatabaseError(ErrorKind::kUsage, "Cannot perform this operation on a closed database");
}

// Everything is built in locals and assigned only after every read succeeded, so a failed read
// leaves the previous schema and orders in place.
void TStoreTableIO::Load() {
  // Counted before reading: a change made while we read is then seen as one more.
  const auto seen = io_.ForeignChanges();
  auto schema = io_.ReadTableSchema(table_index_);
  auto records = io_.ReadAllRecordTabItems(schema.Header);
  std::vector<TRecordOrder> orders;
  orders.reserve(schema.Indexes.size() + 1);
  orders.push_back(TStoreFileIO::LiveRecords(records));
  for (std::size_t x = 0; x < schema.Indexes.size(); ++x)
    orders.push_back(io_.ReadIndexOrder(schema, records, static_cast<int>(x)));
  schema_ = std::move(schema);
  init_record_tab_ = std::move(records.Items);
  rec_tab_block_offsets_ = std::move(records.BlockOffsets);
  orders_ = std::move(orders);
  loaded_at_ = seen;
  ++version_;
  ++changes_;
}

// Returns true when it reloaded; positions taken from the orders before this call no longer apply.
bool TStoreTableIO::ReloadIfStale() {
  if (io_.ForeignChanges() == loaded_at_) return false;
  Load();
  return true;
}

const TRecordOrder& TStoreTableIO::Order(std::size_t order_no) const {
  CheckActive();
  // Valid numbers are 0 (physical) through the index count; anything beyond throws.
  if (order_no >= orders_.size()) throw DatabaseError(ErrorKind::kUsage, "General error");
  return orders_[order_no];
}

// The first index flagged tiPrimary, or -1 when none is.
int TStoreTableIO::PrimaryIndex() const {
  for (std::size_t x = 0; x < schema_.Indexes.size(); ++x)
    if ((schema_.Indexes[x].Options & tiPrimary) != 0) return static_cast<int>(x);
  return -1;
}

// ---- Changes ---------------------------------------------------------------------------------

TTableChange TStoreTableIO::AppendRecordData(std::span<const TFieldBuffer> fields) {
  Change change(*this);
  TTableChange result;
  // Runs inside the lock, so the schema checked below is the current one.
  result.Reloaded = ReloadIfStale();
  if (fields.size() != schema_.Fields.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  // Copied because the auto-increment field's data is rewritten below.
  std::vector<TFieldBuffer> buffers(fields.begin(), fields.end());
  // The auto-increment value first, so that the uniqueness check sees the key the record will
  // really have (a counter that wrapped could otherwise hand out a taken key unnoticed).
  if (schema_.AutoIncField >= 0) {
    auto& data = buffers[static_cast<std::size_t>(schema_.AutoIncField)].Data;
    std::int32_t value = Int32Of(data);
    // Zero asks for the next counter value: a counter of 41 gives the record 42. A nonzero value
    // supplied by the caller is kept. A counter already at the int32 maximum throws before
    // anything is written.
    if (value == 0) {
      const std::int32_t counter = schema_.Header.AutoIncCounter;
      if (counter == std::numeric_limits<std::int32_t>::max())
        throw DatabaseError(ErrorKind::kUsage, "General error");
      value = counter + 1;
    }
    // Written back even when the caller supplied it, so the field always holds exactly four bytes.
    data = Int32Bytes(value);
    result.AutoIncValue = value;
  }
  CheckUniqueFieldForAppend(buffers);

  // Any throw before this point leaves the cache valid; any throw after it forces a reload.
  change.Writing();
  // Only the index orders are passed, skipping the physical one, for the file layer to place the
  // new key.
  const auto appended = io_.AppendRecordData(table_index_, buffers,
                                             std::span<const TRecordOrder>(orders_).subspan(1));
  result.Record = {appended.DataOffset, appended.RecIndex};
  result.Orders.resize(orders_.size());
  // In physical order, a new record always goes last.
  orders_[0].push_back(result.Record);
  result.Orders[0].NewPosition = orders_[0].size() - 1;
  for (std::size_t x = 0; x < appended.IndexPositions.size(); ++x) {
    auto& order = orders_[x + 1];
    // Clamped, so a position past the end simply appends.
    const auto at = std::min(appended.IndexPositions[x], order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), result.Record);
    result.Orders[x + 1].NewPosition = at;
  }
  // When RecIndex is a multiple of kItemsPerBlock (0, kItemsPerBlock, 2·kItemsPerBlock, ...), a
  // new record-tab block is recorded at DataOffset minus kRecordTabBlockSize.
  if (appended.RecIndex % kItemsPerBlock == 0)
    rec_tab_block_offsets_.push_back(appended.DataOffset -
                                     static_cast<std::int32_t>(kRecordTabBlockSize));
  // DeleteFlag 0 marks the new entry live.
  init_record_tab_.push_back({appended.DataOffset, 0});
  // Read again so the cached header, including AutoIncCounter used above, follows the write.
  schema_.Header = io_.ReadTableHeader(table_index_);
  change.Done();
  return result;
}

TTableChange TStoreTableIO::ModifyRecordData(std::int32_t rec_index,
                                             std::span<const TFieldBuffer> fields) {
  Change change(*this);
  TTableChange result;
  result.Reloaded = ReloadIfStale();
  if (fields.size() != schema_.Fields.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  // A record absent from the physical order throws before any write.
  const auto physical = FindRecord(0, rec_index);
  if (!physical) throw DatabaseError(ErrorKind::kNotFound, "Bookmark not found");
  // The record's own current key does not count as a clash.
  CheckUniqueFieldForModify(rec_index, fields);

  change.Writing();
  const auto modified = io_.ModifyRecordData(table_index_, rec_index, fields,
                                             std::span<const TRecordOrder>(orders_).subspan(1));
  // The cached reference from the physical order is reused as the record's bookmark.
  result.Record = orders_[0][*physical];
  result.Orders.resize(orders_.size());
  // The physical position never changes on a modify, so the old and new positions are equal.
  result.Orders[0] = {physical, *physical};
  for (std::size_t x = 0; x < modified.Indexes.size(); ++x) {
    auto& order = orders_[x + 1];
    const auto old = FindRecord(x + 1, rec_index);
    const auto& move = modified.Indexes[x];
    // An unmoved record keeps its slot; a record missing from this order falls through and is
    // inserted.
    if (!move.Moved && old) {
      result.Orders[x + 1] = {old, *old};
      continue;
    }
    // Erased first, so NewPosition is applied to the order without the record: a record at 2 with
    // NewPosition 5 ends up at index 5 of the rebuilt list.
    if (old) order.erase(order.begin() + static_cast<std::ptrdiff_t>(*old));
    const auto at = std::min(move.NewPosition, order.size());
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), result.Record);
    // The old position may be empty when the record was not in this order before.
    result.Orders[x + 1] = {old, at};
  }
  schema_.Header = io_.ReadTableHeader(table_index_);
  change.Done();
  return result;
}

// Returns each order's former position of the record, empty for an order that did not hold it; the
// file delete happens before the cache is patched.
std::vector<std::optional<std::size_t>> TStoreTableIO::DeleteRecordData(std::int32_t rec_index) {
  Change change(*this);
  ReloadIfStale();
  change.Writing();
  io_.DeleteRecordData(table_index_, rec_index);
  std::vector<std::optional<std::size_t>> positions;
  for (std::size_t o = 0; o < orders_.size(); ++o) {
    const auto at = FindRecord(o, rec_index);
    if (at) orders_[o].erase(orders_[o].begin() + static_cast<std::ptrdiff_t>(*at));
    positions.push_back(at);
  }
  // The bounds check lets a RecIndex unknown to the cached record tab pass without touching it.
  if (rec_index >= 0 && static_cast<std::size_t>(rec_index) < init_record_tab_.size())
    init_record_tab_[static_cast<std::size_t>(rec_index)].DeleteFlag = 1;
  change.Done();
  return positions;
}

void TStoreTableIO::DeleteAllRecords() {
  Change change(*this);
  ReloadIfStale();
  change.Writing();
  // A copy, because the loop erases from orders_[0] while it walks it.
  const auto live = orders_[0];
  // Records are deleted one by one; a failure partway leaves the earlier ones deleted and, through
  // the guard, the cache marked stale.
  for (const auto& r : live) {
    io_.DeleteRecordData(table_index_, r.RecIndex);
    for (auto& order : orders_) {
      const auto it = std::find(order.begin(), order.end(), r);
      if (it != order.end()) order.erase(it);
    }
    init_record_tab_[static_cast<std::size_t>(r.RecIndex)].DeleteFlag = 1;
  }
  change.Done();
}

// ---- Reading ---------------------------------------------------------------------------------

TFieldValue TStoreTableIO::ReadFieldData(const TRecordRef& record, int field_no) {
  CheckActive();
  // Reads through the cached schema at the record's data offset.
  return io_.ReadRecordField(schema_, record.DataOffset, field_no);
}

void TStoreTableIO::ReadFieldData(const TRecordRef& record, int field_no, TFieldValue& out) {
  CheckActive();
  io_.ReadRecordField(schema_, record.DataOffset, field_no, out);
}

std::vector<TFieldValue> TStoreTableIO::ReadRecordData(const TRecordRef& record) {
  CheckActive();
  return io_.ReadRecordData(schema_, record.DataOffset);
}

// ---- Comparing and searching -----------------------------------------------------------------

int TStoreTableIO::CompFieldData(int field_no, std::span<const std::uint8_t> a,
                                 std::span<const std::uint8_t> b, bool case_insensitive,
                                 bool partial) {
  if (field_no < 0 || static_cast<std::size_t>(field_no) >= schema_.Fields.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  // The field's type from the schema decides how the two byte values compare.
  return io_.KeyComparer().CompareValues(schema_.Fields[static_cast<std::size_t>(field_no)].Type, a,
                                         b, case_insensitive, partial);
}

int TStoreTableIO::CompareKey(int index_no, std::span<const TFieldValue> key,
                              const TRecordRef& record, bool partial) {
  if (index_no < 0 || static_cast<std::size_t>(index_no) >= schema_.Indexes.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  const auto& index = schema_.Indexes[static_cast<std::size_t>(index_no)];
  const bool case_insensitive = (index.Options & tiCaseInsensitive) != 0;
  const auto comparer = io_.KeyComparer();
  // Only the first min(key, index fields) values compare, so a one-value key on a two-field index
  // equals every record sharing that first value.
  const std::size_t n = std::min(key.size(), index.FieldNos.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int no = index.FieldNos[i];
    const auto value = io_.ReadRecordField(schema_, record.DataOffset, no);
    const int r = comparer.CompareValues(schema_.Fields[static_cast<std::size_t>(no)].Type, key[i],
                                         value, case_insensitive, partial);
    // A descending index flips the sign, so the search below still sees a rising order.
    if (r != 0) return (index.Options & tiDescending) != 0 ? -r : r;
  }
  return 0;
}

// With upper false this finds the first record not less than key; with upper true, the first
// record greater. For keys [1,3,3,5] and key 3, that is 1 and 3 respectively.
std::size_t TStoreTableIO::SearchIndexedFieldBound(int index_no, std::span<const TFieldValue> key,
                                                   bool upper, bool partial) {
  CheckActive();
  const auto& order = Order(static_cast<std::size_t>(index_no) + 1);
  std::size_t low = 0;
  std::size_t high = order.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const int c = CompareKey(index_no, key, order[mid], partial);
    if (c < 0 || (c == 0 && !upper))
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

std::optional<std::size_t> TStoreTableIO::SearchIndexedField(int index_no,
                                                             std::span<const TFieldValue> key,
                                                             bool partial) {
  const auto at = SearchIndexedFieldBound(index_no, key, false, partial);
  const auto& order = Order(static_cast<std::size_t>(index_no) + 1);
  // The lower bound is a match only when that record compares equal; otherwise the key is absent.
  if (at < order.size() && CompareKey(index_no, key, order[at], partial) == 0) return at;
  return std::nullopt;
}

std::size_t TStoreTableIO::SearchRangeStart(int index_no, std::span<const TFieldValue> key) {
  return SearchIndexedFieldBound(index_no, key, false);
}

std::size_t TStoreTableIO::SearchRangeEnd(int index_no, std::span<const TFieldValue> key) {
  return SearchIndexedFieldBound(index_no, key, true);
}

TStoreFileIO::TKeySearch TStoreTableIO::SearchInsertPos(int index_no,
                                                        std::span<const TFieldValue> key) {
  CheckActive();
  return io_.SearchInsertPos(schema_, index_no, Order(static_cast<std::size_t>(index_no) + 1), key);
}

// The half-open range [first, last) of records whose key equals key.
std::pair<std::size_t, std::size_t> TStoreTableIO::EqualRange(int index_no,
                                                              std::span<const TFieldValue> key) {
  return {SearchIndexedFieldBound(index_no, key, false),
          SearchIndexedFieldBound(index_no, key, true)};
}

bool TStoreTableIO::CheckPrimaryFieldExists(std::span<const TFieldValue> key) {
  const int primary = PrimaryIndex();
  // A table without a primary index never reports a match.
  return primary >= 0 && SearchIndexedField(primary, key).has_value();
}

std::vector<TFieldValue> TStoreTableIO::KeyOf(int index_no, std::span<const TFieldBuffer> fields,
                                              std::optional<std::int32_t> rec_index) {
  // For an append, every field in the buffers is taken as given.
  if (!rec_index) return TStoreFileIO::KeyOf(schema_, index_no, fields);
  // A modify passes only its changed fields; the others keep their stored values.
  std::vector<TFieldBuffer> merged(fields.begin(), fields.end());
  const auto at = FindRecord(0, *rec_index);
  if (!at) throw DatabaseError(ErrorKind::kNotFound, "Bookmark not found");
  for (const int no : schema_.Indexes[static_cast<std::size_t>(index_no)].FieldNos) {
    auto& buffer = merged[static_cast<std::size_t>(no)];
    // An unchanged field contributes its stored value, read from the file.
    if (!buffer.Changed) buffer.Data = ReadFieldData(orders_[0][*at], no);
  }
  return TStoreFileIO::KeyOf(schema_, index_no, merged);
}

// The message lists the key's text forms joined by commas, for example '7,abc' for a two-field
// key.
void TStoreTableIO::ThrowNotUnique(int index_no, std::span<const TFieldValue> key) {
  std::string values;
  const auto& index = schema_.Indexes[static_cast<std::size_t>(index_no)];
  for (std::size_t i = 0; i < key.size() && i < index.FieldNos.size(); ++i) {
    const auto& field = schema_.Fields[static_cast<std::size_t>(index.FieldNos[i])];
    if (i > 0) values += ",";
    values += FieldValueText(field.Type, key[i], codec_);
  }
  throw DatabaseError(ErrorKind::kConstraint,
                      FormatMessage("Invalid unique field value '%s'", values));
}

void TStoreTableIO::CheckUniqueFieldForAppend(std::span<const TFieldBuffer> fields) {
  CheckActive();
  if (fields.size() != schema_.Fields.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  for (std::size_t x = 0; x < schema_.Indexes.size(); ++x) {
    // Only primary and unique indexes are checked.
    if ((schema_.Indexes[x].Options & (tiPrimary | tiUnique)) == 0) continue;
    const int xi = static_cast<int>(x);
    const auto key = KeyOf(xi, fields, std::nullopt);
    // Found means some stored record already has this key.
    if (SearchInsertPos(xi, key).Found) ThrowNotUnique(xi, key);
  }
}

void TStoreTableIO::CheckUniqueFieldForModify(std::int32_t rec_index,
                                              std::span<const TFieldBuffer> fields) {
  CheckActive();
  if (fields.size() != schema_.Fields.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  for (std::size_t x = 0; x < schema_.Indexes.size(); ++x) {
    if ((schema_.Indexes[x].Options & (tiPrimary | tiUnique)) == 0) continue;
    const int xi = static_cast<int>(x);
    const auto key = KeyOf(xi, fields, rec_index);
    const auto [first, last] = EqualRange(xi, key);
    const auto& order = orders_[x + 1];
    // Any record with the key other than the one being modified is a clash, so keeping a key
    // unchanged passes.
    for (std::size_t i = first; i < last; ++i)
      if (order[i].RecIndex != rec_index) ThrowNotUnique(xi, key);
  }
}

// ---- Positions -------------------------------------------------------------------------------

std::optional<std::size_t> TStoreTableIO::FindRecord(std::size_t order_no,
                                                     std::int32_t rec_index) const {
  // A linear scan, so its cost grows with the number of records in the order.
  const auto& order = Order(order_no);
  const auto it = std::find_if(order.begin(), order.end(),
                               [&](const TRecordRef& r) { return r.RecIndex == rec_index; });
  if (it == order.end()) return std::nullopt;
  return static_cast<std::size_t>(it - order.begin());
}

// Maps a position from one order to another through the record's RecIndex; empty when the position
// is past the end or the record is not in the target order.
std::optional<std::size_t> TStoreTableIO::ConvertRecordIdx(std::size_t from_order,
                                                           std::size_t position,
                                                           std::size_t to_order) const {
  const auto& from = Order(from_order);
  if (position >= from.size()) return std::nullopt;
  if (from_order == to_order) return position;
  return FindRecord(to_order, from[position].RecIndex);
}

std::optional<std::size_t> TStoreTableIO::ConvertRecIdxForPhy(std::size_t from_order,
                                                              std::size_t position) const {
  // Target order 0, the physical order.
  return ConvertRecordIdx(from_order, position, 0);
}

std::optional<std::size_t> TStoreTableIO::ConvertRecIdxForCur(std::size_t physical_position,
                                                              std::size_t to_order) const {
  // Source order 0, the physical order.
  return ConvertRecordIdx(0, physical_position, to_order);
}

}  // namespace dlr::store
