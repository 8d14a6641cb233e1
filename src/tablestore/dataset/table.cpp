/*
 * Implements a dataset over one table and the fields it reads and writes through. TStoreTable
 * opens through the session's database and keeps a list of visible record references in the chosen
 * index order, cut down by the filter expression and OnFilterRecord, with a cursor position and
 * BOF/EOF flags into it. A field reads from the record under test while filtering, from the edit
 * buffer in edit or insert, and otherwise from the current record in the file. Post and Delete
 * write through the shared table I/O, then patch the list in place while its change count still
 * matches, else rebuild it.
 */
#include "tablestore/dataset/table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "tablestore/filter/filter_parser.h"
#include "tablestore/format/database_error.h"
#include "tablestore/format/names.h"
#include "tablestore/value/field_value.h"

namespace dlr::store {

namespace {

// An empty text counts as blank, so an empty filter parses to no expression.
bool IsBlank(std::string_view s) {
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

std::string ShortestText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  std::array<char, 32> buf{};
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  (void)ec;
  return std::string(buf.data(), end);
}

// A field's value read as another type through its text form.
TStoreValue ReadAs(TFieldType type, std::string_view text, base::GbkCodec& codec) {
  TStoreValue v;
  // The text is parsed as the target type with size 0 and then decoded, so the conversion follows
  // the rules of assigning that text to such a field.
  DecodeFieldValue(type, FieldValueFromText(type, 0, text, codec), codec, v);
  return v;
}

}  // namespace

// ---- TStoreField -----------------------------------------------------------------------------

const std::string& TStoreField::FieldName() const {
  // field_no_ indexes the shared table's FieldDefs, the same order in which Open builds fields_.
  return table_->table_->FieldDefs()[static_cast<std::size_t>(field_no_)].Name;
}

TFieldType TStoreField::DataType() const {
  return table_->table_->FieldDefs()[static_cast<std::size_t>(field_no_)].Type;
}

std::int32_t TStoreField::Size() const {
  return table_->table_->FieldDefs()[static_cast<std::size_t>(field_no_)].Size;
}

TFieldValue TStoreField::AsBytes() const {
  return table_->ReadCurrent(field_no_);
}

void TStoreField::SetAsBytes(TFieldValue value) {
  table_->SetFieldData(field_no_, std::move(value));
}

std::string TStoreField::AsString() const {
  // In edit or insert this shows the buffered value, since ReadCurrent returns it.
  return FieldValueText(DataType(), table_->ReadCurrent(field_no_), table_->codec_);
}

void TStoreField::SetAsString(std::string_view text) {
  table_->SetFieldData(field_no_, FieldValueFromText(DataType(), Size(), text, table_->codec_));
}

TStoreValue TStoreField::Value() const {
  TStoreValue v;
  DecodeFieldValue(DataType(), table_->ReadCurrent(field_no_), table_->codec_, v);
  return v;
}

std::int64_t TStoreField::AsInteger() const {
  const auto v = Value();
  switch (v.kind()) {
    case TValueKind::vkBoolean:
      return v.AsBoolean() ? 1 : 0;
    case TValueKind::vkInteger:
      return v.AsInteger();
    case TValueKind::vkFloat: {
      // The value is truncated toward zero before the range check against ±2^63: 3.9 gives 3 and
      // -3.9 gives -3, while 1e19 fails, and so does NaN because every comparison with it is
      // false.
      const double d = std::trunc(v.AsFloat());
      if (!(d >= -9.2233720368547758e18 && d < 9.2233720368547758e18))
        throw DatabaseError(ErrorKind::kUsage,
                            "'" + ShortestText(v.AsFloat()) + "' is not a valid Largeint value");
      return static_cast<std::int64_t>(d);
    }
    default:
      // Strings and any other kinds go through the Largeint text parser.
      return ReadAs(TFieldType::ftLargeint, v.AsString(), table_->codec_).AsInteger();
  }
}

void TStoreField::SetAsInteger(std::int64_t value) {
  // Boolean fields get true or false; every other type gets the decimal text, parsed by the
  // field's own type in SetAsString.
  if (DataType() == TFieldType::ftBoolean)
    SetAsBoolean(value != 0);
  else
    SetAsString(std::to_string(value));
}

double TStoreField::AsFloat() const {
  const auto v = Value();
  switch (v.kind()) {
    case TValueKind::vkBoolean:
      return v.AsBoolean() ? 1 : 0;
    case TValueKind::vkInteger:
      return static_cast<double>(v.AsInteger());
    case TValueKind::vkFloat:
      return v.AsFloat();
    default:
      return ReadAs(TFieldType::ftFloat, v.AsString(), table_->codec_).AsFloat();
  }
}

void TStoreField::SetAsFloat(double value) {
  // The shortest round-trip text keeps the exact double when the field parses it back as a float.
  SetAsString(ShortestText(value));
}

bool TStoreField::AsBoolean() const {
  const auto v = Value();
  switch (v.kind()) {
    case TValueKind::vkBoolean:
      return v.AsBoolean();
    case TValueKind::vkInteger:
      return v.AsInteger() != 0;
    case TValueKind::vkFloat:
      return v.AsFloat() != 0;
    default:
      return ReadAs(TFieldType::ftBoolean, v.AsString(), table_->codec_).AsBoolean();
  }
}

void TStoreField::SetAsBoolean(bool value) {
  SetAsString(value ? "true" : "false");
}

// ---- TStoreTable: properties and life cycle --------------------------------------------------

TStoreTable::TStoreTable(TStoreSession& session) : session_(session) {}

TStoreTable::~TStoreTable() {
  Close();
}

void TStoreTable::CheckActive() const {
  if (!Active())
    throw DatabaseError(ErrorKind::kUsage, "Cannot perform this operation on a closed dataset");
}

void TStoreTable::CheckInactive() const {
  if (Active())
    throw DatabaseError(ErrorKind::kUsage, "Cannot perform this operation on an open dataset");
}

void TStoreTable::SetDatabaseName(std::string_view name) {
  CheckInactive();
  database_name_ = std::string(name);
}

void TStoreTable::SetTableName(std::string_view name) {
  CheckInactive();
  table_name_ = std::string(name);
}

void TStoreTable::SetReadOnly(bool read_only) {
  CheckInactive();
  read_only_ = read_only;
}

void TStoreTable::Open() {
  if (Active()) return;
  if (database_name_.empty()) throw DatabaseError(ErrorKind::kUsage, "Database name missing");
  // The dataset registers before the database opens, so the failure path's Release balances it and
  // disconnects the database when nothing else holds it.
  auto& db = session_.OpenDatabase(database_name_);
  db.Acquire(*this);
  try {
    db.Open();
    table_ = &db.TableIO(table_name_);
    database_ = &db;
    fields_.clear();
    for (std::size_t i = 0; i < table_->FieldDefs().size(); ++i)
      fields_.emplace_back(*this, static_cast<int>(i));
    ResolveOrder();
    // The filter is parsed only when Filtered is set; a bad filter text makes Open fail and undo
    // everything above.
    expression_ = filtered_ ? ParseFilter(filter_) : TExprNodes();
    state_ = TDataSetState::dsBrowse;
    BuildVisible();
    First();
  } catch (...) {
    state_ = TDataSetState::dsInactive;
    fields_.clear();
    visible_.clear();
    table_ = nullptr;
    database_ = nullptr;
    db.Release(*this);
    throw;
  }
}

void TStoreTable::Close() {
  if (!Active()) return;
  // A pending edit or insert is discarded, not posted.
  Cancel();
  state_ = TDataSetState::dsInactive;
  fields_.clear();
  visible_.clear();
  expression_ = TExprNodes();
  filter_active_ = false;
  table_ = nullptr;
  auto* db = database_;
  database_ = nullptr;
  // Release comes last because it may close the whole database when this was its last dataset.
  db->Release(*this);
}

TStoreDatabase& TStoreTable::Database() {
  CheckActive();
  return *database_;
}

TStoreTableIO& TStoreTable::TableIO() {
  CheckActive();
  return *table_;
}

void TStoreTable::Refresh() {
  CheckActive();
  CheckBrowseMode();
  // The record that was current stays current when still visible; otherwise the old position is
  // clamped, e.g. position 7 in a list now of 5 records becomes 4.
  const auto current = CurrentRecord();
  table_->Refresh();
  BuildVisible();
  std::optional<std::size_t> at;
  if (current) {
    const auto it = std::find_if(visible_.begin(), visible_.end(), [&](const TRecordRef& r) {
      return r.RecIndex == current->RecIndex;
    });
    if (it != visible_.end()) at = static_cast<std::size_t>(it - visible_.begin());
  }
  Reposition(at ? at : std::optional<std::size_t>(std::min(position_, visible_.size())));
}

// ---- Order and filter ------------------------------------------------------------------------

void TStoreTable::ResolveOrder() {
  // An unknown or empty name falls back to the primary index. order_no_ is the index number plus
  // one, so 0 stands for no index, reached when PrimaryIndex returns -1.
  int index = table_->FindIndex(index_name_);
  if (index < 0) index = table_->PrimaryIndex();
  order_no_ = static_cast<std::size_t>(index + 1);
}

void TStoreTable::SetIndexName(std::string_view name) {
  // While inactive only the name is stored; Open resolves it.
  if (!Active()) {
    index_name_ = std::string(name);
    return;
  }
  CheckBrowseMode();
  index_name_ = std::string(name);
  ResolveOrder();
  BuildVisible();
  First();
}

TExprNodes TStoreTable::ParseFilter(std::string_view text) {
  if (IsBlank(text)) return TExprNodes();
  const TFilterParser parser(session_.FilterLocale());
  return parser.Parse(text, *this);
}

void TStoreTable::SetFilter(std::string_view text) {
  if (!Active()) {
    filter_ = std::string(text);
    return;
  }
  CheckBrowseMode();
  auto tree = ParseFilter(text);  // a bad text throws here and changes nothing
  std::string old_text = std::exchange(filter_, std::string(text));
  TExprNodes old_tree = std::exchange(expression_, std::move(tree));
  // If building the list throws, the old text and tree come back and the list is rebuilt from them
  // before rethrowing.
  try {
    BuildVisible();
  } catch (...) {
    filter_ = std::move(old_text);
    expression_ = std::move(old_tree);
    BuildVisible();
    First();
    throw;
  }
  First();
}

void TStoreTable::SetFiltered(bool filtered) {
  if (!Active()) {
    filtered_ = filtered;
    return;
  }
  CheckBrowseMode();
  if (filtered) {
    // A parse error of the stored text throws here, before filtered_ or the list changes.
    expression_ = ParseFilter(filter_);
    filtered_ = true;
    try {
      BuildVisible();
    } catch (...) {
      filtered_ = false;
      BuildVisible();
      First();
      throw;
    }
  } else {
    filtered_ = false;
    BuildVisible();
  }
  First();
}

void TStoreTable::SetFilterOptions(TStrCompOptions options) {
  filter_options_ = options;
  // While inactive or unfiltered the options are only stored, since no list depends on them.
  if (!Active() || !filtered_) return;
  CheckBrowseMode();
  BuildVisible();
  First();
}

void TStoreTable::BuildVisible() {
  // Values are read from the file: whatever another program wrote since shows.
  database_->FileIO().SyncWithFile();
  const auto& order = table_->Order(order_no_);
  // With Filtered set but neither an expression nor an OnFilterRecord handler, no filter is active
  // and every record shows.
  filter_active_ = filtered_ && (!expression_.empty() || OnFilterRecord);
  std::vector<TRecordRef> visible;
  if (!filter_active_) {
    visible = order;
  } else {
    const auto& collation = *session_.KeyCollation();
    // While filtering, the record being tested is the current one for OnFilterRecord.
    struct Restore {
      bool& filtering;
      ~Restore() { filtering = false; }
    } restore{filtering_};
    filtering_ = true;
    // The records are tested in the order they lie in the file, which reads the file from
    // start to end however the index orders them, and then kept in the order's order.
    std::vector<std::uint32_t> by_place(order.size());
    // by_place holds positions into order, sorted by data offset; with offsets [300, 100, 200] it
    // becomes [1, 2, 0]. The sort is skipped when the order is already in file order.
    for (std::uint32_t i = 0; i < by_place.size(); ++i) by_place[i] = i;
    const auto place = [&](std::uint32_t a, std::uint32_t b) {
      return order[a].DataOffset < order[b].DataOffset;
    };
    if (!std::is_sorted(by_place.begin(), by_place.end(), place))
      std::sort(by_place.begin(), by_place.end(), place);
    // keep is indexed by position in order, so the second loop restores index order: in the
    // example, if the records at 300 and 200 pass, visible is order[0], order[2].
    std::vector<bool> keep(order.size(), false);
    for (const auto i : by_place) {
      filter_record_ = order[i];
      // OnFilterRecord is called only for records that the expression accepts.
      if (!expression_.Calculate(*this, collation, filter_options_)) continue;
      if (OnFilterRecord && !OnFilterRecord(*this)) continue;
      keep[i] = true;
    }
    for (std::size_t i = 0; i < order.size(); ++i)
      if (keep[i]) visible.push_back(order[i]);
  }
  visible_ = std::move(visible);
  // The change count is recorded so that Post and Delete can tell whether the list is still in
  // step with the table's orders.
  visible_changes_ = table_->ChangeCount();
}

std::optional<TFilterField> TStoreTable::FindField(std::string_view name) const {
  // Used by the filter parser to resolve names, through the schema rather than fields_; an unknown
  // name gives nullopt.
  const int no = table_->Schema().FindField(name);
  if (no < 0) return std::nullopt;
  return TFilterField{no, table_->FieldDefs()[static_cast<std::size_t>(no)].Type};
}

void TStoreTable::ReadField(int index, TStoreValue& out) {
  // filter_value_ is reused for every field read during filtering.
  table_->ReadFieldData(filter_record_, index, filter_value_);
  DecodeFieldValue(table_->FieldDefs()[static_cast<std::size_t>(index)].Type, filter_value_, codec_,
                   out);
}

// ---- Navigation ------------------------------------------------------------------------------

void TStoreTable::Reposition(std::optional<std::size_t> at) {
  if (visible_.empty()) {
    position_ = 0;
    bof_ = eof_ = true;
    return;
  }
  // The position is clamped: 10 with 3 visible records gives 2; an empty list gives position 0
  // with both BOF and EOF set.
  position_ = std::min(at.value_or(0), visible_.size() - 1);
  bof_ = eof_ = false;
}

void TStoreTable::First() {
  CheckActive();
  CheckBrowseMode();
  Reposition(0);
  // BOF is set even on a non-empty list, just as Last sets EOF.
  bof_ = true;
}

void TStoreTable::Last() {
  CheckActive();
  CheckBrowseMode();
  Reposition(visible_.empty() ? 0 : visible_.size() - 1);
  eof_ = true;
}

void TStoreTable::Next() {
  CheckActive();
  CheckBrowseMode();
  if (visible_.empty()) return;
  // At the last record Next only sets EOF; at the first, Prior only sets BOF.
  if (position_ + 1 < visible_.size()) {
    ++position_;
    bof_ = eof_ = false;
  } else {
    eof_ = true;
  }
}

void TStoreTable::Prior() {
  CheckActive();
  CheckBrowseMode();
  if (visible_.empty()) return;
  if (position_ > 0) {
    --position_;
    bof_ = eof_ = false;
  } else {
    bof_ = true;
  }
}

void TStoreTable::MoveBy(int distance) {
  // The steps stop once a flag is set, so right after First a negative distance moves nowhere.
  for (; distance > 0 && !eof_; --distance) Next();
  for (; distance < 0 && !bof_; ++distance) Prior();
}

int TStoreTable::RecordCount() const {
  CheckActive();
  return static_cast<int>(visible_.size());
}

int TStoreTable::RecNo() const {
  CheckActive();
  // Record numbers are 1-based, and 0 on an empty list.
  return visible_.empty() ? 0 : static_cast<int>(position_) + 1;
}

void TStoreTable::SetRecNo(int rec_no) {
  CheckActive();
  CheckBrowseMode();
  // Numbers of 1 or below go to the first record; numbers past the end go to the last through
  // Reposition.
  Reposition(rec_no <= 1 ? 0 : static_cast<std::size_t>(rec_no - 1));
}

std::optional<TRecordRef> TStoreTable::CurrentRecord() const {
  if (!Active() || visible_.empty()) return std::nullopt;
  return visible_[position_];
}

void TStoreTable::GotoBookmark(const TRecordRef& bookmark) {
  CheckActive();
  CheckBrowseMode();
  const auto it = std::find(visible_.begin(), visible_.end(), bookmark);
  if (it == visible_.end()) throw DatabaseError(ErrorKind::kNotFound, "Bookmark not found");
  Reposition(static_cast<std::size_t>(it - visible_.begin()));
}

// ---- Changes ---------------------------------------------------------------------------------

void TStoreTable::CheckBrowseMode() {
  // Posts a pending edit or insert, so navigation and order or filter changes keep it; an error
  // from Post stops the operation.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) Post();
}

void TStoreTable::CheckWritable() const {
  // Either the dataset's own ReadOnly or the database's, including a file opened only for reading,
  // refuses changes.
  if (read_only_ || database_->ReadOnly())
    throw DatabaseError(ErrorKind::kAccessDenied, "Cannot modify a read-only database");
}

void TStoreTable::Append() {
  CheckActive();
  CheckBrowseMode();
  CheckWritable();
  buffer_.clear();
  for (const auto& f : table_->FieldDefs())
    buffer_.push_back({TFieldValue(IsBlobType(f.Type) ? 0 : f.Width, 0), true});
  state_ = TDataSetState::dsInsert;
}

void TStoreTable::Edit() {
  CheckActive();
  // Calling Edit in edit or insert mode leaves the buffer as it is.
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) return;
  CheckWritable();
  if (visible_.empty()) throw DatabaseError(ErrorKind::kNotFound, "No records");
  // Syncing first makes the buffer start from what the file holds now.
  database_->FileIO().SyncWithFile();
  auto values = table_->ReadRecordData(visible_[position_]);
  buffer_.clear();
  for (auto& v : values) buffer_.push_back({std::move(v), false});
  state_ = TDataSetState::dsEdit;
}

std::size_t TStoreTable::VisibleKeyPosition(const TRecordRef& record) {
  // Binary search for the first slot whose record sorts after the key, i.e. after equal keys: keys
  // [1, 3, 3, 5] and key 3 give 3. With no index the record goes at the end.
  if (order_no_ == 0) return visible_.size();
  const int index = static_cast<int>(order_no_) - 1;
  std::vector<TFieldValue> key;
  for (const int no : table_->IndexDefs()[static_cast<std::size_t>(index)].FieldNos)
    key.push_back(table_->ReadFieldData(record, no));
  std::size_t low = 0;
  std::size_t high = visible_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    if (table_->CompareKey(index, key, visible_[mid]) < 0)
      high = mid;
    else
      low = mid + 1;
  }
  return low;
}

void TStoreTable::Post() {
  CheckActive();
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert) return;
  // Whether the list follows the table's orders step by step; if another dataset or a re-read
  // changed them meanwhile, it is built again instead.
  const bool in_step = table_->ChangeCount() == visible_changes_;
  const auto find = [&](std::int32_t rec_index) -> std::optional<std::size_t> {
    const auto it = std::find_if(visible_.begin(), visible_.end(),
                                 [&](const TRecordRef& r) { return r.RecIndex == rec_index; });
    if (it == visible_.end()) return std::nullopt;
    return static_cast<std::size_t>(it - visible_.begin());
  };
  if (state_ == TDataSetState::dsInsert) {
    const auto change = table_->AppendRecordData(buffer_);
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
    std::size_t at = 0;
    // When out of step or reloaded, the list is rebuilt; a new record the filter rejects is still
    // inserted at its key position, so it stays current.
    if (!in_step || change.Reloaded) {
      BuildVisible();
      if (const auto found = find(change.Record.RecIndex)) {
        at = *found;
      } else {
        at = VisibleKeyPosition(change.Record);
        visible_.insert(visible_.begin() + static_cast<std::ptrdiff_t>(at), change.Record);
      }
    } else {
      at =
          filter_active_ ? VisibleKeyPosition(change.Record) : change.Orders[order_no_].NewPosition;
      at = std::min(at, visible_.size());
      visible_.insert(visible_.begin() + static_cast<std::ptrdiff_t>(at), change.Record);
    }
    Reposition(at);
  } else {
    const auto record = visible_[position_];
    const auto change = table_->ModifyRecordData(record.RecIndex, buffer_);
    state_ = TDataSetState::dsBrowse;
    buffer_.clear();
    const auto& move = change.Orders[order_no_];
    if (!in_step || change.Reloaded) {
      BuildVisible();
      // A record no longer in the rebuilt list leaves the position as it was, clamped by
      // Reposition.
      Reposition(find(record.RecIndex).value_or(position_));
    } else if (move.OldPosition != move.NewPosition) {
      // Filtered, the record's slot is the current position; unfiltered, it is the old position in
      // the order. An edit that keeps the position leaves the list as it is.
      const std::size_t old = filter_active_ ? position_ : move.OldPosition.value_or(position_);
      visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(old));
      const std::size_t at =
          filter_active_ ? VisibleKeyPosition(record) : std::min(move.NewPosition, visible_.size());
      visible_.insert(visible_.begin() + static_cast<std::ptrdiff_t>(at), record);
      Reposition(at);
    }
  }
  visible_changes_ = table_->ChangeCount();
  // The change count is taken before AfterChange, which may flush the file.
  database_->AfterChange();
}

void TStoreTable::Cancel() {
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert) {
    buffer_.clear();
    state_ = TDataSetState::dsBrowse;
  }
}

void TStoreTable::Delete() {
  CheckActive();
  // Deleting while inserting only drops the new record; in edit mode the pending changes are
  // discarded before the current record is deleted.
  if (state_ == TDataSetState::dsInsert) {
    Cancel();
    return;
  }
  Cancel();
  CheckWritable();
  if (visible_.empty()) throw DatabaseError(ErrorKind::kNotFound, "No records");
  const bool in_step = table_->ChangeCount() == visible_changes_;
  const auto version = table_->Version();
  const auto record = visible_[position_];
  table_->DeleteRecordData(record.RecIndex);
  const std::size_t at = position_;
  // A changed table version, as after a reload, forces a rebuild instead of erasing the one slot.
  if (!in_step || table_->Version() != version) {
    BuildVisible();
  } else {
    visible_.erase(visible_.begin() + static_cast<std::ptrdiff_t>(position_));
  }
  // The record that followed is current now, or the one before when the last went.
  Reposition(visible_.empty() ? 0 : std::min(at, visible_.size() - 1));
  visible_changes_ = table_->ChangeCount();
  database_->AfterChange();
}

// ---- Fields ----------------------------------------------------------------------------------

TStoreField& TStoreTable::Fields(std::size_t i) {
  CheckActive();
  // An index past the last field raises "General error".
  if (i >= fields_.size()) throw DatabaseError(ErrorKind::kUsage, "General error");
  return fields_[i];
}

TStoreField* TStoreTable::FindField(std::string_view name) {
  CheckActive();
  for (auto& f : fields_)
    if (SameName(f.FieldName(), name)) return &f;
  return nullptr;
}

TStoreField& TStoreTable::FieldByName(std::string_view name) {
  if (auto* f = FindField(name)) return *f;
  throw DatabaseError(ErrorKind::kNotFound, FormatMessage("Field '%s' not found", name));
}

TFieldValue TStoreTable::ReadCurrent(int field_no) {
  CheckActive();
  // While filtering, reads go to the record under test, ahead of any edit buffer.
  if (filtering_) return table_->ReadFieldData(filter_record_, field_no);
  if (state_ == TDataSetState::dsEdit || state_ == TDataSetState::dsInsert)
    return buffer_[static_cast<std::size_t>(field_no)].Data;
  if (visible_.empty()) return {};
  // Each read of the current record first syncs with the file, so changes by other openers show.
  database_->FileIO().SyncWithFile();
  return table_->ReadFieldData(visible_[position_], field_no);
}

void TStoreTable::SetFieldData(int field_no, TFieldValue value) {
  CheckActive();
  if (state_ != TDataSetState::dsEdit && state_ != TDataSetState::dsInsert)
    throw DatabaseError(ErrorKind::kUsage, "Dataset not in edit or insert mode");
  // The value replaces the buffered one with its flag set.
  buffer_[static_cast<std::size_t>(field_no)] = {std::move(value), true};
}

}  // namespace dlr::store
