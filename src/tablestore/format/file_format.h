// The on-disk layout of a table-store database: the positions and sizes of every structure, the
// structures themselves as plain values, and their exact byte encodings. Everything here is pure
// and holds no state; it is safe from any thread.
//
// Decoding then encoding any structure gives back the same bytes, reserved areas and the bytes
// after a name's terminator included, so a structure read from a file and written back changes
// nothing that the caller did not change. Decoding never fails and never reads outside the span
// it is given (a span of the wrong size is a programming error caught by an assertion); checking
// that the decoded values make sense is the reader's job (ValidateTableHeader, RecordLayout).
//
// All integers are little-endian; names and texts are GBK bytes, NUL-terminated.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tablestore/format/field_type.h"

namespace dlr::store {

// ---- Sizes and positions -------------------------------------------------------------------

inline constexpr std::size_t kFileHeaderSize = 12;
inline constexpr std::size_t kExtDataBlockSize = 2305;
inline constexpr std::size_t kCommentsSize = 257;
inline constexpr std::size_t kExtDataSize = 2048;
inline constexpr std::size_t kDBOptionsSize = 472;
inline constexpr std::size_t kTableTabSize = 1032;
inline constexpr std::size_t kTableHeaderSize = 4821;
inline constexpr std::size_t kFieldItemSize = 43;
inline constexpr std::size_t kIndexItemSize = 78;
inline constexpr std::size_t kRecordTabItemSize = 5;
inline constexpr std::size_t kIndexTabItemSize = 8;
inline constexpr std::size_t kBlobRefSize = 20;
inline constexpr std::size_t kNameSize = 33;  // 32 bytes of text and a terminator
inline constexpr std::size_t kMaxNameBytes = 32;
inline constexpr std::size_t kAlgoNameSize = 33;
inline constexpr std::size_t kHashPasswordSize = 129;
inline constexpr std::size_t kRandomBufferSize = 256;

inline constexpr std::int64_t kFileHeaderPos = 0;
inline constexpr std::int64_t kExtDataBlockPos = 12;
inline constexpr std::int64_t kDBOptionsPos = 2317;
inline constexpr std::int64_t kTableTabPos = 2789;
inline constexpr std::int64_t kFirstFreePos = 3821;  // also the size of an empty database

inline constexpr int kMaxTables = 256;
inline constexpr int kFieldSlots = 96;
inline constexpr int kMaxFields = 95;
inline constexpr int kMaxIndexes = 8;
inline constexpr int kMaxIndexFields = 8;
inline constexpr std::int32_t kMaxStringSize = 8192;

inline constexpr std::int32_t kItemsPerBlock = 1024;
inline constexpr std::size_t kRecordTabBlockSize = 4 + kItemsPerBlock * kRecordTabItemSize;  // 5124
inline constexpr std::size_t kIndexTabBlockSize = 4 + kItemsPerBlock * kIndexTabItemSize;    // 8196

// Positions of the header fields that an append rewrites in place, relative to the header.
inline constexpr std::size_t kHeaderRecTabOffsetPos = 33;
inline constexpr std::size_t kHeaderRecordTotalPos = 37;
inline constexpr std::size_t kHeaderAutoIncPos = 41;
inline constexpr std::size_t kHeaderFieldTabPos = 49;
inline constexpr std::size_t kHeaderIndexCountPos = 4177;
inline constexpr std::size_t kHeaderIndexHeaderPos = 4181;
// Positions inside an index item.
inline constexpr std::size_t kIndexItemFirstBlockPos = 66;
inline constexpr std::size_t kIndexItemHeadPos = 70;

// The fixed blocks follow one another from the start of the file; an empty database ends where
// the table tab does.
static_assert(kExtDataBlockPos == kFileHeaderPos + static_cast<std::int64_t>(kFileHeaderSize));
static_assert(kDBOptionsPos == kExtDataBlockPos + static_cast<std::int64_t>(kExtDataBlockSize));
static_assert(kTableTabPos == kDBOptionsPos + static_cast<std::int64_t>(kDBOptionsSize));
static_assert(kFirstFreePos == kTableTabPos + static_cast<std::int64_t>(kTableTabSize));
static_assert(kFirstFreePos == 3821);
static_assert(kRecordTabBlockSize == 5124 && kIndexTabBlockSize == 8196);

inline constexpr std::string_view kMagic = "DlrDoc";
inline constexpr std::string_view kCurrentVersion = "2.1";

// ---- Little-endian helpers -----------------------------------------------------------------

std::int16_t GetInt16(std::span<const std::uint8_t> bytes, std::size_t pos);
std::uint16_t GetUInt16(std::span<const std::uint8_t> bytes, std::size_t pos);
std::int32_t GetInt32(std::span<const std::uint8_t> bytes, std::size_t pos);
std::int64_t GetInt64(std::span<const std::uint8_t> bytes, std::size_t pos);
double GetDouble(std::span<const std::uint8_t> bytes, std::size_t pos);
void PutInt16(std::span<std::uint8_t> bytes, std::size_t pos, std::int16_t value);
void PutInt32(std::span<std::uint8_t> bytes, std::size_t pos, std::int32_t value);
void PutInt64(std::span<std::uint8_t> bytes, std::size_t pos, std::int64_t value);
void PutDouble(std::span<std::uint8_t> bytes, std::size_t pos, double value);

// ---- Fixed text arrays ---------------------------------------------------------------------

// A fixed array of GBK text, NUL-terminated when shorter than the array. Kept as raw bytes so
// that whatever follows the terminator survives a read and write.
template <std::size_t N>
using TFixedText = std::array<char, N>;

// The text up to the first NUL (the whole array when it has none).
template <std::size_t N>
std::string_view FixedTextView(const TFixedText<N>& a) {
  std::size_t n = 0;
  while (n < N && a[n] != '\0') ++n;
  return std::string_view(a.data(), n);
}

// An array holding text (cut to N - 1 bytes) and zeros after it.
template <std::size_t N>
TFixedText<N> MakeFixedText(std::string_view text) {
  TFixedText<N> a{};
  for (std::size_t i = 0; i < text.size() && i + 1 < N; ++i) a[i] = text[i];
  return a;
}

using TName = TFixedText<kNameSize>;

// ---- Structures ----------------------------------------------------------------------------

struct TFileHeader {
  TFixedText<7> Magic{};
  TFixedText<5> Version{};
  bool operator==(const TFileHeader&) const = default;
};

struct TExtDataBlock {
  std::array<std::uint8_t, kCommentsSize> Comments{};
  std::array<std::uint8_t, kExtDataSize> Data{};
  bool operator==(const TExtDataBlock&) const = default;
};

struct TDBOptions {
  std::uint8_t CompressBlob = 0;
  std::uint8_t CompressLevel = 0;
  TFixedText<kAlgoNameSize> CompressAlgoName{};
  std::uint8_t Encrypt = 0;
  std::uint8_t EncryptMode = 0;
  TFixedText<kAlgoNameSize> EncryptAlgoName{};
  std::uint8_t CRC32 = 0;
  std::array<std::uint8_t, kRandomBufferSize> RandomBuffer{};
  TFixedText<kHashPasswordSize> HashPassword{};
  std::array<std::uint8_t, 16> Reserved{};
  bool operator==(const TDBOptions&) const = default;
};

struct TTableTab {
  std::int32_t TableCount = 0;
  std::array<std::uint8_t, 4> Reserved{};
  std::array<std::int32_t, kMaxTables> TableHeaderOffset{};
  bool operator==(const TTableTab&) const = default;
};

struct TFieldItem {
  TName Name{};
  std::uint8_t Type = 0;
  std::int32_t Size = 0;
  std::uint8_t Mode = 0;
  std::array<std::uint8_t, 4> Reserved{};
  bool operator==(const TFieldItem&) const = default;
};

struct TIndexItem {
  TName Name{};
  std::uint8_t Options = 0;
  std::array<std::int32_t, kMaxIndexFields> FieldNos{};
  std::int32_t FirstBlockOffset = 0;
  std::int32_t HeadRecord = 0;
  std::array<std::uint8_t, 4> Reserved{};
  bool operator==(const TIndexItem&) const = default;
};

struct TTableHeader {
  TName TableName{};
  std::int32_t RecTabOffset = 0;
  std::int32_t RecordTotal = 0;
  std::int32_t AutoIncCounter = 0;
  std::int32_t FieldCount = 0;
  std::array<TFieldItem, kFieldSlots> FieldTab{};
  std::int32_t IndexCount = 0;
  std::array<TIndexItem, kMaxIndexes> IndexHeader{};
  std::array<std::uint8_t, 16> Reserved{};
  bool operator==(const TTableHeader&) const = default;
};

struct TRecordTabItem {
  std::int32_t DataOffset = 0;
  std::uint8_t DeleteFlag = 0;
  bool operator==(const TRecordTabItem&) const = default;
};

struct TIndexTabItem {
  std::int32_t RecIndex = 0;
  std::int32_t Next = 0;
  bool operator==(const TIndexTabItem&) const = default;
};

struct TBlobRef {
  std::int32_t Offset = 0;
  std::int32_t Length = 0;    // stored bytes, after compression and encryption
  std::int32_t Reserved = 0;  // bytes reserved for it in the file
  std::array<std::int32_t, 2> Extra{};
  bool operator==(const TBlobRef&) const = default;
};

// ---- Encodings -----------------------------------------------------------------------------

std::array<std::uint8_t, kFileHeaderSize> EncodeFileHeader(const TFileHeader& h);
TFileHeader DecodeFileHeader(std::span<const std::uint8_t> bytes);
// The header of a new database: magic "DlrDoc" and version "2.1".
TFileHeader NewFileHeader();

std::vector<std::uint8_t> EncodeExtDataBlock(const TExtDataBlock& b);
TExtDataBlock DecodeExtDataBlock(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> EncodeDBOptions(const TDBOptions& o);
TDBOptions DecodeDBOptions(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> EncodeTableTab(const TTableTab& t);
TTableTab DecodeTableTab(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kFieldItemSize> EncodeFieldItem(const TFieldItem& f);
TFieldItem DecodeFieldItem(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kIndexItemSize> EncodeIndexItem(const TIndexItem& i);
TIndexItem DecodeIndexItem(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> EncodeTableHeader(const TTableHeader& h);
TTableHeader DecodeTableHeader(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kRecordTabItemSize> EncodeRecordTabItem(const TRecordTabItem& r);
TRecordTabItem DecodeRecordTabItem(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kIndexTabItemSize> EncodeIndexTabItem(const TIndexTabItem& r);
TIndexTabItem DecodeIndexTabItem(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kBlobRefSize> EncodeBlobRef(const TBlobRef& b);
TBlobRef DecodeBlobRef(std::span<const std::uint8_t> bytes);

// ---- Derived rules -------------------------------------------------------------------------

// Bytes reserved in the file for a blob of stored_length bytes: the next multiple of 64 above
// it, so an exact multiple (an empty blob too) gets a whole 64 bytes of room to grow.
constexpr std::int64_t BlobReservation(std::int64_t stored_length) {
  return (stored_length / 64 + 1) * 64;
}

// Position of item k of a chain whose blocks start at block_offsets.
std::int64_t RecordTabItemPos(std::span<const std::int32_t> block_offsets, std::int32_t k);
std::int64_t IndexTabItemPos(std::span<const std::int32_t> block_offsets, std::int32_t k);

// Where each field of a table lies in its records.
struct TRecordLayout {
  std::vector<std::uint32_t> Offsets;  // per field, from the start of the record
  std::vector<std::uint32_t> Widths;   // per field
  std::uint32_t Size = 0;              // record length
};

// The layout of the first field_count field items. Throws DatabaseError "General error" for a
// field type that has no record width or a string size outside 0 ... 8192.
TRecordLayout RecordLayout(std::span<const TFieldItem> fields);

// What a reader has to check of a table header before trusting its counts: FieldCount 1 ... 95,
// IndexCount 0 ... 8, every index naming 1 ... 8 existing fields. Returns an empty string when
// sound, else what is wrong.
std::string TableHeaderFault(const TTableHeader& h);

// The fields of an index in key order (the numbers before the first -1).
std::vector<int> IndexFieldNos(const TIndexItem& index);

}  // namespace dlr::store
