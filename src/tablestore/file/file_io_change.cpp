/*
 * Creates tables and indexes, and appends, modifies and deletes records, each as one change of the
 * file. Every public method first checks that the database is writable. It then takes the
 * ChangeLock, re-reads the table tab and the table schema under it, and works only from what it
 * read there. Writes follow a fixed order: data nobody refers to yet, then links that readers
 * cannot reach, then the single commit write, then index links. An interruption at any point
 * therefore leaves either the old state or a record merely missing from a chain.
 */
#include "tablestore/file/file_io.h"

#include <algorithm>
#include <set>

#include "tablestore/file/file_io_internal.h"
#include "tablestore/format/database_error.h"
#include "tablestore/format/names.h"

namespace dlr::store {

using file_io::ChangeLock;
using file_io::NormalizeFixed;
using file_io::WalkChain;

// ---- Creating tables and indexes -------------------------------------------------------------

bool TStoreFileIO::CreateTable(std::string_view name, std::span<const TNewField> fields) {
  CheckWritable();
  const auto table_name = codec_.FromUtf8(name);
  if (!IsValidStoredName(table_name))
    throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid table name '%s'", name));
  if (fields.size() > static_cast<std::size_t>(kMaxFields))
    throw DatabaseError(ErrorKind::kConstraint, "Too many fields");
  if (fields.empty()) throw DatabaseError(ErrorKind::kUsage, "Field name expected");
  // Names are compared after the round trip through GBK, so two UTF-8 names that end up equal once
  // converted count as duplicates.
  std::vector<std::string> stored_names;  // as they will read back, for the duplicate check
  for (const auto& f : fields) {
    if (!IsCreatableType(f.Type))
      throw DatabaseError(ErrorKind::kUsage,
                          FormatMessage("Field '%s' is of an unsupported type", f.Name));
    const auto gbk = codec_.FromUtf8(f.Name);
    if (!IsValidStoredName(gbk))
      throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid field name '%s'", f.Name));
    // A type with a declared size needs 1 to kMaxStringSize bytes; for example, a string field of
    // size 0 is refused. A blob type must give 0. Any other type's Size is not checked here and is
    // stored as 0.
    if (HasDeclaredSize(f.Type) ? (f.Size < 1 || f.Size > kMaxStringSize)
                                : (IsBlobType(f.Type) && f.Size != 0))
      throw DatabaseError(ErrorKind::kUsage, "Invalid field size");
    stored_names.push_back(codec_.ToUtf8(gbk));
  }
  // Pairwise check of every field against those before it; quadratic, but the field count was
  // already limited to kMaxFields.
  for (std::size_t i = 0; i < fields.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (SameName(stored_names[i], stored_names[j]))
        throw DatabaseError(ErrorKind::kConstraint,
                            FormatMessage("Duplicate field name '%s'", fields[i].Name));
  // At most one auto-increment field is allowed; its position is kept to build the primary index
  // written with the header.
  int autoinc = -1;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].Type != TFieldType::ftAutoInc) continue;
    if (autoinc >= 0) throw DatabaseError(ErrorKind::kConstraint, "Duplicate AutoInc field");
    autoinc = static_cast<int>(i);
  }

  // Everything above needs no file access. From here the table tab is read again under the lock,
  // so tables added by another opener count toward the limit and the duplicate check.
  ChangeLock lock(*this);
  table_tab_ = ReadTableTab();
  if (table_tab_.TableCount >= kMaxTables)
    throw DatabaseError(ErrorKind::kConstraint, "Too many tables");
  const auto stored_table_name = codec_.ToUtf8(table_name);
  for (int i = 0; i < table_tab_.TableCount; ++i)
    if (SameName(TableName(i), stored_table_name))
      throw DatabaseError(ErrorKind::kConstraint, FormatMessage("Duplicate table name '%s'", name));

  TTableHeader header;
  header.TableName = MakeFixedText<kNameSize>(table_name);
  header.FieldCount = static_cast<std::int32_t>(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    auto& item = header.FieldTab[i];
    item.Name = MakeFixedText<kNameSize>(codec_.FromUtf8(fields[i].Name));
    item.Type = static_cast<std::uint8_t>(fields[i].Type);
    item.Size = HasDeclaredSize(fields[i].Type) ? fields[i].Size : 0;
    item.Mode = static_cast<std::uint8_t>(fields[i].Mode);
  }
  // The new header goes at the current end of the database. CheckedEnd runs before any write, so a
  // refusal there leaves the file unchanged.
  const std::int64_t header_pos = DatabaseSize();
  CheckedEnd(header_pos + static_cast<std::int64_t>(kTableHeaderSize));
  if (autoinc >= 0) {
    // The auto-increment field's primary index, as creating it right after the table would
    // leave it: its first-block position is the end of the file behind the new header.
    auto& index = header.IndexHeader[0];
    index.Name = header.FieldTab[static_cast<std::size_t>(autoinc)].Name;
    index.Options = tiPrimary;
    index.FieldNos.fill(-1);
    index.FieldNos[0] = autoinc;
    // For example, with header_pos 4096 the index's first block is recorded at 4096 +
    // kTableHeaderSize. The first append to the still empty table overwrites this with the block
    // it writes.
    index.FirstBlockOffset =
        static_cast<std::int32_t>(header_pos + static_cast<std::int64_t>(kTableHeaderSize));
    header.IndexCount = 1;
  }
  // The new slot is the current count. With TableCount 3, the offset goes to kTableTabPos + 8 + 12
  // and the count becomes 4.
  const int slot = table_tab_.TableCount;
  try {
    // The header first, then its slot, then the count that makes the table exist.
    WriteAt(header_pos, EncodeTableHeader(header));
    WriteInt32At(kTableTabPos + 8 + 4 * slot, static_cast<std::int32_t>(header_pos));
    // Only this write makes the table exist. An interruption before it leaves a header and a slot
    // that no count reaches.
    WriteInt32At(kTableTabPos, slot + 1);
  } catch (const WriteFailure&) {
    return false;
  }
  // Keeps the in-memory table tab equal to the file without reading it again.
  table_tab_.TableHeaderOffset[static_cast<std::size_t>(slot)] =
      static_cast<std::int32_t>(header_pos);
  table_tab_.TableCount = slot + 1;
  return true;
}

bool TStoreFileIO::CreateIndex(std::string_view table_name, std::string_view index_name,
                               std::uint8_t options, std::span<const std::string> field_names) {
  CheckWritable();
  const auto stored_index_name = codec_.FromUtf8(index_name);
  if (!IsValidStoredName(stored_index_name))
    throw DatabaseError(ErrorKind::kUsage, FormatMessage("Invalid index name '%s'", index_name));
  // Only the four known option bits are kept; any other bit given is dropped.
  options &= tiPrimary | tiUnique | tiDescending | tiCaseInsensitive;

  ChangeLock lock(*this);
  // Re-read under the lock, as in every change, before the table is looked up.
  table_tab_ = ReadTableTab();
  const int t = FindTable(table_name);
  if (t < 0)
    throw DatabaseError(ErrorKind::kNotFound, FormatMessage("Table '%s' not found", table_name));
  const auto table = ReadTableSchema(t);
  if (table.Header.IndexCount >= kMaxIndexes)
    throw DatabaseError(ErrorKind::kConstraint, "Too many indexes");
  const auto index_name_back = codec_.ToUtf8(stored_index_name);
  for (const auto& index : table.Indexes) {
    if (SameName(index.Name, index_name_back))
      throw DatabaseError(ErrorKind::kConstraint,
                          FormatMessage("Duplicate index name '%s'", index_name));
  }
  if ((options & tiPrimary) != 0)
    for (const auto& index : table.Indexes)
      if ((index.Options & tiPrimary) != 0)
        throw DatabaseError(ErrorKind::kConstraint, "Duplicate primary index");
  // RecordTotal counts deleted records too, so a table whose records are all deleted is also
  // refused. An index never needs existing records linked in.
  if (table.Header.RecordTotal > 0) throw DatabaseError(ErrorKind::kUsage, "Fail to create index");
  if (field_names.empty()) throw DatabaseError(ErrorKind::kUsage, "Field name expected");
  // Eight field numbers fit in an index item; a longer list would silently lose fields.
  if (field_names.size() > static_cast<std::size_t>(kMaxIndexFields))
    throw DatabaseError(ErrorKind::kConstraint, "Too many fields");
  TIndexItem item;
  item.Name = MakeFixedText<kNameSize>(stored_index_name);
  item.Options = options;
  item.FieldNos.fill(-1);
  // Every name must be non-empty, distinct from the earlier names, and resolve through FindField.
  // Unused slots of FieldNos stay -1.
  for (std::size_t i = 0; i < field_names.size(); ++i) {
    if (field_names[i].empty()) throw DatabaseError(ErrorKind::kUsage, "Field name expected");
    for (std::size_t j = 0; j < i; ++j)
      if (SameName(field_names[i], field_names[j]))
        throw DatabaseError(ErrorKind::kConstraint,
                            FormatMessage("Duplicate field name '%s'", field_names[i]));
    const int no = table.FindField(field_names[i]);
    if (no < 0)
      throw DatabaseError(ErrorKind::kNotFound,
                          FormatMessage("Field '%s' not found", field_names[i]));
    item.FieldNos[i] = no;
  }
  // The table is empty, so no block is written now. The first append, seeing k == 0, writes its
  // new block's position over this one.
  item.FirstBlockOffset = static_cast<std::int32_t>(CheckedEnd(DatabaseSize()));
  const int n = table.Header.IndexCount;
  // The index item first, then the count that makes the index visible.
  try {
    WriteAt(IndexItemPos(table, n), EncodeIndexItem(item));
    WriteInt32At(table.HeaderPos + static_cast<std::int64_t>(kHeaderIndexCountPos), n + 1);
  } catch (const WriteFailure&) {
    return false;
  }
  return true;
}

// ---- Changing records ------------------------------------------------------------------------

TAppendResult TStoreFileIO::AppendRecordData(int table_index, std::span<const TFieldBuffer> fields,
                                             TIndexOrders orders) {
  CheckWritable();
  ChangeLock lock(*this);
  table_tab_ = ReadTableTab();
  const auto table = ReadTableSchema(table_index);
  // One buffer per field of the table, in field order.
  if (fields.size() != table.Fields.size()) throw DatabaseError(ErrorKind::kUsage, "General error");
  // Every field is checked for access, since every field's bytes are written.
  for (const auto& field : table.Fields) CheckFieldAccess(field);
  const std::int32_t k = table.Header.RecordTotal;
  // RecordTotal becomes k + 1 in the commit; at the int32 maximum that would overflow.
  if (k == std::numeric_limits<std::int32_t>::max())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  CheckOrders(table, orders);
  // Given the orders, the chains are not read whole: only their block links.
  const auto records = orders.empty() ? ReadAllRecordTabItems(table.Header) : TRecordTab{};
  const auto rec_blocks = orders.empty()
                              ? records.BlockOffsets
                              : ChainBlocks(table.Header.RecTabOffset, k, kRecordTabBlockSize,
                                            "record-table block", nullptr);
  // Each block holds kItemsPerBlock items, so a new block is needed for the first item of each
  // block: k == 0, k == kItemsPerBlock, and so on.
  const bool new_blocks = k % kItemsPerBlock == 0;

  // Plain values of the fixed fields, with the auto-increment rule applied.
  std::vector<TFieldValue> plain(fields.size());
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!IsBlobType(table.Fields[i].Type))
      plain[i] = NormalizeFixed(table.Fields[i], fields[i].Data);
  // With counter 7: a field value 0 becomes 8 and the counter 8; a value 12 is kept and the
  // counter becomes 12; a value 5 is kept and the counter stays 7.
  std::int32_t counter = table.Header.AutoIncCounter;
  TAppendResult result;
  if (table.AutoIncField >= 0) {
    auto& value = plain[static_cast<std::size_t>(table.AutoIncField)];
    std::int32_t v = GetInt32(value, 0);
    if (v == 0) {
      if (counter == std::numeric_limits<std::int32_t>::max())
        throw DatabaseError(ErrorKind::kUsage, "General error");
      v = ++counter;
      PutInt32(value, 0, v);
    } else if (v > counter) {
      counter = v;
    }
    result.AutoIncValue = v;
  }

  // Where the record goes in each index: after the live record the key search names.
  struct Link {
    std::vector<std::int32_t> blocks;
    std::int32_t pred = -1;  // live record it follows, -1 for the head
    std::int32_t next = -1;  // its own Next
    std::int32_t new_block = 0;
  };
  std::vector<Link> links(table.Indexes.size());
  // The key search sees the normalized fixed values, including a generated auto-increment value,
  // so the key matches the bytes that will be stored.
  std::vector<TFieldBuffer> key_fields(fields.begin(), fields.end());
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!IsBlobType(table.Fields[i].Type)) key_fields[i].Data = plain[i];
  for (std::size_t x = 0; x < table.Indexes.size(); ++x) {
    auto& link = links[x];
    const int xi = static_cast<int>(x);
    link.blocks = IndexBlocks(table, xi);
    std::vector<TRecordRef> read_order;
    if (orders.empty()) read_order = ReadIndexOrder(table, records, xi);
    const std::span<const TRecordRef> order = orders.empty() ? read_order : orders[x];
    // The insert position lies behind the last equal key, so the new record follows its equals in
    // append order.
    const auto at = SearchInsertPos(table, xi, order, KeyOf(table, xi, key_fields)).InsertPos;
    result.IndexPositions.push_back(at);
    // The record will follow the live record just before its position. Its own Next becomes that
    // record's current Next, read from the chain on disk.
    if (at > 0) {
      CheckRef(table, order[at - 1]);
      link.pred = order[at - 1].RecIndex;
      link.next = ReadIndexTabItem(link.blocks, link.pred).Next;
    } else {
      // The first record of an empty index ends its chain; otherwise the old head follows.
      const auto head = IndexHead(table, xi);
      // A head outside 0..k-1 is taken as an empty chain. When k is 0, the new record always ends
      // its chain.
      link.next = (k > 0 && head >= 0 && head < k) ? head : -1;
    }
  }

  // The tail: [record-table block] record, blobs, [index-table blocks], in that order.
  const std::int64_t end = DatabaseSize();
  // A database shorter than its fixed blocks cannot hold a tail behind them.
  if (end < kFirstFreePos) Corrupt("shorter than its fixed blocks");
  std::int64_t pos = end;
  // rec_block stays 0 when the item fits into the last existing block; it is only used when
  // new_blocks is true.
  const std::int64_t rec_block = new_blocks ? pos : 0;
  if (new_blocks) pos += static_cast<std::int64_t>(kRecordTabBlockSize);
  const std::int64_t data_offset = pos;
  pos += table.RecordSize;
  std::vector<std::uint8_t> record(table.RecordSize, 0);
  struct Blob {
    std::size_t field;
    TBlobRef ref;
    std::vector<std::uint8_t> stored;
  };
  std::vector<Blob> blobs;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& field = table.Fields[i];
    if (IsBlobType(field.Type)) {
      // Each blob is encoded as configured and placed at the running end. Its reservation may
      // exceed its length, which leaves room for a later modify to rewrite it in place.
      Blob blob{i, {}, EncodeBlob(field, fields[i].Data)};
      blob.ref.Offset = static_cast<std::int32_t>(CheckedEnd(pos));
      blob.ref.Length =
          static_cast<std::int32_t>(CheckedEnd(static_cast<std::int64_t>(blob.stored.size())));
      blob.ref.Reserved = static_cast<std::int32_t>(BlobReservation(blob.ref.Length));
      pos += blob.ref.Reserved;
      const auto ref_bytes = EncodeBlobRef(blob.ref);
      std::copy(ref_bytes.begin(), ref_bytes.end(), record.begin() + field.Offset);
      blobs.push_back(std::move(blob));
    } else {
      auto bytes = plain[i];
      EncryptFixed(field, bytes);
      std::copy(bytes.begin(), bytes.end(), record.begin() + field.Offset);
    }
  }
  for (auto& link : links) {
    if (!new_blocks) continue;
    link.new_block = static_cast<std::int32_t>(CheckedEnd(pos));
    pos += static_cast<std::int64_t>(kIndexTabBlockSize);
  }
  CheckedEnd(pos);

  // One zero-filled buffer spans the whole tail, so reservation gaps and the link words of new
  // blocks stay zero. put maps file positions to buffer positions.
  std::vector<std::uint8_t> tail(static_cast<std::size_t>(pos - end), 0);
  const auto put = [&](std::int64_t at, std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), tail.begin() + (at - end));
  };
  const TRecordTabItem rec_item{static_cast<std::int32_t>(data_offset), 0};
  // The first 4 bytes of a block are its link to the next block, so the block's first item lies at
  // +4.
  if (new_blocks) put(rec_block + 4, EncodeRecordTabItem(rec_item));
  put(data_offset, record);
  for (const auto& blob : blobs) put(blob.ref.Offset, blob.stored);
  for (const auto& link : links)
    if (new_blocks) put(link.new_block + 4, EncodeIndexTabItem({k, link.next}));

  // 1. New data at the end of the file, which nothing refers to yet.
  WriteAt(end, tail);
  // Each blob is checked after it was written but before anything refers to it, so whatever
  // VerifyBlob rejects is still unreachable.
  for (const auto& blob : blobs)
    VerifyBlob(table.Fields[blob.field], blob.ref, fields[blob.field].Data, blob.stored);
  // 2. Chain links to the new blocks and the new items in existing blocks: still unreachable,
  //    as every reader stops at RecordTotal.
  std::int32_t rec_tab_offset = table.Header.RecTabOffset;
  if (new_blocks) {
    // For the table's first record the record-table offset is not written here but carried into
    // the commit.
    if (k == 0)
      rec_tab_offset = static_cast<std::int32_t>(rec_block);
    else
      WriteInt32At(rec_blocks.back(), static_cast<std::int32_t>(rec_block));
  } else {
    // An existing block gets the item in its free slot; the slot lies beyond RecordTotal, so no
    // reader looks at it yet.
    WriteAt(RecordTabItemPos(rec_blocks, k), EncodeRecordTabItem(rec_item));
  }
  for (std::size_t x = 0; x < links.size(); ++x) {
    const auto& link = links[x];
    if (!new_blocks) {
      WriteAt(IndexTabItemPos(link.blocks, k), EncodeIndexTabItem({k, link.next}));
    } else if (k == 0) {
      // For the index's first record, its first-block position replaces the one set when the index
      // was created.
      WriteInt32At(IndexItemPos(table, static_cast<int>(x)) +
                       static_cast<std::int64_t>(kIndexItemFirstBlockPos),
                   link.new_block);
    } else {
      WriteInt32At(link.blocks.back(), link.new_block);
    }
  }
  // 3. The commit: the record exists once RecordTotal counts it.
  std::array<std::uint8_t, 12> commit{};
  PutInt32(commit, 0, rec_tab_offset);
  PutInt32(commit, 4, k + 1);
  PutInt32(commit, 8, counter);
  WriteAt(table.HeaderPos + static_cast<std::int64_t>(kHeaderRecTabOffsetPos), commit);
  // 4. The links into key order. Until they are written the record is merely missing from the
  //    chains, which the next Open repairs.
  for (std::size_t x = 0; x < links.size(); ++x) {
    const auto& link = links[x];
    // The predecessor's Next now points at the record, or else the head does. The head write is
    // skipped only when the table was empty and the head already reads 0, the new record's number.
    if (link.pred >= 0) {
      WriteInt32At(IndexTabItemPos(link.blocks, link.pred) + 4, k);
    } else if (k > 0 || IndexHead(table, static_cast<int>(x)) != 0) {
      WriteInt32At(
          IndexItemPos(table, static_cast<int>(x)) + static_cast<std::int64_t>(kIndexItemHeadPos),
          k);
    }
  }
  result.RecIndex = k;
  result.DataOffset = static_cast<std::int32_t>(data_offset);
  return result;
}

TModifyResult TStoreFileIO::ModifyRecordData(int table_index, std::int32_t rec_index,
                                             std::span<const TFieldBuffer> fields,
                                             TIndexOrders orders) {
  CheckWritable();
  ChangeLock lock(*this);
  table_tab_ = ReadTableTab();
  auto table = ReadTableSchema(table_index);
  if (fields.size() != table.Fields.size()) throw DatabaseError(ErrorKind::kUsage, "General error");
  // Changed fields are written and need access; the next loop adds every index field, since keys
  // are read from the record.
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].Changed) CheckFieldAccess(table.Fields[i]);
  for (std::size_t x = 0; x < table.Indexes.size(); ++x)
    for (const int no : table.Indexes[x].FieldNos)
      CheckFieldAccess(table.Fields[static_cast<std::size_t>(no)]);
  CheckOrders(table, orders);
  // Deleted records keep their numbers, so the range check alone does not make a record live; the
  // flag is checked below.
  if (rec_index < 0 || rec_index >= table.Header.RecordTotal)
    throw DatabaseError(ErrorKind::kNotFound, "Bookmark not found");
  const auto records = orders.empty() ? ReadAllRecordTabItems(table.Header) : TRecordTab{};
  const auto rec_blocks = orders.empty()
                              ? records.BlockOffsets
                              : ChainBlocks(table.Header.RecTabOffset, table.Header.RecordTotal,
                                            kRecordTabBlockSize, "record-table block", nullptr);
  const auto item = DecodeRecordTabItem(
      ReadBytes(RecordTabItemPos(rec_blocks, rec_index), kRecordTabItemSize, "record-table item"));
  if (item.DeleteFlag != 0) throw DatabaseError(ErrorKind::kNotFound, "Bookmark not found");
  const std::int32_t data_offset = item.DataOffset;
  // The raw stored bytes. The copy receives every change, and step 3 writes it only when it
  // differs.
  const auto old_record = ReadBytes(data_offset, table.RecordSize, "record");
  auto record = old_record;

  // The new key of every index and where it puts the record.
  struct Move {
    TIndexTab tab;                  // read when the record moves
    std::vector<TRecordRef> order;  // without the record
    bool linked = false;            // found in the chain on disk
    std::int32_t pred = -1;         // in the chain on disk, before the change
    TModifyResult::Move result;
  };
  std::vector<Move> moves(table.Indexes.size());
  for (std::size_t x = 0; x < table.Indexes.size(); ++x) {
    auto& m = moves[x];
    const int xi = static_cast<int>(x);
    m.order = orders.empty() ? ReadIndexOrder(table, records, xi) : orders[x];
    const auto self = std::find_if(m.order.begin(), m.order.end(),
                                   [&](const TRecordRef& r) { return r.RecIndex == rec_index; });
    const bool in_order = self != m.order.end();
    // A record absent from the order gets the order's size as its old position; for example, 5 in
    // an order of 5. It is then always treated as moved.
    m.result.OldPosition = static_cast<std::size_t>(self - m.order.begin());
    if (in_order) m.order.erase(self);
    std::vector<TFieldValue> key;
    for (const int no : table.Indexes[x].FieldNos) {
      const auto& field = table.Fields[static_cast<std::size_t>(no)];
      const auto& buffer = fields[static_cast<std::size_t>(no)];
      // An unchanged key field is read from the stored record, a changed one taken from the
      // buffer, normalized like a stored value.
      if (!buffer.Changed)
        key.push_back(ReadRecordField(table, data_offset, no));
      else
        key.push_back(IsBlobType(field.Type) ? buffer.Data : NormalizeFixed(field, buffer.Data));
    }
    // A record whose key did not change keeps its place among its equals.
    if (in_order && CompareKeyWithRecord(table, xi, key, data_offset) == 0)
      m.result.NewPosition = m.result.OldPosition;
    else
      m.result.NewPosition = SearchInsertPos(table, xi, m.order, key).InsertPos;
    m.result.Moved = !in_order || m.result.NewPosition != m.result.OldPosition;
    // Without the caller's orders the chain is read anyway; with them, only where the record
    // moves, to unlink it through the chain as it is on disk.
    if (!m.result.Moved && !orders.empty()) continue;
    // WalkChain yields the record numbers in chain order from the head. The record's chain
    // predecessor is needed to unlink it.
    m.tab = ReadAllIndexTabItems(table.Header, xi);
    const auto chain = WalkChain(IndexHead(table, xi), m.tab);
    if (const auto it = std::find(chain.begin(), chain.end(), rec_index); it != chain.end()) {
      m.linked = true;
      m.pred = it == chain.begin() ? -1 : *(it - 1);
    }
    // A record not found in the chain is inserted in step 4, even if its position did not change.
    if (!m.linked) m.result.Moved = true;
  }

  // 1. Changed blobs, each before the record that will point at it.
  std::int64_t end = DatabaseSize();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& field = table.Fields[i];
    if (!fields[i].Changed) continue;
    // Fixed fields are normalized, enciphered as configured and patched into the copy of the
    // record; they reach the file in step 3.
    if (!IsBlobType(field.Type)) {
      auto bytes = NormalizeFixed(field, fields[i].Data);
      EncryptFixed(field, bytes);
      std::copy(bytes.begin(), bytes.end(), record.begin() + field.Offset);
      continue;
    }
    const auto old_ref = DecodeBlobRef(std::span(old_record).subspan(field.Offset, kBlobRefSize));
    // The old reference is reused only when it lies wholly in the data area of the file as it is
    // now.
    const bool old_sound = old_ref.Offset >= kFirstFreePos && old_ref.Reserved >= 0 &&
                           std::int64_t{old_ref.Offset} + old_ref.Reserved <= end;
    const auto stored = EncodeBlob(field, fields[i].Data);
    const auto length = CheckedEnd(static_cast<std::int64_t>(stored.size()));
    TBlobRef ref = old_ref;
    ref.Length = static_cast<std::int32_t>(length);
    // Kept in place only when strictly shorter than the reservation. With Reserved 64, a length of
    // 40 stays in place; a length of 64 moves.
    if (old_sound && length < old_ref.Reserved) {
      ref.Offset = old_ref.Offset;
      ref.Reserved = old_ref.Reserved;
    } else {
      // At the end of the file, which is where the old place already is when it ends there.
      const std::int64_t at = old_sound && std::int64_t{old_ref.Offset} + old_ref.Reserved == end
                                  ? old_ref.Offset
                                  : end;
      ref.Offset = static_cast<std::int32_t>(at);
      ref.Reserved = static_cast<std::int32_t>(BlobReservation(length));
      // end advances, so a second blob changed in the same call goes behind this one.
      end = CheckedEnd(at + ref.Reserved);
    }
    // The whole reserved area, so that a shorter blob leaves no trace of the longer one.
    std::vector<std::uint8_t> area(static_cast<std::size_t>(ref.Reserved), 0);
    std::copy(stored.begin(), stored.end(), area.begin());
    WriteAt(ref.Offset, area);
    // The old reference is still what the record holds, so a rejected blob is not yet referenced.
    VerifyBlob(field, ref, fields[i].Data, stored);
    const auto ref_bytes = EncodeBlobRef(ref);
    std::copy(ref_bytes.begin(), ref_bytes.end(), record.begin() + field.Offset);
  }

  // 2. Out of the chains it moves in: a crash from here on leaves it merely missing.
  for (std::size_t x = 0; x < moves.size(); ++x) {
    auto& m = moves[x];
    if (!m.result.Moved || !m.linked) continue;
    // The record's Next comes from the chain read above; its predecessor or the head now skips it.
    const auto next = m.tab.Items[static_cast<std::size_t>(rec_index)].Next;
    if (m.pred < 0) {
      WriteInt32At(
          IndexItemPos(table, static_cast<int>(x)) + static_cast<std::int64_t>(kIndexItemHeadPos),
          next);
      // The in-memory header and items follow the writes, so step 4 links against the chain as it
      // now is.
      table.Header.IndexHeader[x].HeadRecord = next;
    } else {
      WriteInt32At(IndexTabItemPos(m.tab.BlockOffsets, m.pred) + 4, next);
      m.tab.Items[static_cast<std::size_t>(m.pred)].Next = next;
    }
  }
  // 3. The record itself.
  if (record != old_record) WriteAt(data_offset, record);
  // 4. Into the chains at the new key position.
  const std::int32_t total = table.Header.RecordTotal;
  for (std::size_t x = 0; x < moves.size(); ++x) {
    auto& m = moves[x];
    if (!m.result.Moved) continue;
    const auto at = m.result.NewPosition;
    std::int32_t next = -1;
    std::int32_t pred = -1;
    if (at > 0) {
      CheckRef(table, m.order[at - 1]);
      pred = m.order[at - 1].RecIndex;
      next = m.tab.Items[static_cast<std::size_t>(pred)].Next;
    } else {
      // The record's own number is excluded as the next, so it cannot point at itself.
      const auto head = table.Header.IndexHeader[x].HeadRecord;
      if (head >= 0 && head < total && head != rec_index) next = head;
    }
    // The record's own item first, then the link to it. Until the second write it is unreachable,
    // never a broken chain.
    WriteAt(IndexTabItemPos(m.tab.BlockOffsets, rec_index), EncodeIndexTabItem({rec_index, next}));
    if (pred >= 0)
      WriteInt32At(IndexTabItemPos(m.tab.BlockOffsets, pred) + 4, rec_index);
    else
      WriteInt32At(
          IndexItemPos(table, static_cast<int>(x)) + static_cast<std::int64_t>(kIndexItemHeadPos),
          rec_index);
  }
  TModifyResult result;
  for (const auto& m : moves) result.Indexes.push_back(m.result);
  return result;
}

void TStoreFileIO::DeleteRecordData(int table_index, std::int32_t rec_index) {
  CheckWritable();
  ChangeLock lock(*this);
  table_tab_ = ReadTableTab();
  const auto table = ReadTableSchema(table_index);
  if (rec_index < 0 || rec_index >= table.Header.RecordTotal)
    throw DatabaseError(ErrorKind::kNotFound, "Bookmark not found");
  // Only the block positions are needed; the index chains keep the record, marked deleted by its
  // item's flag.
  const auto blocks = ChainBlocks(table.Header.RecTabOffset, table.Header.RecordTotal,
                                  kRecordTabBlockSize, "record-table block", nullptr);
  const auto pos = RecordTabItemPos(blocks, rec_index);
  auto item = DecodeRecordTabItem(ReadBytes(pos, kRecordTabItemSize, "record-table item"));
  if (item.DeleteFlag != 0) throw DatabaseError(ErrorKind::kNotFound, "Bookmark not found");
  item.DeleteFlag = 1;
  // The whole item is rewritten, its data offset unchanged and its flag set.
  WriteAt(pos, EncodeRecordTabItem(item));
}

// Unlike DeleteRecordData, this takes the item's position directly and does not look at the
// current flag.
void TStoreFileIO::WriteDeleteFlag(std::int64_t rec_item_pos) {
  CheckWritable();
  ChangeLock lock(*this);
  auto item = DecodeRecordTabItem(ReadBytes(rec_item_pos, kRecordTabItemSize, "record-table item"));
  item.DeleteFlag = 1;
  WriteAt(rec_item_pos, EncodeRecordTabItem(item));
}

}  // namespace dlr::store
