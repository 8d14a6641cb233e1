/*
 * Encodes and decodes each fixed on-disk structure of the database to and from its exact bytes,
 * and derives item positions, record layouts and header checks from decoded values. Each Encode
 * function fills a zeroed buffer of the structure's size through a Writer in field order. Each
 * Decode function first checks the span size with RequireSize, then reads the same fields in the
 * same order through a Reader, so an encoder and its decoder must always be changed together.
 * Table headers reuse the field and index item coders for their nested slots.
 */
#include "tablestore/format/file_format.h"

#include <bit>
#include <cassert>
#include <cstring>

#include "base/little_endian.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {

// ---- Little-endian helpers -----------------------------------------------------------------

namespace {

// Reads n bytes at pos as an unsigned little-endian value; the typed getters below narrow it to
// their own width.
std::uint64_t GetLE(std::span<const std::uint8_t> bytes, std::size_t pos, std::size_t n) {
  return base::LoadLittleEndian(bytes, pos, n);
}

void PutLE(std::span<std::uint8_t> bytes, std::size_t pos, std::size_t n, std::uint64_t v) {
  base::StoreLittleEndian(bytes, pos, n, v);
}

// Every build checks what a decoder is given, not only those with assertions: a buffer of the
// wrong size is the caller's fault and must not read past its end.
void RequireSize(std::span<const std::uint8_t> bytes, std::size_t size) {
  // The match must be exact, so a span longer than the structure is refused as well as a shorter
  // one.
  if (bytes.size() != size) throw DatabaseError(ErrorKind::kUsage, "General error");
}

// Sequential reader and writer over one structure's bytes.
class Reader {
 public:
  // Reader does no bounds checks of its own; it relies on RequireSize having fixed the span size
  // and on the decoder's reads adding up to exactly that size.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint8_t U8() { return bytes_[pos_++]; }
  std::int32_t I32() {
    const auto v = GetInt32(bytes_, pos_);
    pos_ += 4;
    return v;
  }
  template <std::size_t N>
  void Raw(std::array<std::uint8_t, N>& out) {
    // The array type fixes how far the cursor moves: exactly N bytes.
    std::memcpy(out.data(), bytes_.data() + pos_, N);
    pos_ += N;
  }
  template <std::size_t N>
  void Text(std::array<char, N>& out) {
    // All N bytes are copied, including those after the terminator, which is what lets a decoded
    // name be written back unchanged.
    std::memcpy(out.data(), bytes_.data() + pos_, N);
    pos_ += N;
  }
  std::span<const std::uint8_t> Take(std::size_t n) {
    // A view of the next n bytes without copying, handed to a nested item's own decoder, which
    // then checks its size again.
    auto s = bytes_.subspan(pos_, n);
    pos_ += n;
    return s;
  }
  std::size_t pos() const { return pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

class Writer {
 public:
  // Writes into a buffer the caller owns and sizes beforehand; like Reader it checks no bounds.
  explicit Writer(std::span<std::uint8_t> bytes) : bytes_(bytes) {}
  void U8(std::uint8_t v) { bytes_[pos_++] = v; }
  void I32(std::int32_t v) {
    PutInt32(bytes_, pos_, v);
    pos_ += 4;
  }
  template <std::size_t N>
  void Raw(const std::array<std::uint8_t, N>& in) {
    std::memcpy(bytes_.data() + pos_, in.data(), N);
    pos_ += N;
  }
  template <std::size_t N>
  void Text(const std::array<char, N>& in) {
    // Copies the whole array, so bytes after a terminator are written back as they were read.
    std::memcpy(bytes_.data() + pos_, in.data(), N);
    pos_ += N;
  }
  // Lets encoders assert that they wrote exactly the structure's size.
  std::size_t pos() const { return pos_; }

 private:
  std::span<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

}  // namespace

std::int16_t GetInt16(std::span<const std::uint8_t> bytes, std::size_t pos) {
  // Narrowing to int16 reads the top bit as the sign: bytes FF FF give -1.
  return static_cast<std::int16_t>(GetLE(bytes, pos, 2));
}
std::uint16_t GetUInt16(std::span<const std::uint8_t> bytes, std::size_t pos) {
  return static_cast<std::uint16_t>(GetLE(bytes, pos, 2));
}
std::int32_t GetInt32(std::span<const std::uint8_t> bytes, std::size_t pos) {
  // Narrowing through uint32 first makes the conversion to int32 wrap: bytes FF FF FF FF give -1.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(GetLE(bytes, pos, 4)));
}
std::int64_t GetInt64(std::span<const std::uint8_t> bytes, std::size_t pos) {
  return static_cast<std::int64_t>(GetLE(bytes, pos, 8));
}
double GetDouble(std::span<const std::uint8_t> bytes, std::size_t pos) {
  // bit_cast reuses the 8 bytes as a double's bit pattern; no numeric conversion takes place.
  return std::bit_cast<double>(GetLE(bytes, pos, 8));
}
void PutInt16(std::span<std::uint8_t> bytes, std::size_t pos, std::int16_t value) {
  // The cast to uint16 keeps only the two's complement bits, so -1 is stored as FF FF.
  PutLE(bytes, pos, 2, static_cast<std::uint16_t>(value));
}
void PutInt32(std::span<std::uint8_t> bytes, std::size_t pos, std::int32_t value) {
  PutLE(bytes, pos, 4, static_cast<std::uint32_t>(value));
}
void PutInt64(std::span<std::uint8_t> bytes, std::size_t pos, std::int64_t value) {
  PutLE(bytes, pos, 8, static_cast<std::uint64_t>(value));
}
void PutDouble(std::span<std::uint8_t> bytes, std::size_t pos, double value) {
  PutLE(bytes, pos, 8, std::bit_cast<std::uint64_t>(value));
}

// ---- Encodings -----------------------------------------------------------------------------

std::array<std::uint8_t, kFileHeaderSize> EncodeFileHeader(const TFileHeader& h) {
  // The two texts, 7 and 5 bytes, fill all 12 bytes.
  std::array<std::uint8_t, kFileHeaderSize> out{};
  Writer w(out);
  w.Text(h.Magic);
  w.Text(h.Version);
  return out;
}

TFileHeader DecodeFileHeader(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kFileHeaderSize);
  TFileHeader h;
  Reader r(bytes);
  r.Text(h.Magic);
  r.Text(h.Version);
  return h;
}

TFileHeader NewFileHeader() {
  TFileHeader h;
  // MakeFixedText cuts to N - 1 bytes and zero-fills, so the 6-byte magic keeps its terminator in
  // 7 bytes and the version fits in 5.
  h.Magic = MakeFixedText<7>(kMagic);
  h.Version = MakeFixedText<5>(kCurrentVersion);
  return h;
}

std::vector<std::uint8_t> EncodeExtDataBlock(const TExtDataBlock& b) {
  // 257 comment bytes followed by 2048 data bytes make up the 2305 bytes.
  std::vector<std::uint8_t> out(kExtDataBlockSize);
  Writer w(out);
  w.Raw(b.Comments);
  w.Raw(b.Data);
  return out;
}

TExtDataBlock DecodeExtDataBlock(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kExtDataBlockSize);
  TExtDataBlock b;
  Reader r(bytes);
  r.Raw(b.Comments);
  r.Raw(b.Data);
  return b;
}

std::vector<std::uint8_t> EncodeDBOptions(const TDBOptions& o) {
  std::vector<std::uint8_t> out(kDBOptionsSize);
  Writer w(out);
  // This order is the byte order in the file: 1 + 1 + 33 + 1 + 1 + 33 + 1 + 256 + 129 + 16 = 472.
  w.U8(o.CompressBlob);
  w.U8(o.CompressLevel);
  w.Text(o.CompressAlgoName);
  w.U8(o.Encrypt);
  w.U8(o.EncryptMode);
  w.Text(o.EncryptAlgoName);
  w.U8(o.CRC32);
  w.Raw(o.RandomBuffer);
  w.Text(o.HashPassword);
  w.Raw(o.Reserved);
  // Checked only in builds with assertions enabled.
  assert(w.pos() == kDBOptionsSize);
  return out;
}

TDBOptions DecodeDBOptions(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kDBOptionsSize);
  TDBOptions o;
  Reader r(bytes);
  o.CompressBlob = r.U8();
  o.CompressLevel = r.U8();
  r.Text(o.CompressAlgoName);
  o.Encrypt = r.U8();
  o.EncryptMode = r.U8();
  r.Text(o.EncryptAlgoName);
  o.CRC32 = r.U8();
  r.Raw(o.RandomBuffer);
  r.Text(o.HashPassword);
  r.Raw(o.Reserved);
  return o;
}

std::vector<std::uint8_t> EncodeTableTab(const TTableTab& t) {
  std::vector<std::uint8_t> out(kTableTabSize);
  Writer w(out);
  // 4 + 4 reserved + 256 × 4 offsets = 1032 bytes.
  w.I32(t.TableCount);
  w.Raw(t.Reserved);
  // All 256 slots are written whatever TableCount says, so unused slots keep what they held.
  for (const auto offset : t.TableHeaderOffset) w.I32(offset);
  return out;
}

TTableTab DecodeTableTab(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kTableTabSize);
  TTableTab t;
  Reader r(bytes);
  t.TableCount = r.I32();
  r.Raw(t.Reserved);
  for (auto& offset : t.TableHeaderOffset) offset = r.I32();
  return t;
}

std::array<std::uint8_t, kFieldItemSize> EncodeFieldItem(const TFieldItem& f) {
  std::array<std::uint8_t, kFieldItemSize> out{};
  Writer w(out);
  // 33 + 1 + 4 + 1 + 4 = 43 bytes; Size sits at offset 34 with no padding before it.
  w.Text(f.Name);
  w.U8(f.Type);
  w.I32(f.Size);
  w.U8(f.Mode);
  w.Raw(f.Reserved);
  return out;
}

TFieldItem DecodeFieldItem(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kFieldItemSize);
  TFieldItem f;
  Reader r(bytes);
  r.Text(f.Name);
  f.Type = r.U8();
  f.Size = r.I32();
  f.Mode = r.U8();
  r.Raw(f.Reserved);
  return f;
}

std::array<std::uint8_t, kIndexItemSize> EncodeIndexItem(const TIndexItem& i) {
  std::array<std::uint8_t, kIndexItemSize> out{};
  Writer w(out);
  w.Text(i.Name);
  w.U8(i.Options);
  // All eight numbers are written, including the -1 terminator and whatever follows it.
  // FirstBlockOffset therefore lands at 33 + 1 + 32 = 66 and HeadRecord at 70, matching the
  // header's in-place positions.
  for (const auto no : i.FieldNos) w.I32(no);
  w.I32(i.FirstBlockOffset);
  w.I32(i.HeadRecord);
  w.Raw(i.Reserved);
  return out;
}

TIndexItem DecodeIndexItem(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kIndexItemSize);
  TIndexItem i;
  Reader r(bytes);
  r.Text(i.Name);
  i.Options = r.U8();
  for (auto& no : i.FieldNos) no = r.I32();
  i.FirstBlockOffset = r.I32();
  i.HeadRecord = r.I32();
  r.Raw(i.Reserved);
  return i;
}

std::vector<std::uint8_t> EncodeTableHeader(const TTableHeader& h) {
  std::vector<std::uint8_t> out(kTableHeaderSize);
  Writer w(out);
  // After the 33-byte name, the four counters sit at 33, 37, 41 and 45, so FieldTab starts at 49.
  // Then 96 × 43 bytes bring IndexCount to 4177, the index slots start at 4181, and 8 × 78 + 16
  // end the header at 4821.
  w.Text(h.TableName);
  w.I32(h.RecTabOffset);
  w.I32(h.RecordTotal);
  w.I32(h.AutoIncCounter);
  w.I32(h.FieldCount);
  // Every one of the 96 slots is encoded, not only the first FieldCount, so unused slots
  // round-trip too.
  for (const auto& f : h.FieldTab) w.Raw(EncodeFieldItem(f));
  w.I32(h.IndexCount);
  for (const auto& i : h.IndexHeader) w.Raw(EncodeIndexItem(i));
  w.Raw(h.Reserved);
  assert(w.pos() == kTableHeaderSize);
  return out;
}

TTableHeader DecodeTableHeader(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kTableHeaderSize);
  TTableHeader h;
  Reader r(bytes);
  r.Text(h.TableName);
  h.RecTabOffset = r.I32();
  h.RecordTotal = r.I32();
  h.AutoIncCounter = r.I32();
  h.FieldCount = r.I32();
  // Every slot is decoded regardless of FieldCount, because the counts are not trusted until
  // TableHeaderFault has checked them.
  for (auto& f : h.FieldTab) f = DecodeFieldItem(r.Take(kFieldItemSize));
  h.IndexCount = r.I32();
  for (auto& i : h.IndexHeader) i = DecodeIndexItem(r.Take(kIndexItemSize));
  r.Raw(h.Reserved);
  return h;
}

std::array<std::uint8_t, kRecordTabItemSize> EncodeRecordTabItem(const TRecordTabItem& item) {
  std::array<std::uint8_t, kRecordTabItemSize> out{};
  // A 4-byte offset followed by a 1-byte flag, with no padding.
  PutInt32(out, 0, item.DataOffset);
  out[4] = item.DeleteFlag;
  return out;
}

TRecordTabItem DecodeRecordTabItem(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kRecordTabItemSize);
  return {GetInt32(bytes, 0), bytes[4]};
}

std::array<std::uint8_t, kIndexTabItemSize> EncodeIndexTabItem(const TIndexTabItem& item) {
  std::array<std::uint8_t, kIndexTabItemSize> out{};
  PutInt32(out, 0, item.RecIndex);
  PutInt32(out, 4, item.Next);
  return out;
}

TIndexTabItem DecodeIndexTabItem(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kIndexTabItemSize);
  return {GetInt32(bytes, 0), GetInt32(bytes, 4)};
}

std::array<std::uint8_t, kBlobRefSize> EncodeBlobRef(const TBlobRef& b) {
  std::array<std::uint8_t, kBlobRefSize> out{};
  // Five int32 values at offsets 0, 4, 8, 12 and 16.
  PutInt32(out, 0, b.Offset);
  PutInt32(out, 4, b.Length);
  PutInt32(out, 8, b.Reserved);
  PutInt32(out, 12, b.Extra[0]);
  PutInt32(out, 16, b.Extra[1]);
  return out;
}

TBlobRef DecodeBlobRef(std::span<const std::uint8_t> bytes) {
  RequireSize(bytes, kBlobRefSize);
  TBlobRef b;
  b.Offset = GetInt32(bytes, 0);
  b.Length = GetInt32(bytes, 4);
  b.Reserved = GetInt32(bytes, 8);
  b.Extra = {GetInt32(bytes, 12), GetInt32(bytes, 16)};
  return b;
}

// ---- Derived rules -------------------------------------------------------------------------

std::int64_t RecordTabItemPos(std::span<const std::int32_t> block_offsets, std::int32_t k) {
  // Items are grouped 1024 to a block, and each block starts with a 4-byte word before its items.
  // For k = 1030 this gives block 1, slot 6, at block_offsets[1] + 4 + 6 × 5 = block_offsets[1] +
  // 34.
  const auto block = static_cast<std::size_t>(k / kItemsPerBlock);
  // The k < 0 test is needed because division truncates toward zero: k = -5 gives block 0, which
  // would pass the block check.
  if (k < 0 || block >= block_offsets.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  // Computed in int64 so that an offset near the int32 limit plus the slot distance cannot
  // overflow.
  return std::int64_t{block_offsets[block]} + 4 +
         std::int64_t{k % kItemsPerBlock} * std::int64_t{kRecordTabItemSize};
}

std::int64_t IndexTabItemPos(std::span<const std::int32_t> block_offsets, std::int32_t k) {
  // Same scheme with 8-byte items: k = 1030 gives block_offsets[1] + 4 + 6 × 8.
  const auto block = static_cast<std::size_t>(k / kItemsPerBlock);
  if (k < 0 || block >= block_offsets.size())
    throw DatabaseError(ErrorKind::kUsage, "General error");
  return std::int64_t{block_offsets[block]} + 4 +
         std::int64_t{k % kItemsPerBlock} * std::int64_t{kIndexTabItemSize};
}

// Fields are packed back to back in declaration order with no alignment. If FieldWidth gives 4, 2
// and 8, the offsets are 0, 4 and 6 and Size is 14.
TRecordLayout RecordLayout(std::span<const TFieldItem> fields) {
  TRecordLayout layout;
  layout.Offsets.reserve(fields.size());
  layout.Widths.reserve(fields.size());
  for (const auto& f : fields) {
    const auto type = static_cast<TFieldType>(f.Type);
    // The range is checked before the cast to uint32, so a negative size cannot wrap into a huge
    // width.
    if (HasDeclaredSize(type) && (f.Size < 0 || f.Size > kMaxStringSize))
      throw DatabaseError(ErrorKind::kUsage, "General error");
    const auto width = FieldWidth(type, static_cast<std::uint32_t>(f.Size));
    // An empty result from FieldWidth means the type has no record width.
    if (!width) throw DatabaseError(ErrorKind::kUsage, "General error");
    layout.Offsets.push_back(layout.Size);
    layout.Widths.push_back(*width);
    layout.Size += *width;
  }
  return layout;
}

std::string TableHeaderFault(const TTableHeader& h) {
  // Checks run in order and only the first fault is reported. The counts are checked before the
  // loop, so it never indexes beyond the eight index slots.
  if (h.FieldCount < 1 || h.FieldCount > kMaxFields) return "field count out of range";
  if (h.IndexCount < 0 || h.IndexCount > kMaxIndexes) return "index count out of range";
  if (h.RecordTotal < 0) return "negative record total";
  for (int i = 0; i < h.IndexCount; ++i) {
    const auto& index = h.IndexHeader[static_cast<std::size_t>(i)];
    const auto nos = IndexFieldNos(index);
    if (nos.empty()) return "index without fields";
    // Field numbers are measured against FieldCount, not against the 96 slots.
    for (const int no : nos)
      if (no < 0 || no >= h.FieldCount) return "index field number out of range";
  }
  return {};
}

std::vector<int> IndexFieldNos(const TIndexItem& index) {
  std::vector<int> nos;
  for (const auto no : index.FieldNos) {
    // Numbers after the first -1 are ignored; with no -1 all eight are returned. Other negative
    // numbers are kept and left for TableHeaderFault to reject.
    if (no == -1) break;
    nos.push_back(no);
  }
  return nos;
}

}  // namespace dlr::store
