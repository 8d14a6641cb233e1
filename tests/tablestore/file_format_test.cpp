/*
 * Checks the fixed-size binary structures of the store file and the arithmetic built on them. Each
 * structure must give back any bytes after a decode and re-encode, and chosen fields must land at
 * exact byte offsets. BlobReservation must round a length up to a multiple of 64, and RecordLayout
 * must turn field types into offsets and widths. TableHeaderFault must name impossible headers,
 * and item positions must follow chained blocks. Structures are built by hand, encoded, and read
 * back with GetInt32 at fixed offsets.
 */
#include "tablestore/format/file_format.h"

#include <gtest/gtest.h>

#include <random>

#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

// Gives n bytes that depend only on the seed, so a failing case can be run again with the same
// input.
std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::vector<std::uint8_t> out(n);
  // The cast keeps only the low eight bits of each 32-bit draw.
  for (auto& b : out) b = static_cast<std::uint8_t>(gen());
  return out;
}

// Whatever bytes a file holds, decoding and encoding again gives them back, so rewriting a
// structure never disturbs what the writer did not change (reserved areas, bytes after a name).
TEST(FileFormatTest, EveryStructureRoundTripsArbitraryBytes) {
  // A name for the failure message, the encoded size of the structure, and a function that decodes
  // the bytes and encodes them again.
  struct Case {
    const char* name;
    std::size_t size;
    std::function<std::vector<std::uint8_t>(std::span<const std::uint8_t>)> round_trip;
  };
  // Copies any range with begin and end into a byte vector, so each round_trip returns the vector
  // type the Case declares.
  const auto to_vector = [](const auto& a) {
    return std::vector<std::uint8_t>(a.begin(), a.end());
  };
  const std::vector<Case> cases = {
      {"file header", kFileHeaderSize,
       [&](auto b) { return to_vector(EncodeFileHeader(DecodeFileHeader(b))); }},
      {"ext data block", kExtDataBlockSize,
       [](auto b) { return EncodeExtDataBlock(DecodeExtDataBlock(b)); }},
      {"options", kDBOptionsSize, [](auto b) { return EncodeDBOptions(DecodeDBOptions(b)); }},
      {"table tab", kTableTabSize, [](auto b) { return EncodeTableTab(DecodeTableTab(b)); }},
      {"table header", kTableHeaderSize,
       [](auto b) { return EncodeTableHeader(DecodeTableHeader(b)); }},
      {"field item", kFieldItemSize,
       [&](auto b) { return to_vector(EncodeFieldItem(DecodeFieldItem(b))); }},
      {"index item", kIndexItemSize,
       [&](auto b) { return to_vector(EncodeIndexItem(DecodeIndexItem(b))); }},
      {"record-table item", kRecordTabItemSize,
       [&](auto b) { return to_vector(EncodeRecordTabItem(DecodeRecordTabItem(b))); }},
      {"index-table item", kIndexTabItemSize,
       [&](auto b) { return to_vector(EncodeIndexTabItem(DecodeIndexTabItem(b))); }},
      {"blob reference", kBlobRefSize,
       [&](auto b) { return to_vector(EncodeBlobRef(DecodeBlobRef(b))); }},
  };
  for (const auto& c : cases) {
    // Seeding with the size gives each structure its own fixed byte pattern.
    const auto bytes = RandomBytes(c.size, static_cast<unsigned>(c.size));
    // Random bytes also fill the reserved gaps and the bytes after a name's terminator, so a
    // decoder that drops them fails here.
    EXPECT_EQ(c.round_trip(bytes), bytes) << c.name;
  }
}

TEST(FileFormatTest, FieldsLandAtTheirDocumentedPositions) {
  TTableHeader h;
  h.TableName = MakeFixedText<kNameSize>("Anli");
  h.RecTabOffset = 0x01020304;
  h.RecordTotal = 5;
  h.AutoIncCounter = 7;
  h.FieldCount = 2;
  h.FieldTab[1].Name = MakeFixedText<kNameSize>("Ri");
  h.FieldTab[1].Type = 1;
  h.FieldTab[1].Size = 20;
  h.IndexCount = 1;
  h.IndexHeader[0].Options = tiPrimary | tiDescending;
  h.IndexHeader[0].FieldNos = {1, -1, -1, -1, -1, -1, -1, -1};
  h.IndexHeader[0].FirstBlockOffset = 9000;
  h.IndexHeader[0].HeadRecord = 3;
  const auto b = EncodeTableHeader(h);
  // The table name starts at byte 0 of the header, and its four characters come through unchanged.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 4), "Anli");
  EXPECT_EQ(GetInt32(b, kHeaderRecTabOffsetPos), 0x01020304);
  EXPECT_EQ(GetInt32(b, kHeaderRecordTotalPos), 5);
  EXPECT_EQ(GetInt32(b, kHeaderAutoIncPos), 7);
  // The field count sits at byte 45 of the table header, with no named position of its own.
  EXPECT_EQ(GetInt32(b, 45), 2);
  // The second field item starts one item size past the start of the field table.
  const std::size_t field1 = kHeaderFieldTabPos + kFieldItemSize;
  EXPECT_EQ(b[field1], 'R');
  // Inside a field item the type byte is at 33 and the 32-bit size starts at 34.
  EXPECT_EQ(b[field1 + 33], 1);
  EXPECT_EQ(GetInt32(b, field1 + 34), 20);
  EXPECT_EQ(GetInt32(b, kHeaderIndexCountPos), 1);
  // The options byte of an index item is at 33; here it holds both flags ORed together.
  EXPECT_EQ(b[kHeaderIndexHeaderPos + 33], tiPrimary | tiDescending);
  // The eight field numbers follow from byte 34, four bytes each, so the second one, -1, is read
  // at 38.
  EXPECT_EQ(GetInt32(b, kHeaderIndexHeaderPos + 34), 1);
  EXPECT_EQ(GetInt32(b, kHeaderIndexHeaderPos + 38), -1);
  EXPECT_EQ(GetInt32(b, kHeaderIndexHeaderPos + kIndexItemFirstBlockPos), 9000);
  EXPECT_EQ(GetInt32(b, kHeaderIndexHeaderPos + kIndexItemHeadPos), 3);

  TDBOptions o;
  o.CompressBlob = 1;
  o.CompressLevel = 2;
  o.CompressAlgoName = MakeFixedText<kAlgoNameSize>("ZLIB");
  o.Encrypt = 1;
  o.EncryptMode = 4;
  o.EncryptAlgoName = MakeFixedText<kAlgoNameSize>("Gost");
  o.CRC32 = 1;
  o.RandomBuffer.fill(99);
  o.HashPassword = MakeFixedText<kHashPasswordSize>("abc");
  const auto ob = EncodeDBOptions(o);
  // The compress flag is at 0, the level at 1, and the algorithm name starts at 2.
  EXPECT_EQ(ob[0], 1);
  EXPECT_EQ(ob[1], 2);
  EXPECT_EQ(ob[2], 'Z');
  // The encrypt flag is at 35, the mode at 36, and the encryption algorithm name starts at 37.
  EXPECT_EQ(ob[35], 1);
  EXPECT_EQ(ob[36], 4);
  EXPECT_EQ(ob[37], 'G');
  // The CRC flag is at 70, and the random buffer filled with 99 runs from 71 through 326.
  EXPECT_EQ(ob[70], 1);
  EXPECT_EQ(ob[71], 99);
  EXPECT_EQ(ob[326], 99);
  // The password check text starts at 327, and a byte past its three characters, at 456, reads
  // zero.
  EXPECT_EQ(ob[327], 'a');
  EXPECT_EQ(ob[456], 0);

  // A new file header is 12 bytes: a six-letter signature and a zero, then the version "2.1"
  // padded with two zeros.
  const auto fh = EncodeFileHeader(NewFileHeader());
  const std::array<std::uint8_t, 12> expected = {'D', 'l', 'r', 'D', 'o', 'c',
                                                 0,   '2', '.', '1', 0,   0};
  EXPECT_EQ(fh, expected);
}

// The reservation is the next multiple of 64 strictly above the length. An exact multiple gets
// another 64 (64 to 128), so the reservation always exceeds the length and even an empty blob
// takes 64.
TEST(FileFormatTest, BlobReservationRoundsUpToTheNextMultipleOf64) {
  const std::pair<std::int64_t, std::int64_t> cases[] = {
      {0, 64}, {1, 64}, {63, 64}, {64, 128}, {65, 128}, {127, 128}, {128, 192}};
  for (const auto& [length, reserved] : cases)
    EXPECT_EQ(BlobReservation(length), reserved) << length;
}

// A string of size 10 takes 11 bytes (size plus one), a smallint 2, a memo 20, and a datetime 8.
// Offsets are running sums in field order: 0, 11, 13, 33, and the total is 41.
TEST(FileFormatTest, RecordLayoutSumsFieldWidthsInOrder) {
  std::vector<TFieldItem> fields(4);
  fields[0].Type = static_cast<std::uint8_t>(TFieldType::ftString);
  fields[0].Size = 10;
  fields[1].Type = static_cast<std::uint8_t>(TFieldType::ftSmallint);
  fields[2].Type = static_cast<std::uint8_t>(TFieldType::ftMemo);
  fields[3].Type = static_cast<std::uint8_t>(TFieldType::ftDateTime);
  const auto layout = RecordLayout(fields);
  EXPECT_EQ(layout.Offsets, (std::vector<std::uint32_t>{0, 11, 13, 33}));
  EXPECT_EQ(layout.Widths, (std::vector<std::uint32_t>{11, 2, 20, 8}));
  EXPECT_EQ(layout.Size, 41u);
}

// Types with no fixed width, an unknown type, a negative string size, a string size of 8193 and a
// guid are each refused.
TEST(FileFormatTest, RecordLayoutRefusesTypesWithoutAWidthAndAbsurdSizes) {
  const std::pair<TFieldType, std::int32_t> bad[] = {
      {TFieldType::ftBCD, 0},     {TFieldType::ftWideString, 10}, {TFieldType::ftUnknown, 0},
      {TFieldType::ftString, -1}, {TFieldType::ftString, 8193},   {TFieldType::ftGuid, 38},
  };
  for (const auto& [type, size] : bad) {
    std::vector<TFieldItem> fields(1);
    fields[0].Type = static_cast<std::uint8_t>(type);
    fields[0].Size = size;
    try {
      RecordLayout(fields);
      // Reached only if RecordLayout returned instead of throwing.
      ADD_FAILURE() << static_cast<int>(type);
    } catch (const DatabaseError& e) {
      // Every refusal is a DatabaseError with the generic message, not one naming the field.
      EXPECT_STREQ(e.what(), "General error");
    }
  }
}

// TableHeaderFault gives an empty string for a consistent header and a description otherwise.
TEST(FileFormatTest, TableHeaderFaultsAreNamed) {
  TTableHeader sound;
  sound.FieldCount = 2;
  sound.IndexCount = 1;
  sound.IndexHeader[0].FieldNos = {1, 0, -1, -1, -1, -1, -1, -1};
  EXPECT_EQ(TableHeaderFault(sound), "");
  // IndexFieldNos stops at the first -1, so the eight slots {1, 0, -1, ...} give the two numbers 1
  // and 0.
  EXPECT_EQ(IndexFieldNos(sound.IndexHeader[0]), (std::vector<int>{1, 0}));

  // Copies the sound header and applies one change, so each check below tests a single fault.
  auto with = [&](auto change) {
    auto h = sound;
    change(h);
    return TableHeaderFault(h);
  };
  EXPECT_NE(with([](TTableHeader& h) { h.FieldCount = 0; }), "");
  // A field count of 96 is refused; the other file shows 95 fields can be created.
  EXPECT_NE(with([](TTableHeader& h) { h.FieldCount = 96; }), "");
  EXPECT_NE(with([](TTableHeader& h) { h.IndexCount = 9; }), "");
  EXPECT_NE(with([](TTableHeader& h) { h.IndexCount = -1; }), "");
  EXPECT_NE(with([](TTableHeader& h) { h.RecordTotal = -5; }), "");
  // An index whose first field number is -1 has no fields at all.
  EXPECT_NE(with([](TTableHeader& h) { h.IndexHeader[0].FieldNos[0] = -1; }), "");
  // Field number 2 is refused because the header has only fields 0 and 1.
  EXPECT_NE(with([](TTableHeader& h) { h.IndexHeader[0].FieldNos[1] = 2; }), "");
}

// A record-table block has a 4-byte link and then 1024 items of 5 bytes. Item 1023 is the last in
// the block at 5000, and item 1024 starts the block at 20000 just past its link.
TEST(FileFormatTest, ItemPositionsFollowTheirBlocks) {
  const std::vector<std::int32_t> blocks = {5000, 20000};
  EXPECT_EQ(RecordTabItemPos(blocks, 0), 5004);
  EXPECT_EQ(RecordTabItemPos(blocks, 1023), 5004 + 1023 * 5);
  EXPECT_EQ(RecordTabItemPos(blocks, 1024), 20004);
  // Index-table items are 8 bytes with the same 1024 per block, so item 1025 is the second one
  // after the second block's link: 20004 + 8.
  EXPECT_EQ(IndexTabItemPos(blocks, 1025), 20004 + 8);
}

}  // namespace
}  // namespace dlr::store
