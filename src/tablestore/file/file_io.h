// TStoreFileIO: one open database file (or caller-owned memory stream) and every read and write
// of its structures: creating databases, tables and indexes, reading tables, fields, record and
// index chains, and appending, modifying and deleting records with their blobs and index links.
// The dataset layer keeps its record orders in memory on top of this; everything here works
// from the file and keeps nothing of a table between calls. Reads of a disk file go through a
// cache of its blocks (block_cache.h), which is dropped whenever SyncWithFile sees a change
// that this object did not make: every change does so under the lock, and a reader that wants
// another opener's latest changes calls it before reading.
//
// Callers' contract:
//   - names and texts are UTF-8; the file holds them as GBK, which this layer converts;
//   - a field buffer holds the value in the record format of the file (little-endian numbers,
//     a string as its GBK bytes, a blob as its whole content), never encrypted or compressed;
//   - one thread at a time uses an object (the compression and encryption managers are in
//     addition serialised by a mutex of their own, as field data is read through them);
//   - a memory stream named at Open outlives the open database.
//
// Guarantees:
//   - every failure raises DatabaseError with the store's English message; a malformed file
//     (truncated, offsets outside the file, loops in a chain, absurd counts or sizes) gives a
//     clear DatabaseError and never an out-of-bounds read, a hang or a huge allocation;
//   - every change of a disk file happens under the writer's lock on file byte 1 (file_lock.h)
//     and re-reads what it changes under that lock;
//   - changes write the same bytes at the same places as the format prescribes, but in an order
//     that an interrupted process cannot leave half-visible: new data first at the end of the
//     file, then the items that nothing refers to yet, then the one small write that makes the
//     change visible (the commit), then the index links. A record committed but not yet linked
//     into an index is linked in at its key position by the next Open (on disk when the file is
//     writable; in the orders read, always).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/gbk_codec.h"
#include "tablestore/codec/compression.h"
#include "tablestore/codec/field_cipher.h"
#include "tablestore/file/block_cache.h"
#include "tablestore/file/file_lock.h"
#include "tablestore/file/stream.h"
#include "tablestore/format/field_type.h"
#include "tablestore/format/file_format.h"
#include "tablestore/value/collation.h"
#include "tablestore/value/key_compare.h"

namespace dlr::store {

enum class TMediumType : std::uint8_t { mtDisk, mtMemory };

// Where and how to open a database.
struct TOpenParams {
  TMediumType Medium = TMediumType::mtDisk;
  std::int64_t StartOffset = 0;  // where the database starts in the file or stream
  bool ReadOnly = false;
  bool Exclusive = false;
  TLockSettings Lock;
  // Names the memory streams for mtMemory; not used for disk files.
  const TMemoryStreams* MemoryStreams = nullptr;
  // Key order of string fields; null means the default Chinese (PRC) collation.
  std::shared_ptr<const Collation> KeyCollation;
};

// The options of a new database.
struct TDatabaseSettings {
  bool CompressBlob = false;
  TCompressLevel CompressLevel = TCompressLevel::clNormal;
  std::string CompressAlgoName = "ZLIB";
  bool Encrypt = false;
  std::string EncryptAlgoName;
  std::string Password;  // UTF-8
  bool CRC32 = false;
};

// One field of a table being created.
struct TNewField {
  std::string Name;  // UTF-8
  TFieldType Type = TFieldType::ftUnknown;
  std::int32_t Size = 0;  // bytes of a string field; 0 otherwise
  TFieldMode Mode = TFieldMode::fdDefault;
};

struct TFieldDef {
  std::string Name;  // UTF-8
  TFieldType Type = TFieldType::ftUnknown;
  std::int32_t Size = 0;
  TFieldMode Mode = TFieldMode::fdDefault;
  std::uint32_t Offset = 0;  // position in the record
  std::uint32_t Width = 0;   // bytes in the record
};

struct TIndexDef {
  std::string Name;  // UTF-8
  std::uint8_t Options = 0;
  std::vector<int> FieldNos;  // in key order
};

// A table as read from its header, checked and laid out.
struct TTableSchema {
  int TableIndex = -1;
  std::int64_t HeaderPos = 0;
  TTableHeader Header;
  std::string Name;  // UTF-8
  std::vector<TFieldDef> Fields;
  std::vector<TIndexDef> Indexes;
  std::uint32_t RecordSize = 0;
  int AutoIncField = -1;

  // Position of the field / index of that name (case ignored), or -1.
  int FindField(std::string_view name) const;
  int FindIndex(std::string_view name) const;
};

// A record-table or index-table chain: every item (RecordTotal of them) and every block.
struct TRecordTab {
  std::vector<TRecordTabItem> Items;
  std::vector<std::int32_t> BlockOffsets;
};
struct TIndexTab {
  std::vector<TIndexTabItem> Items;
  std::vector<std::int32_t> BlockOffsets;
};

// A live record: where it lies and its number in the record table.
struct TRecordRef {
  std::int32_t DataOffset = 0;
  std::int32_t RecIndex = 0;
  bool operator==(const TRecordRef&) const = default;
};

// One field's value for an append or modify; Changed matters to modify only.
struct TFieldBuffer {
  TFieldValue Data;
  bool Changed = true;
};

// Orders of live records, one per index of a table.
using TIndexOrders = std::span<const std::vector<TRecordRef>>;

struct TAppendResult {
  std::int32_t RecIndex = 0;
  std::int32_t DataOffset = 0;
  std::int32_t AutoIncValue = 0;  // the value the auto-increment field got; 0 without one
  // Per index, the position the record took in the index's order of live records.
  std::vector<std::size_t> IndexPositions;
};

struct TModifyResult {
  // Per index: whether the record moved, and its old and new position in the index's order of
  // live records (the old one as it was before the change).
  struct Move {
    bool Moved = false;
    std::size_t OldPosition = 0;
    std::size_t NewPosition = 0;
  };
  std::vector<Move> Indexes;
};

class TStoreFileIO {
 public:
  TStoreFileIO();
  ~TStoreFileIO();
  TStoreFileIO(const TStoreFileIO&) = delete;
  TStoreFileIO& operator=(const TStoreFileIO&) = delete;

  // Writes a new, empty database: replaces a disk file of that name (through a new file renamed
  // over it, so an opener of the old file keeps the old one) or the whole content of a memory
  // stream. Unknown algorithm names raise their DatabaseError; false when a write fails.
  [[nodiscard]] static bool CreateDatabase(std::string_view name, TMediumType medium,
                                           const TMemoryStreams* memory_streams,
                                           const TDatabaseSettings& settings);

  // Opens the database; does nothing when already open. Nothing stays open after a failure.
  void Open(std::string_view name, const TOpenParams& params = {});
  void Close();
  bool Active() const { return stream_ != nullptr; }
  const std::string& DatabaseName() const { return name_; }
  bool ReadOnly() const { return read_only_; }

  // The structure checks of Open, usable on their own on an open database.
  bool CheckValidStore();
  void CheckStoreVersion();
  std::string ReadDBVersion();

  // Whole structures at their positions; a write is true when every byte was written.
  TExtDataBlock ReadExtDataBlock();
  [[nodiscard]] bool WriteExtDataBlock(const TExtDataBlock& block);
  TDBOptions ReadDBOptions();
  [[nodiscard]] bool WriteDBOptions(const TDBOptions& options);
  TTableTab ReadTableTab();
  [[nodiscard]] bool WriteTableTab(const TTableTab& tab);
  TTableHeader ReadTableHeader(int table_index);
  [[nodiscard]] bool WriteTableHeader(int table_index, const TTableHeader& header);

  // The database comment (the first 257 bytes of the ext data block), deciphered when the
  // database is encrypted ("Access denied" without the password).
  std::string ReadComment();
  void WriteComment(std::string_view utf8);

  // The options and table tab as read at Open (RefreshTableTab re-reads the table tab, after
  // SyncWithFile).
  const TDBOptions& DBOptions() const { return options_; }
  const TTableTab& TableTab() const { return table_tab_; }
  void RefreshTableTab();
  int TableCount() const { return table_tab_.TableCount; }
  std::string TableName(int table_index);
  // The number of the table of that name (case ignored), or -1.
  int FindTable(std::string_view name);
  TTableSchema ReadTableSchema(int table_index);

  TRecordTab ReadAllRecordTabItems(const TTableHeader& header);
  TIndexTab ReadAllIndexTabItems(const TTableHeader& header, int index_no);
  // The live records in the order they were appended.
  static std::vector<TRecordRef> LiveRecords(const TRecordTab& records);
  // The live records in the key order of an index, by its chain. A live record missing from
  // the chain (an interrupted change) is placed at its key position.
  std::vector<TRecordRef> ReadIndexOrder(const TTableSchema& table, const TRecordTab& records,
                                         int index_no);

  // One field of a record, decoded: a fixed field's record bytes deciphered as configured, a
  // blob's whole content read, deciphered and decompressed. By the position of the record's
  // record-table item, or by the record's position.
  TFieldValue ReadFieldData(std::int64_t rec_item_pos, const TTableSchema& table, int field_no);
  TFieldValue ReadRecordField(const TTableSchema& table, std::int32_t data_offset, int field_no);
  // The same into out, reusing its buffer: for reading a field of record after record.
  void ReadRecordField(const TTableSchema& table, std::int32_t data_offset, int field_no,
                       TFieldValue& out);
  std::vector<TFieldValue> ReadRecordData(const TTableSchema& table, std::int32_t data_offset);
  // A record's bytes as stored: fixed fields still enciphered when so configured, blob
  // references instead of blobs.
  std::vector<std::uint8_t> ReadStoredRecord(const TTableSchema& table, std::int32_t data_offset);
  // The values of an index's fields in key order, of a stored record or of field buffers.
  std::vector<TFieldValue> ReadKey(const TTableSchema& table, int index_no,
                                   std::int32_t data_offset);
  static std::vector<TFieldValue> KeyOf(const TTableSchema& table, int index_no,
                                        std::span<const TFieldBuffer> fields);
  // Compares a key with the key of a stored record (-1, 0, 1), honouring the index's options.
  int CompareKeyWithRecord(const TTableSchema& table, int index_no,
                           std::span<const TFieldValue> key, std::int32_t data_offset);
  // Binary search of a key in an order of an index: where a record with that key goes (behind
  // the last record with an equal key, so equal keys keep their append order), and whether a
  // record with an equal key exists.
  struct TKeySearch {
    std::size_t InsertPos = 0;
    bool Found = false;
  };
  TKeySearch SearchInsertPos(const TTableSchema& table, int index_no,
                             std::span<const TRecordRef> order, std::span<const TFieldValue> key);
  // Comparison of field values by type and of keys, with the database's key collation.
  TKeyComparer KeyComparer();

  bool CreateTable(std::string_view name, std::span<const TNewField> fields);
  bool CreateIndex(std::string_view table_name, std::string_view index_name, std::uint8_t options,
                   std::span<const std::string> field_names);

  // Appends a record: fields holds one buffer per field of the table. An auto-increment field
  // left 0 gets the next counter value; a larger value raises the counter. The record goes into
  // every index at its key position. Uniqueness is the caller's check (under Lock()).
  //
  // orders, when given, are the caller's orders of live records, one per index, as kept in
  // memory by the dataset layer: the key search then runs over them and the chains are not read
  // whole, so a change costs about log2(n) key reads instead of a pass over the table. A stale
  // order can only misplace the record in key order, never break a chain.
  TAppendResult AppendRecordData(int table_index, std::span<const TFieldBuffer> fields,
                                 TIndexOrders orders = {});
  // Rewrites the changed fields of a live record and moves it in every index whose order its
  // new key changes (reading that index's chain to unlink it); a record whose key did not
  // change keeps its place among its equals. orders as for append.
  TModifyResult ModifyRecordData(int table_index, std::int32_t rec_index,
                                 std::span<const TFieldBuffer> fields, TIndexOrders orders = {});
  // Marks a live record deleted.
  void DeleteRecordData(int table_index, std::int32_t rec_index);
  // Sets the delete flag of the record-table item at that position.
  void WriteDeleteFlag(std::int64_t rec_item_pos);

  // The writer's lock, for a caller that groups several changes (nests with the changes' own).
  // Taking it (the outermost Lock) first looks whether the file changed, as SyncWithFile.
  void Lock();
  void Unlock();

  // Looks whether anyone else changed the database since this object last read or wrote it:
  // its size and modification time against those seen last (after each change of our own the
  // modification time is set to the precise present, so that two changes never share one).
  // When it changed, the cached blocks are dropped, the table tab is read again and
  // ForeignChanges() counts one more; true then. A single writer never sees a change of its
  // own, so it never pays for re-reading.
  bool SyncWithFile();
  std::uint64_t ForeignChanges() const { return foreign_changes_; }

  void Flush();
  bool Flushed() const { return flushed_; }

  // For an encrypted database, true only when the password's check string matches; then field
  // data can be read and written. Always true for an unencrypted one.
  bool SetPassword(std::string_view password_utf8);
  // Whether field data of fdDefault fields can be read.
  bool DataAccessible() const;

  std::int64_t DatabaseSize() const;

 private:
  class WriteFailure;

  [[noreturn]] void Corrupt(std::string_view what) const;
  void CheckActive() const;
  void CheckWritable() const;
  void CheckFieldAccess(const TFieldDef& field) const;
  // Whether the database holds n bytes at pos (a look at the file only beyond the size seen).
  bool Covers(std::int64_t pos, std::int64_t n) const;
  void ReadAt(std::int64_t pos, std::span<std::uint8_t> out, std::string_view what) const;
  std::vector<std::uint8_t> ReadBytes(std::int64_t pos, std::size_t n, std::string_view what) const;
  void WriteAt(std::int64_t pos, std::span<const std::uint8_t> data);
  void WriteInt32At(std::int64_t pos, std::int32_t value);
  std::int64_t CheckedEnd(std::int64_t end) const;
  const Collation& KeyCollation();

  bool FieldEncrypted(const TFieldDef& field) const;
  bool FieldCompressed(const TFieldDef& field) const;
  bool KeysReadable(const TTableSchema& table, int index_no) const;
  void EncryptFixed(const TFieldDef& field, std::span<std::uint8_t> bytes);
  std::vector<std::uint8_t> EncodeBlob(const TFieldDef& field, std::span<const std::uint8_t> blob);
  TFieldValue DecodeBlob(const TFieldDef& field, std::span<const std::uint8_t> stored);
  // A field's record bytes decoded (a blob's reference followed to its content).
  TFieldValue DecodeField(const TFieldDef& field, std::span<const std::uint8_t> bytes);
  void VerifyBlob(const TFieldDef& field, const TBlobRef& ref, std::span<const std::uint8_t> blob,
                  std::span<const std::uint8_t> stored);
  // The positions of the blocks a chain of total items needs, from its first block on; with
  // contents, the blocks' bytes too. Checks that every block lies in the file and that the
  // chain does not loop.
  std::vector<std::int32_t> ChainBlocks(std::int32_t first, std::int32_t total,
                                        std::size_t block_size, std::string_view what,
                                        std::vector<std::uint8_t>* contents);
  std::vector<std::int32_t> IndexBlocks(const TTableSchema& table, int index_no);
  TIndexTabItem ReadIndexTabItem(std::span<const std::int32_t> blocks, std::int32_t k);
  void CheckOrders(const TTableSchema& table, TIndexOrders orders) const;
  void CheckRef(const TTableSchema& table, const TRecordRef& ref) const;
  std::int32_t IndexHead(const TTableSchema& table, int index_no) const;
  std::int64_t IndexItemPos(const TTableSchema& table, int index_no) const;
  void LockWith(const TLockSettings& settings);
  void RepairIndexChains();
  void RepairTable(int table_index);

  std::string name_;
  std::unique_ptr<TDiskStream> disk_;
  TStoreStream* stream_ = nullptr;
  std::int64_t start_ = 0;
  bool read_only_ = false;
  bool flushed_ = true;
  TFileLock lock_;
  TLockSettings lock_settings_;
  int lock_depth_ = 0;
  bool wrote_ = false;  // since the outermost Lock
  TStreamStamp stamp_;
  bool stamp_trusted_ = true;
  std::uint64_t foreign_changes_ = 0;
  mutable std::int64_t known_size_ = 0;
  mutable TBlockCache cache_;  // disk files only
  TDBOptions options_;
  TTableTab table_tab_;
  std::shared_ptr<const Collation> collation_;
  base::GbkCodec codec_;
  std::mutex process_mutex_;  // the managers below
  TCompressMgr compress_;
  TEncryptMgr encrypt_;
  TEncryptMgr comment_cipher_;
};

}  // namespace dlr::store
