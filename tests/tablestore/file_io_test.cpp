/*
 * Exercises TStoreFileIO end to end on disk files and in-memory streams. It covers creating and
 * opening databases, tables and indexes, and appending, modifying and deleting records. It also
 * covers blob placement, index chains, compression and encryption, locking, exclusive and
 * read-only access, repair of interrupted changes, and refusal of truncated or forged files. Most
 * checks compute exact file offsets from known sizes: a new database is 3821 bytes, a table header
 * 4821, a record-table block 5124 and an index block 8196. MemoryDb, WithCaseTable, AppendCase and
 * RiOrder set up the common table and read its orders. ErrorOf turns a thrown error into its
 * message, or "(no error)" when nothing throws.
 */
#include "tablestore/file/file_io.h"
#include "error_of.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "field_bytes.h"
#include "support/temp_dir.h"
#include "tablestore/codec/password_check.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

using namespace fixtures;

// ---- Values ------------------------------------------------------------------------------

// The text of a string field's record bytes, as UTF-8.
std::string Text(const TFieldValue& v) {
  // String fields are stored as GBK bytes, so they are converted before comparing with UTF-8
  // literals.
  base::GbkCodec codec;
  const auto* p = reinterpret_cast<const char*>(v.data());
  // Fixed-width string fields are zero-padded, so the text ends at the first zero, or at the end
  // of the value if there is none.
  return codec.ToUtf8(std::string_view(p, std::find(p, p + v.size(), '\0') - p));
}

std::vector<TFieldBuffer> Buffers(std::vector<TFieldValue> values) {
  std::vector<TFieldBuffer> out;
  // Each value is marked changed, so append and modify write every field; tests that want a field
  // left alone clear Changed afterwards.
  for (auto& v : values) out.push_back({std::move(v), true});
  return out;
}

using fixtures::ErrorOf;
using fixtures::KindOf;

// Every table, field and record of an open database, read as a user of the store would.
std::size_t ReadEverything(TStoreFileIO& io) {
  std::size_t values = 0;
  for (int t = 0; t < io.TableCount(); ++t) {
    const auto table = io.ReadTableSchema(t);
    const auto records = io.ReadAllRecordTabItems(table.Header);
    for (std::size_t x = 0; x < table.Indexes.size(); ++x)
      io.ReadIndexOrder(table, records, static_cast<int>(x));
    for (const auto& r : TStoreFileIO::LiveRecords(records))
      values += io.ReadRecordData(table, r.DataOffset).size();
  }
  return values;
}

// ---- Fixtures ----------------------------------------------------------------------------

// A database in memory, with the registry that names it.
class MemoryDb {
 public:
  // The stream is registered first to get the name the database is created and opened under.
  // Creation writes straight into stream_, so bytes() shows the file as created.
  explicit MemoryDb(const TDatabaseSettings& settings = {}) {
    name_ = registry_.Register(stream_);
    EXPECT_TRUE(TStoreFileIO::CreateDatabase(name_, TMediumType::mtMemory, &registry_, settings));
  }
  // Memory-medium parameters that point at this object's registry, so the name can be resolved.
  TOpenParams Params() const {
    TOpenParams p;
    p.Medium = TMediumType::mtMemory;
    p.MemoryStreams = &registry_;
    return p;
  }
  // Each call gives a new opener on the same stream, so several openers can share one database,
  // and a reopen reads what earlier openers wrote.
  std::unique_ptr<TStoreFileIO> Open(bool read_only = false) {
    auto io = std::make_unique<TStoreFileIO>();
    auto p = Params();
    p.ReadOnly = read_only;
    io->Open(name_, p);
    return io;
  }
  // Direct access to the stream bytes, so tests can inspect or patch the file under an open
  // database.
  std::vector<std::uint8_t>& bytes() { return stream_.Bytes(); }
  const std::string& name() const { return name_; }
  TMemoryStreams& registry() { return registry_; }

 private:
  TMemoryStreams registry_;
  TMemoryStream stream_;
  std::string name_;
};

using TempDir = dlr::testing::TempDir;

// The record is 4 + 9 + 2 + 20 = 35 bytes: the string of size 8 takes 9 bytes and the memo a
// 20-byte blob reference.
const std::vector<TNewField> kCaseFields = {
    {"Id", TFieldType::ftAutoInc},
    {"Ri", TFieldType::ftString, 8},
    {"Ju", TFieldType::ftSmallint},
    {"Text", TFieldType::ftMemo},
};

// A table "Anli" (Id autoinc, Ri string[8], Ju smallint, Text memo) with an index on Ri.
std::unique_ptr<TStoreFileIO> WithCaseTable(MemoryDb& db) {
  // The autoincrement field gives the table its automatic primary index as index 0, so ByRi
  // becomes index 1.
  auto io = db.Open();
  EXPECT_TRUE(io->CreateTable("Anli", kCaseFields));
  const std::vector<std::string> ri = {"Ri"};
  EXPECT_TRUE(io->CreateIndex("Anli", "ByRi", 0, ri));
  return io;
}

TAppendResult AppendCase(TStoreFileIO& io, std::string_view ri, std::int16_t ju,
                         std::string_view text) {
  // An Id of 0 lets the store assign the next counter value.
  return io.AppendRecordData(0, Buffers({I32(0), Gbk(ri), I16(ju), Gbk(text)}));
}

// The Ri values of the table's live records in the order of index index_no.
std::vector<std::string> RiOrder(TStoreFileIO& io, int index_no = 1) {
  const auto table = io.ReadTableSchema(0);
  const auto records = io.ReadAllRecordTabItems(table.Header);
  std::vector<std::string> out;
  for (const auto& r : io.ReadIndexOrder(table, records, index_no))
    out.push_back(Text(io.ReadRecordField(table, r.DataOffset, 1)));
  return out;
}

// ---- Creating and opening ----------------------------------------------------------------

TEST(StoreFileIOTest, FreshDatabaseIsExactly3821BytesAndReopensWithoutTables) {
  TempDir dir;
  const auto path = dir.File("new.dat");
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  // The size of an empty database, which later tests use as the offset of the first table header.
  EXPECT_EQ(std::filesystem::file_size(path), 3821u);
  // Creating again replaces the file.
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  EXPECT_EQ(std::filesystem::file_size(path), 3821u);

  TStoreFileIO io;
  io.Open(path);
  EXPECT_TRUE(io.Active());
  EXPECT_FALSE(io.ReadOnly());
  EXPECT_EQ(io.TableCount(), 0);
  EXPECT_EQ(io.ReadDBVersion(), "2.1");
  const auto& o = io.DBOptions();
  // Every byte of the random buffer falls between 20 and 122.
  EXPECT_TRUE(std::all_of(o.RandomBuffer.begin(), o.RandomBuffer.end(),
                          [](std::uint8_t b) { return b >= 20 && b <= 122; }));
  // An unencrypted database keeps the check string of the empty password.
  EXPECT_EQ(FixedTextView(o.HashPassword), PasswordCheckString(""));
  EXPECT_EQ(FixedTextView(o.CompressAlgoName), "ZLIB");
  EXPECT_EQ(io.ReadComment(), "");
  // Without encryption any password is accepted.
  EXPECT_TRUE(io.SetPassword("anything"));
  // A new database's extension block equals a default-constructed one.
  EXPECT_EQ(io.ReadExtDataBlock(), TExtDataBlock{});
  io.Close();
  EXPECT_FALSE(io.Active());
}

TEST(StoreFileIOTest, CreationRecordsTheOptionsAsGiven) {
  TDatabaseSettings s;
  s.CompressBlob = true;
  s.CompressLevel = TCompressLevel::clSuperFast;
  s.Encrypt = true;
  s.EncryptAlgoName = "Twofish";
  s.Password = "秘密";
  s.CRC32 = true;
  MemoryDb db(s);
  ASSERT_EQ(db.bytes().size(), 3821u);
  // The options are decoded straight from the stream bytes, so this checks what was written, not
  // what an opener reports.
  const auto o = DecodeDBOptions(std::span(db.bytes()).subspan(kDBOptionsPos, kDBOptionsSize));
  EXPECT_EQ(o.CompressBlob, 1);
  // The level clSuperFast is stored as 3.
  EXPECT_EQ(o.CompressLevel, 3);
  EXPECT_EQ(o.Encrypt, 1);
  // Settings give no encryption mode, and the stored mode is 0.
  EXPECT_EQ(o.EncryptMode, 0);
  EXPECT_EQ(FixedTextView(o.EncryptAlgoName), "Twofish");
  EXPECT_EQ(o.CRC32, 1);
  EXPECT_EQ(FixedTextView(o.HashPassword), PasswordCheckString("秘密"));
  // The comment area holds enciphered zeros.
  const auto comments = std::span(db.bytes()).subspan(kExtDataBlockPos, kCommentsSize);
  EXPECT_TRUE(std::any_of(comments.begin(), comments.end(), [](auto b) { return b != 0; }));
}

TEST(StoreFileIOTest, CreationRefusesUnknownAlgorithmsOnlyWhenTheirOptionIsOn) {
  TMemoryStreams registry;
  TMemoryStream stream;
  const auto name = registry.Register(stream);
  TDatabaseSettings s;
  // With compression off the name is not looked up, so creation succeeds.
  s.CompressAlgoName = "nonesuch";  // compression off: not looked up
  EXPECT_TRUE(TStoreFileIO::CreateDatabase(name, TMediumType::mtMemory, &registry, s));
  s.CompressBlob = true;
  EXPECT_EQ(ErrorOf([&] {
              (void)TStoreFileIO::CreateDatabase(name, TMediumType::mtMemory, &registry, s);
            }),
            "Compression algorithm module 'nonesuch' not found");
  // Settings are reset so only the unknown encryption name can cause the failure.
  s = {};
  s.Encrypt = true;
  s.EncryptAlgoName = "Rot13";
  EXPECT_EQ(ErrorOf([&] {
              (void)TStoreFileIO::CreateDatabase(name, TMediumType::mtMemory, &registry, s);
            }),
            "Encryption algorithm module 'Rot13' not found");
  // An unregistered memory name and a path in a missing directory make creation return false
  // rather than throw.
  EXPECT_FALSE(TStoreFileIO::CreateDatabase(":7", TMediumType::mtMemory, &registry, {}));
  EXPECT_FALSE(
      TStoreFileIO::CreateDatabase("/nonexistent-dir/x.dat", TMediumType::mtDisk, nullptr, {}));
}

TEST(StoreFileIOTest, VersionsAreComparedAsNumbers) {
  struct Case {
    const char* version;
    const char* error;  // nullptr: opens
  };
  const Case cases[] = {
      {"2.1", nullptr},
      {"2.0", nullptr},
      {"2", nullptr},
      {"2.10", "Version of database file is too High"},
      {"3.0", "Version of database file is too High"},
      {"10.0", "Version of database file is too High"},
      {"1.00", "Version 1.x is not compatible"},
      {"1.5", "Version 1.x is not compatible"},
  };
  for (const auto& c : cases) {
    MemoryDb db;
    // The version occupies bytes 7 to 11 of the file header; it is cleared before each value is
    // written.
    std::fill_n(db.bytes().begin() + 7, 5, 0);
    // Versions compare part by part as integers: "2.10" has minor part 10, above 1, so it is too
    // high, though as a decimal it would equal 2.1. "2" with no minor part opens, and any major 1
    // is refused.
    std::copy_n(c.version, std::strlen(c.version), db.bytes().begin() + 7);
    const auto error = ErrorOf([&] { db.Open(); });
    EXPECT_EQ(error, c.error ? c.error : "(no error)") << c.version;
  }
  MemoryDb db;
  // A version that is not numeric counts as a corrupt file, not a version error.
  std::copy_n("x.y", 3, db.bytes().begin() + 7);
  EXPECT_EQ(KindOf([&] { db.Open(); }), ErrorKind::kCorrupt);
}

TEST(StoreFileIOTest, OpenFailuresLeaveNothingOpen) {
  TempDir dir;
  const auto missing = dir.File("missing.dat");
  const auto junk = dir.File("junk.dat");
  {
    // 5000 bytes of 'x': long enough to be read, but not a database.
    auto s = TDiskStream::Open(junk, TDiskStream::Access::CreateNew);
    const std::vector<std::uint8_t> bytes(5000, 'x');
    ASSERT_TRUE(s->WriteAt(0, bytes));
  }
  MemoryDb db;
  TStoreFileIO io;
  struct Case {
    std::string name;
    TOpenParams params;
    std::string error;
  };
  // A missing disk file, a junk file, malformed memory names ("noname" and a bare ":"), and a
  // well-formed memory name that was never registered.
  const std::vector<Case> cases = {
      {missing, {}, "Cannot open file " + missing},
      {junk, {}, "Database file '" + junk + "' is not a valid database"},
      {"noname", db.Params(), "Invalid database name 'noname'"},
      {":", db.Params(), "Invalid database name ':'"},
      {":ff", db.Params(), "Cannot open file :ff"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { io.Open(c.name, c.params); }), c.error);
    // Each failed Open leaves the object inactive, so the same object can be tried again.
    EXPECT_FALSE(io.Active());
  }
  // A memory database opened without a registry cannot be found.
  TOpenParams no_registry;
  no_registry.Medium = TMediumType::mtMemory;
  // The registered name is not found when the parameters carry no registry.
  EXPECT_EQ(ErrorOf([&] { io.Open(db.name(), no_registry); }), "Cannot open file " + db.name());
  // Open on an open object does nothing.
  io.Open(db.name(), db.Params());
  // This Open on an object already open is ignored, so DatabaseName still reports the memory
  // database.
  io.Open(missing);
  EXPECT_EQ(io.DatabaseName(), db.name());
}

TEST(StoreFileIOTest, DatabaseMayStartAtAnOffsetInItsMedium) {
  MemoryDb db;
  { auto io = WithCaseTable(db); }
  // 100 foreign bytes are put before the database, and StartOffset tells the opener where the
  // database begins.
  db.bytes().insert(db.bytes().begin(), 100, std::uint8_t{0xEE});
  TStoreFileIO io;
  auto p = db.Params();
  p.StartOffset = 100;
  io.Open(db.name(), p);
  const auto r = AppendCase(io, "甲子", 3, "memo");
  // Offsets inside the file are relative to the start offset: 3821 + 4821 + 5124 = 13766, with no
  // 100 added.
  EXPECT_EQ(r.DataOffset, static_cast<std::int32_t>(3821 + 4821 + 5124));
  // The append adds the record-table block, the 35-byte record, a 64-byte reservation for the
  // 4-byte memo, and two index blocks.
  EXPECT_EQ(db.bytes().size(), 100u + 3821 + 4821 + 5124 + (4 + 9 + 2 + 20) + 64 + 2 * 8196);
  // The 100 foreign bytes in front must be left unchanged.
  EXPECT_EQ(std::vector<std::uint8_t>(db.bytes().begin(), db.bytes().begin() + 100),
            std::vector<std::uint8_t>(100, 0xEE));
  const auto table = io.ReadTableSchema(0);
  EXPECT_EQ(Text(io.ReadRecordField(table, r.DataOffset, 1)), "甲子");
}

// ---- Tables and indexes ------------------------------------------------------------------

TEST(StoreFileIOTest, CreateTableChecksItsInputInOrder) {
  MemoryDb db;
  auto io = db.Open();
  // Names are limited to 32 characters, so 33 is refused.
  const std::string long_name(33, 'n');
  // 95 fields are accepted; the 96th in too_many gives "Too many fields".
  std::vector<TNewField> many(95, {"", TFieldType::ftInteger});
  for (std::size_t i = 0; i < many.size(); ++i) many[i].Name = "F" + std::to_string(i);
  auto too_many = many;
  too_many.push_back({"Extra", TFieldType::ftInteger});
  struct Case {
    std::string table;
    std::vector<TNewField> fields;
    std::string error;
  };
  // Failures are reported in order: table name, field count, then each field's type, name and
  // size, then duplicates. An empty field list counts as a missing field name.
  const std::vector<Case> cases = {
      {"", {{"a", TFieldType::ftInteger}}, "Invalid table name ''"},
      {"a\tb", {{"a", TFieldType::ftInteger}}, "Invalid table name 'a\tb'"},
      {long_name, {{"a", TFieldType::ftInteger}}, "Invalid table name '" + long_name + "'"},
      {"T", too_many, "Too many fields"},
      {"T", {}, "Field name expected"},
      {"T", {{"a", TFieldType::ftBCD}}, "Field 'a' is of an unsupported type"},
      {"T", {{"a", TFieldType::ftWideString, 10}}, "Field 'a' is of an unsupported type"},
      {"T", {{"", TFieldType::ftInteger}}, "Invalid field name ''"},
      {"T", {{long_name, TFieldType::ftInteger}}, "Invalid field name '" + long_name + "'"},
      {"T", {{"s", TFieldType::ftString, 0}}, "Invalid field size"},
      {"T", {{"s", TFieldType::ftFixedChar, 8193}}, "Invalid field size"},
      {"T", {{"b", TFieldType::ftBlob, 4}}, "Invalid field size"},
      {"T", {{"a", TFieldType::ftInteger}, {"A", TFieldType::ftDate}}, "Duplicate field name 'A'"},
      {"T",
       {{"a", TFieldType::ftAutoInc}, {"b", TFieldType::ftAutoInc}},
       "Duplicate AutoInc field"},
      // The checks go field by field: the type of the first field before the name of the second.
      {"T",
       {{"a", TFieldType::ftBCD}, {"", TFieldType::ftInteger}},
       "Field 'a' is of an unsupported type"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { (void)io->CreateTable(c.table, c.fields); }), c.error) << c.table;
  // None of the refused calls left a table behind or grew the file.
  EXPECT_EQ(io->TableCount(), 0);
  EXPECT_EQ(db.bytes().size(), 3821u);

  EXPECT_TRUE(io->CreateTable("T", many));
  EXPECT_EQ(io->ReadTableSchema(0).Fields.size(), 95u);
  // Table names compare without regard to case, so "t" repeats "T".
  EXPECT_EQ(ErrorOf([&] {
              (void)io->CreateTable("t", {{{"a", TFieldType::ftInteger}}});
            }),
            "Duplicate table name 't'");
  // A non-string field's size is not kept.
  EXPECT_TRUE(
      io->CreateTable("U", {{{"a", TFieldType::ftInteger, 77}, {"名", TFieldType::ftString, 32}}}));
  const auto u = io->ReadTableSchema(1);
  EXPECT_EQ(u.Fields[0].Size, 0);
  EXPECT_EQ(u.Fields[1].Name, "名");
  EXPECT_EQ(u.Fields[1].Size, 32);
  // FindTable ignores case and returns -1 when no table matches.
  EXPECT_EQ(io->FindTable("u"), 1);
  EXPECT_EQ(io->FindTable("V"), -1);
}

TEST(StoreFileIOTest, TableCountStopsAt256) {
  MemoryDb db;
  auto io = db.Open();
  const std::vector<TNewField> one = {{"a", TFieldType::ftInteger}};
  // 256 tables fit; the 257th is refused below.
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(io->CreateTable("T" + std::to_string(i), one));
  EXPECT_EQ(ErrorOf([&] { (void)io->CreateTable("Last", one); }), "Too many tables");
  // A second opener reads the full table tab from the file.
  auto again = db.Open();
  EXPECT_EQ(again->TableCount(), 256);
  EXPECT_EQ(again->TableName(255), "T255");
}

TEST(StoreFileIOTest, TableLandsAtTheEndWithItsAutoIncPrimaryIndex) {
  MemoryDb db;
  auto io = db.Open();
  ASSERT_TRUE(io->CreateTable("Anli", kCaseFields));
  // Creating a table appends exactly one 4821-byte header at the old end of the file.
  EXPECT_EQ(db.bytes().size(), 3821u + 4821);
  const auto tab = DecodeTableTab(std::span(db.bytes()).subspan(kTableTabPos, kTableTabSize));
  EXPECT_EQ(tab.TableCount, 1);
  // The table tab records the header at offset 3821, the old end of the file.
  EXPECT_EQ(tab.TableHeaderOffset[0], 3821);
  const auto table = io->ReadTableSchema(0);
  ASSERT_EQ(table.Indexes.size(), 1u);
  // The automatic primary index takes the name of the autoincrement field and indexes field 0
  // alone.
  EXPECT_EQ(table.Indexes[0].Name, "Id");
  EXPECT_EQ(table.Indexes[0].Options, tiPrimary);
  EXPECT_EQ(table.Indexes[0].FieldNos, std::vector<int>{0});
  // Before any record is appended, the index's first-block offset is the end of the file, 8642.
  EXPECT_EQ(table.Header.IndexHeader[0].FirstBlockOffset, 3821 + 4821);
  EXPECT_EQ(table.Header.IndexHeader[0].HeadRecord, 0);
  EXPECT_EQ(table.AutoIncField, 0);
  // RecordSize matches the 35 bytes worked out for kCaseFields.
  EXPECT_EQ(table.RecordSize, 4u + 9 + 2 + 20);
}

TEST(StoreFileIOTest, CreateIndexChecksItsInput) {
  MemoryDb db;
  auto io = db.Open();
  ASSERT_TRUE(io->CreateTable("Anli", kCaseFields));
  using Names = std::vector<std::string>;
  struct Case {
    std::string table, index;
    std::uint8_t options;
    Names fields;
    std::string error;
  };
  // Index names are checked before the table is looked up. "id" collides with the automatic index
  // "Id" regardless of case, and a second primary index is refused. Field lists may not be empty,
  // contain an empty name, repeat a field in another case, name a missing field, or hold more than
  // the eight slots of FieldNos.
  const std::vector<Case> cases = {
      {"Anli", "", 0, {"Ri"}, "Invalid index name ''"},
      {"Anli",
       std::string(33, 'i'),
       0,
       {"Ri"},
       "Invalid index name '" + std::string(33, 'i') + "'"},
      {"Nope", "X", 0, {"Ri"}, "Table 'Nope' not found"},
      {"Anli", "id", 0, {"Ri"}, "Duplicate index name 'id'"},
      {"Anli", "X", tiPrimary, {"Ri"}, "Duplicate primary index"},
      {"Anli", "X", 0, {}, "Field name expected"},
      {"Anli", "X", 0, {"Ri", ""}, "Field name expected"},
      {"Anli", "X", 0, {"Ri", "ri"}, "Duplicate field name 'ri'"},
      {"Anli", "X", 0, {"Gan"}, "Field 'Gan' not found"},
      {"Anli", "X", 0, {"Ri", "Ju", "Text", "Id", "a", "b", "c", "d", "e"}, "Too many fields"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ErrorOf([&] { (void)io->CreateIndex(c.table, c.index, c.options, c.fields); }),
              c.error)
        << c.index;
  // Seven more indexes plus the automatic one make eight, the limit; the ninth below is refused.
  for (int i = 1; i < 8; ++i)
    ASSERT_TRUE(io->CreateIndex("anli", "I" + std::to_string(i), 0, Names{"Ju", "Ri"}));
  EXPECT_EQ(ErrorOf([&] { (void)io->CreateIndex("Anli", "I9", 0, Names{"Ri"}); }),
            "Too many indexes");
  const auto table = io->ReadTableSchema(0);
  // FieldNos keep the order the names were given: Ju is field 2, Ri field 1.
  EXPECT_EQ(table.Indexes[7].FieldNos, (std::vector<int>{2, 1}));
  EXPECT_EQ(table.FindIndex("i7"), 7);
}

TEST(StoreFileIOTest, IndexCannotBeAddedToATableThatEverHeldARecord) {
  MemoryDb db;
  auto io = WithCaseTable(db);
  const auto r = AppendCase(*io, "甲子", 1, "");
  // Deleting the only record does not reopen the table to new indexes; RecordTotal still counts
  // it.
  io->DeleteRecordData(0, r.RecIndex);
  EXPECT_EQ(
      ErrorOf([&] { (void)io->CreateIndex("Anli", "ByJu", 0, std::vector<std::string>{"Ju"}); }),
      "Fail to create index");
}

// ---- Records -------------------------------------------------------------------------------

TEST(StoreFileIOTest, EveryFieldTypeRoundTrips) {
  MemoryDb db;
  auto io = db.Open();
  const std::vector<TNewField> fields = {
      {"s", TFieldType::ftString, 10},    {"i16", TFieldType::ftSmallint},
      {"i32", TFieldType::ftInteger},     {"w", TFieldType::ftWord},
      {"b", TFieldType::ftBoolean},       {"f", TFieldType::ftFloat},
      {"c", TFieldType::ftCurrency},      {"d", TFieldType::ftDate},
      {"t", TFieldType::ftTime},          {"dt", TFieldType::ftDateTime},
      {"blob", TFieldType::ftBlob},       {"memo", TFieldType::ftMemo},
      {"g", TFieldType::ftGraphic},       {"fm", TFieldType::ftFmtMemo},
      {"fc", TFieldType::ftFixedChar, 4}, {"li", TFieldType::ftLargeint},
  };
  ASSERT_TRUE(io->CreateTable("All", fields));
  const std::string binary("\0\1\2\xff", 4);
  // One value per field, in field order; integer, boolean and date fields are given in their
  // stored byte widths.
  const auto values = std::vector<TFieldValue>{Gbk("六壬"),
                                               I16(-12),
                                               I32(123456),
                                               I16(-1),
                                               I16(1),
                                               F64(3.25),
                                               F64(-0.5),
                                               I32(730000),
                                               I32(86399999),
                                               F64(730000.0 * 86400000 + 5),
                                               Bytes(binary),
                                               Gbk("课传"),
                                               Bytes(std::string(5000, 'g')),
                                               Bytes(""),
                                               Gbk("甲"),
                                               I64(-(std::int64_t{1} << 50))};
  const auto r = io->AppendRecordData(0, Buffers(values));
  auto reopened = db.Open();
  const auto table = reopened->ReadTableSchema(0);
  const auto got = reopened->ReadRecordData(table, r.DataOffset);
  ASSERT_EQ(got.size(), values.size());
  EXPECT_EQ(Text(got[0]), "六壬");
  // A string field of size 10 comes back as its full 11 stored bytes, zero-padded after the text.
  EXPECT_EQ(got[0].size(), 11u);
  for (std::size_t i : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15}) EXPECT_EQ(got[i], values[i]) << i;
  // Blob-like fields, including the empty one and the 5000-byte one, return their exact bytes.
  for (std::size_t i : {10, 11, 12, 13}) EXPECT_EQ(got[i], values[i]) << i;
  EXPECT_EQ(Text(got[14]), "甲");
  // By the position of the record-table item too.
  const auto records = reopened->ReadAllRecordTabItems(table.Header);
  // ReadFieldData reads one field through the position of a record-table item; field 2 is the
  // integer.
  EXPECT_EQ(reopened->ReadFieldData(RecordTabItemPos(records.BlockOffsets, 0), table, 2),
            I32(123456));
}

TEST(StoreFileIOTest, LongStringsAreCutAtACharacterBoundaryAndBooleansStoredAsOne) {
  MemoryDb db;
  auto io = db.Open();
  ASSERT_TRUE(
      io->CreateTable("T", {{{"s", TFieldType::ftString, 5}, {"b", TFieldType::ftBoolean}}}));
  // "甲乙丙" is six GBK bytes; five would split 丙.
  const auto r = io->AppendRecordData(0, Buffers({Gbk("甲乙丙"), I16(0x0200)}));
  const auto table = io->ReadTableSchema(0);
  const auto record =
      std::span(db.bytes()).subspan(static_cast<std::size_t>(r.DataOffset), table.RecordSize);
  // The string field is 6 bytes wide: only 甲乙 (four bytes) is kept, because keeping five would
  // split 丙.
  EXPECT_EQ(Text(TFieldValue(record.begin(), record.begin() + 6)), "甲乙");
  // Bytes 4 and 5 are zero padding after the cut text.
  EXPECT_EQ(record[4], 0);
  EXPECT_EQ(record[5], 0);
  // The boolean at bytes 6 and 7 is stored as 1, not as the value given.
  EXPECT_EQ(record[6], 1);
  EXPECT_EQ(record[7], 0);
}

TEST(StoreFileIOTest, FirstAppendLaysOutBlockRecordBlobAndIndexBlocksAtTheEnd) {
  MemoryDb db;
  auto io = WithCaseTable(db);
  const std::int64_t header = 3821;
  const auto r = AppendCase(*io, "甲子", 7, std::string(70, 'm'));
  const std::int64_t rec_block = header + 4821;
  // The first append places, in this order at the end of the file, the record-table block (5124),
  // the record (35), the memo reservation (70 rounds up to 128), and one 8196-byte block per
  // index.
  const std::int64_t record = rec_block + 5124;
  const std::int64_t blob = record + 35;
  const std::int64_t index_blocks = blob + 128;
  EXPECT_EQ(r.RecIndex, 0);
  EXPECT_EQ(r.DataOffset, record);
  // The first automatic value is 1 when the counter starts at 0.
  EXPECT_EQ(r.AutoIncValue, 1);
  EXPECT_EQ(static_cast<std::int64_t>(db.bytes().size()), index_blocks + 2 * 8196);
  const auto table = io->ReadTableSchema(0);
  EXPECT_EQ(table.Header.RecTabOffset, rec_block);
  EXPECT_EQ(table.Header.RecordTotal, 1);
  EXPECT_EQ(table.Header.AutoIncCounter, 1);
  EXPECT_EQ(table.Header.IndexHeader[0].FirstBlockOffset, index_blocks);
  EXPECT_EQ(table.Header.IndexHeader[1].FirstBlockOffset, index_blocks + 8196);
  const auto& b = db.bytes();
  // The record-table block's link is 0 while it is the only block.
  EXPECT_EQ(GetInt32(b, rec_block), 0);
  // The first item follows the 4-byte link and points at the record.
  EXPECT_EQ(DecodeRecordTabItem(std::span(b).subspan(rec_block + 4, 5)),
            (TRecordTabItem{static_cast<std::int32_t>(record), 0}));
  // The memo's blob reference sits at byte 15 of the record, after Id (4), Ri (9) and Ju (2).
  const auto ref = DecodeBlobRef(std::span(b).subspan(record + 15, 20));
  EXPECT_EQ(ref, (TBlobRef{static_cast<std::int32_t>(blob), 70, 128, {0, 0}}));
  // The unused part of the reservation, from byte 70 to 128, is zeroed.
  EXPECT_TRUE(
      std::all_of(b.begin() + blob + 70, b.begin() + blob + 128, [](auto x) { return x == 0; }));
  // In each index block the first item has Next -1, ending the one-record chain.
  for (int x = 0; x < 2; ++x)
    EXPECT_EQ(DecodeIndexTabItem(std::span(b).subspan(index_blocks + x * 8196 + 4, 8)),
              (TIndexTabItem{0, -1}));
}

TEST(StoreFileIOTest, BlobsReserveTheNextMultipleOf64) {
  MemoryDb db;
  auto io = db.Open();
  ASSERT_TRUE(io->CreateTable(
      "B", {{{"a", TFieldType::ftBlob}, {"b", TFieldType::ftBlob}, {"c", TFieldType::ftBlob}}}));
  const auto r = io->AppendRecordData(
      0, Buffers({Bytes(""), Bytes(std::string(64, 'x')), Bytes(std::string(65, 'y'))}));
  const auto& bytes = db.bytes();
  // The record is three 20-byte references, and the first blob follows it directly.
  const std::int64_t first = r.DataOffset + 60;
  // Lengths 0, 64 and 65 reserve 64, 128 and 128 bytes.
  const std::pair<std::int32_t, std::int32_t> expected[] = {{0, 64}, {64, 128}, {65, 128}};
  std::int64_t at = first;
  for (int i = 0; i < 3; ++i) {
    const auto ref = DecodeBlobRef(std::span(bytes).subspan(r.DataOffset + 20 * i, 20));
    EXPECT_EQ(ref.Offset, at) << i;
    EXPECT_EQ(ref.Length, expected[i].first) << i;
    EXPECT_EQ(ref.Reserved, expected[i].second) << i;
    // Each blob starts where the previous reservation ends.
    at += ref.Reserved;
  }
  // The table has no indexes, so the file ends at the last reservation.
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), at);
}

TEST(StoreFileIOTest, The1025thRecordStartsASecondBlockAndTheFirst1024StayPut) {
  MemoryDb db;
  auto io = db.Open();
  ASSERT_TRUE(io->CreateTable("N", {{{"n", TFieldType::ftInteger}}}));
  ASSERT_TRUE(io->CreateIndex("N", "ByN", tiDescending, std::vector<std::string>{"n"}));
  std::vector<TAppendResult> appended;
  for (int i = 0; i < 1024; ++i) appended.push_back(io->AppendRecordData(0, Buffers({I32(i)})));
  auto table = io->ReadTableSchema(0);
  const auto before = io->ReadAllRecordTabItems(table.Header);
  ASSERT_EQ(before.BlockOffsets.size(), 1u);
  // A copy of the full first record-table block: a 4-byte link and 1024 five-byte items.
  const auto first_block =
      std::vector<std::uint8_t>(db.bytes().begin() + before.BlockOffsets[0],
                                db.bytes().begin() + before.BlockOffsets[0] +
                                    static_cast<std::ptrdiff_t>(kRecordTabBlockSize));

  const auto end = static_cast<std::int32_t>(db.bytes().size());
  const auto r = io->AppendRecordData(0, Buffers({I32(1024)}));
  EXPECT_EQ(r.RecIndex, 1024);
  // The new record goes behind the new 5124-byte record-table block placed at the old end.
  EXPECT_EQ(r.DataOffset, end + 5124);  // behind its new record-table block
  table = io->ReadTableSchema(0);
  const auto after = io->ReadAllRecordTabItems(table.Header);
  ASSERT_EQ(after.BlockOffsets.size(), 2u);
  EXPECT_EQ(after.BlockOffsets[1], end);
  EXPECT_EQ(after.Items.size(), 1025u);
  // The first block's link now holds the offset of the second block.
  EXPECT_EQ(GetInt32(db.bytes(), before.BlockOffsets[0]), end);  // the link
  // Apart from the link, the first block is unchanged.
  EXPECT_TRUE(std::equal(first_block.begin() + 4, first_block.end(),
                         db.bytes().begin() + before.BlockOffsets[0] + 4));
  // Earlier records keep their data offsets; nothing is moved.
  for (int i = 0; i < 1024; ++i)
    EXPECT_EQ(after.Items[static_cast<std::size_t>(i)].DataOffset,
              appended[static_cast<std::size_t>(i)].DataOffset);
  // The new largest value heads the descending index.
  EXPECT_EQ(r.IndexPositions, std::vector<std::size_t>{0});
  const auto order = io->ReadIndexOrder(table, after, 0);
  ASSERT_EQ(order.size(), 1025u);
  EXPECT_EQ(order.front().RecIndex, 1024);
  EXPECT_EQ(order.back().RecIndex, 0);
  // The index table also grew a second block for its 1025th item.
  EXPECT_EQ(io->ReadAllIndexTabItems(table.Header, 0).BlockOffsets.size(), 2u);
}

TEST(StoreFileIOTest, IndexChainsKeepKeyOrderAndAppendOrderAmongEqualKeys) {
  MemoryDb db;
  auto io = WithCaseTable(db);
  ASSERT_TRUE(io->CreateIndex("Anli", "ByJuDesc", tiDescending, std::vector<std::string>{"Ju"}));
  // ByRi order follows the GBK byte order, which for these characters is the pinyin order.
  const std::vector<std::pair<std::string, std::int16_t>> rows = {{"丙", 3}, {"甲", 1}, {"乙", 2},
                                                                  {"甲", 5}, {"丁", 4}, {"甲", 6}};
  for (const auto& [ri, ju] : rows) AppendCase(*io, ri, ju, "");
  // Pinyin order: bing, ding, jia, yi.
  EXPECT_EQ(RiOrder(*io), (std::vector<std::string>{"丙", "丁", "甲", "甲", "甲", "乙"}));
  const auto table = io->ReadTableSchema(0);
  const auto records = io->ReadAllRecordTabItems(table.Header);
  std::vector<std::int32_t> jia;
  for (const auto& r : io->ReadIndexOrder(table, records, 1))
    if (Text(io->ReadRecordField(table, r.DataOffset, 1)) == "甲") jia.push_back(r.RecIndex);
  // Every 甲 went behind the ones before it, the third too, although the binary search over
  // [丙 丁 甲1 甲3 乙] meets 甲1 first.
  EXPECT_EQ(jia, (std::vector<std::int32_t>{1, 3, 5}));
  std::vector<std::int16_t> ju;
  for (const auto& r : io->ReadIndexOrder(table, records, 2))
    ju.push_back(GetInt16(io->ReadRecordField(table, r.DataOffset, 2), 0));
  // ByJuDesc lists Ju from largest to smallest.
  EXPECT_EQ(ju, (std::vector<std::int16_t>{6, 5, 4, 3, 2, 1}));
  // The auto-increment index in counter order.
  std::vector<std::int32_t> ids;
  for (const auto& r : io->ReadIndexOrder(table, records, 0))
    ids.push_back(GetInt32(io->ReadRecordField(table, r.DataOffset, 0), 0));
  // Index 0, the automatic primary index, follows the assigned Id values 1 to 6.
  EXPECT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
}

TEST(StoreFileIOTest, AutoIncLeftZeroTakesTheNextValueAndALargerOneRaisesTheCounter) {
  MemoryDb db;
  auto io = WithCaseTable(db);
  std::vector<std::int32_t> got;
  // With Id 0 each append takes the counter plus one.
  for (int i = 0; i < 7; ++i) got.push_back(AppendCase(*io, "甲", 1, "").AutoIncValue);
  EXPECT_EQ(got, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6, 7}));
  // An explicit Id of 100, above the counter, is kept and raises the counter to 100.
  EXPECT_EQ(io->AppendRecordData(0, Buffers({I32(100), Gbk("乙"), I16(1), Bytes("")})).AutoIncValue,
            100);
  EXPECT_EQ(io->ReadTableSchema(0).Header.AutoIncCounter, 100);
  // An explicit Id of 50 is kept but does not lower the counter.
  EXPECT_EQ(io->AppendRecordData(0, Buffers({I32(50), Gbk("丙"), I16(1), Bytes("")})).AutoIncValue,
            50);
  EXPECT_EQ(io->ReadTableSchema(0).Header.AutoIncCounter, 100);
  // The next automatic value continues from 100.
  EXPECT_EQ(AppendCase(*io, "丁", 1, "").AutoIncValue, 101);
}

TEST(StoreFileIOTest, DeletedRecordsStayInTheChainsButLeaveTheOrders) {
  MemoryDb db;
  auto io = WithCaseTable(db);
  // ByRi order is 丙 甲 乙, so record 2 (丙) heads the chain.
  for (const char* ri : {"甲", "乙", "丙"}) AppendCase(*io, ri, 1, "");
  io->DeleteRecordData(0, 2);  // 丙, the head of ByRi
  EXPECT_EQ(RiOrder(*io), (std::vector<std::string>{"甲", "乙"}));
  // A record already deleted, and one past the last record, are both not found.
  EXPECT_EQ(ErrorOf([&] { io->DeleteRecordData(0, 2); }), "Bookmark not found");
  EXPECT_EQ(ErrorOf([&] { io->DeleteRecordData(0, 3); }), "Bookmark not found");
  // A new first record goes in front of the deleted head, which stays in the chain.
  AppendCase(*io, "阿", 1, "");
  EXPECT_EQ(RiOrder(*io), (std::vector<std::string>{"阿", "甲", "乙"}));
  auto table = io->ReadTableSchema(0);
  // The new record 3 is the head, and its Next is deleted record 2.
  EXPECT_EQ(table.Header.IndexHeader[1].HeadRecord, 3);
  EXPECT_EQ(io->ReadAllIndexTabItems(table.Header, 1).Items[3].Next, 2);
  // LiveRecords drops the deleted record: 3 of the 4 slots.
  EXPECT_EQ(TStoreFileIO::LiveRecords(io->ReadAllRecordTabItems(table.Header)).size(), 3u);
  // All deleted: no live records, the table still has its four slots.
  for (std::int32_t k : {0, 1, 3}) io->DeleteRecordData(0, k);
  table = io->ReadTableSchema(0);
  EXPECT_TRUE(TStoreFileIO::LiveRecords(io->ReadAllRecordTabItems(table.Header)).empty());
  EXPECT_TRUE(RiOrder(*io).empty());
  // Deletion keeps the slots: RecordTotal stays 4.
  EXPECT_EQ(table.Header.RecordTotal, 4);
}

TEST(StoreFileIOTest, ModifyMovesTheRecordInEveryIndexItsKeyChanges) {
  MemoryDb db;
  auto io = WithCaseTable(db);
  // ByRi order is 丙 丁 甲 乙; after deleting 丙 the live order is 丁 甲 乙.
  for (const char* ri : {"甲", "乙", "丙", "丁"}) AppendCase(*io, ri, 1, "");
  io->DeleteRecordData(0, 2);  // 丙: the predecessor of 丁 in the chain is now a deleted record
  auto fields = Buffers({I32(0), Gbk("子"), I16(9), Bytes("")});
  // Only Ri is marked changed, so Id, Ju and Text keep their stored values.
  for (auto& f : fields) f.Changed = false;
  fields[1].Changed = true;
  // 丁 becomes 子 (zi, after yi): from the head to the end.
  const auto moved = io->ModifyRecordData(0, 3, fields);
  ASSERT_EQ(moved.Indexes.size(), 2u);
  EXPECT_FALSE(moved.Indexes[0].Moved);  // Id unchanged
  EXPECT_TRUE(moved.Indexes[1].Moved);
  // Positions count live records only: 丁 moves from 0 to 2, past 甲 and 乙.
  EXPECT_EQ(moved.Indexes[1].OldPosition, 0u);
  EXPECT_EQ(moved.Indexes[1].NewPosition, 2u);
  EXPECT_EQ(RiOrder(*io), (std::vector<std::string>{"甲", "乙", "子"}));
  // The Ju field was not marked changed, so it kept its value.
  auto table = io->ReadTableSchema(0);
  const auto records = io->ReadAllRecordTabItems(table.Header);
  // The Ju of record 3 is still 1, not the 9 in the unchanged buffer.
  EXPECT_EQ(io->ReadRecordField(table, records.Items[3].DataOffset, 2), I16(1));
  // A key that keeps its place does not move.
  fields[1].Data = Gbk("中");  // zhong, still after yi
  // 中 still sorts after 乙, so the record keeps position 2.
  EXPECT_FALSE(io->ModifyRecordData(0, 3, fields).Indexes[1].Moved);
  // To the front, and the chain on disk agrees after reopening.
  fields[1].Data = Gbk("阿");
  // 阿 sorts first and moves the record to the front.
  EXPECT_EQ(io->ModifyRecordData(0, 3, fields).Indexes[1].NewPosition, 0u);
  auto again = db.Open();
  EXPECT_EQ(RiOrder(*again), (std::vector<std::string>{"阿", "甲", "乙"}));
  // A fresh opener finds record 3 as the head in the file.
  EXPECT_EQ(again->ReadTableSchema(0).Header.IndexHeader[1].HeadRecord, 3);
  EXPECT_EQ(ErrorOf([&] { io->ModifyRecordData(0, 2, fields); }), "Bookmark not found");
  // A buffer list shorter than the table's four fields is refused with the generic error.
  EXPECT_EQ(ErrorOf([&] { io->ModifyRecordData(0, 0, Buffers({I32(0)})); }), "General error");
}

TEST(StoreFileIOTest, ModifyWithAnUnchangedKeyKeepsThePlaceAmongEqualKeys) {
  MemoryDb db;
  auto io = WithCaseTable(db);
  // Three records share the key 甲; equal keys keep append order 0, 1, 2.
  for (int i = 0; i < 3; ++i) AppendCase(*io, "甲", static_cast<std::int16_t>(i), "");
  const auto jia_order = [&] {
    const auto table = io->ReadTableSchema(0);
    std::vector<std::int32_t> out;
    for (const auto& r : io->ReadIndexOrder(table, io->ReadAllRecordTabItems(table.Header), 1))
      out.push_back(r.RecIndex);
    return out;
  };
  ASSERT_EQ(jia_order(), (std::vector<std::int32_t>{0, 1, 2}));
  // The key field is written again with the same value: the record stays first, where an
  // insert by key would put it last.
  auto fields = Buffers({I32(0), Gbk("甲"), I16(9), Bytes("changed")});
  fields[0].Changed = false;
  // Rewriting an equal key leaves the record in place, not behind its equals.
  EXPECT_FALSE(io->ModifyRecordData(0, 0, fields).Indexes[1].Moved);
  EXPECT_EQ(jia_order(), (std::vector<std::int32_t>{0, 1, 2}));
  // A record that leaves its equals and comes back goes behind them.
  fields[1].Data = Gbk("丙");  // bing, before jia: still first
  EXPECT_FALSE(io->ModifyRecordData(0, 0, fields).Indexes[1].Moved);
  fields[1].Data = Gbk("甲");
  // Returning to 甲 counts as a new key and places the record after the equal keys already there.
  const auto back = io->ModifyRecordData(0, 0, fields).Indexes[1];
  EXPECT_TRUE(back.Moved);
  EXPECT_EQ(back.NewPosition, 2u);
  EXPECT_EQ(jia_order(), (std::vector<std::int32_t>{1, 2, 0}));
}

TEST(StoreFileIOTest, ModifiedBlobsStayWhenTheyFitAndMoveWhenTheyDoNot) {
  MemoryDb db;
  auto io = WithCaseTable(db);
  // The second record's data is written after the first memo's reservation, so that reservation
  // does not end the file.
  AppendCase(*io, "甲", 1, std::string(100, 'a'));  // reserves 128
  AppendCase(*io, "乙", 1, "x");
  auto table = io->ReadTableSchema(0);
  const auto data = io->ReadAllRecordTabItems(table.Header).Items[0].DataOffset;
  const auto ref_at = [&] {
    return DecodeBlobRef(std::span(db.bytes()).subspan(static_cast<std::size_t>(data) + 15, 20));
  };
  const auto first = ref_at();
  auto fields = Buffers({I32(0), Gbk(""), I16(0), Bytes(std::string(10, 'b'))});
  // Only the memo is marked changed.
  for (std::size_t i = 0; i < 3; ++i) fields[i].Changed = false;

  // Shorter: same place, same reservation, the rest of the area zeroed.
  io->ModifyRecordData(0, 0, fields);
  auto ref = ref_at();
  EXPECT_EQ(ref.Offset, first.Offset);
  EXPECT_EQ(ref.Length, 10);
  EXPECT_EQ(ref.Reserved, 128);
  const auto& b = db.bytes();
  // After the 10 new bytes, the rest of the old 128-byte area is zeroed.
  EXPECT_TRUE(std::all_of(b.begin() + ref.Offset + 10, b.begin() + ref.Offset + 128,
                          [](auto x) { return x == 0; }));
  // Exactly the reservation does not fit: it moves to the end of the file.
  const auto end = static_cast<std::int32_t>(b.size());
  // A 128-byte blob needs a reservation of 192, more than the 128 held, so it moves to the end of
  // the file.
  fields[3].Data = Bytes(std::string(128, 'c'));
  io->ModifyRecordData(0, 0, fields);
  ref = ref_at();
  EXPECT_EQ(ref.Offset, end);
  EXPECT_EQ(ref.Reserved, 192);
  EXPECT_EQ(static_cast<std::int32_t>(b.size()), end + 192);
  // Now it ends the file, so a longer blob grows in place.
  fields[3].Data = Bytes(std::string(300, 'd'));
  io->ModifyRecordData(0, 0, fields);
  ref = ref_at();
  EXPECT_EQ(ref.Offset, end);
  EXPECT_EQ(ref.Length, 300);
  EXPECT_EQ(ref.Reserved, 320);
  EXPECT_EQ(static_cast<std::int32_t>(b.size()), end + 320);
  table = io->ReadTableSchema(0);
  EXPECT_EQ(io->ReadRecordField(table, data, 3), Bytes(std::string(300, 'd')));
}

// The dataset layer passes the orders it holds; the file must come out byte for byte as when
// the file layer reads the chains itself.
TEST(StoreFileIOTest, ChangesGuidedByTheCallersOrdersWriteTheSameBytes) {
  // Runs one sequence of appends, modifies and a delete with the same seed, with or without orders
  // passed by the caller. It returns the final bytes with the random buffer cleared.
  const auto run = [](bool with_orders) {
    MemoryDb db;
    auto io = WithCaseTable(db);
    const auto orders = [&] {
      const auto table = io->ReadTableSchema(0);
      const auto records = io->ReadAllRecordTabItems(table.Header);
      std::vector<std::vector<TRecordRef>> out;
      for (int x = 0; x < 2; ++x) out.push_back(io->ReadIndexOrder(table, records, x));
      return out;
    };
    std::mt19937 gen(7);
    const char* stems[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
    for (int i = 0; i < 60; ++i) {
      // An empty order list makes the store read the chains itself.
      const auto o = with_orders ? orders() : std::vector<std::vector<TRecordRef>>{};
      const std::string ri = stems[gen() % 10];
      io->AppendRecordData(0, Buffers({I32(0), Gbk(ri), I16(1), Bytes("")}), o);
      if (i % 3 == 2) {
        auto fields = Buffers({I32(0), Gbk(stems[gen() % 10]), I16(2), Bytes("")});
        fields[0].Changed = false;
        const auto o2 = with_orders ? orders() : std::vector<std::vector<TRecordRef>>{};
        // Modifies a random record among those appended so far, 0 to i.
        io->ModifyRecordData(0, static_cast<std::int32_t>(gen() % (i + 1)), fields, o2);
      }
    }
    io->DeleteRecordData(0, 5);
    auto bytes = db.bytes();
    // Each database draws its own random buffer.
    std::fill_n(bytes.begin() + kDBOptionsPos + 71, kRandomBufferSize, 0);
    return bytes;
  };
  EXPECT_EQ(run(true), run(false));
}

TEST(StoreFileIOTest, StaleOrdersMisplaceAtWorstButNeverBreakAChain) {
  MemoryDb db;
  auto io = WithCaseTable(db);
  AppendCase(*io, "甲", 1, "");
  const auto table = io->ReadTableSchema(0);
  const auto records = io->ReadAllRecordTabItems(table.Header);
  // Orders of the table holding only 甲, taken before 乙 is added.
  const std::vector<std::vector<TRecordRef>> stale = {io->ReadIndexOrder(table, records, 0),
                                                      io->ReadIndexOrder(table, records, 1)};
  AppendCase(*io, "乙", 1, "");  // the stale orders do not know this one
  io->AppendRecordData(0, Buffers({I32(0), Gbk("丙"), I16(1), Bytes("")}), stale);
  auto order = RiOrder(*io);
  // Only the set of records is compared: stale orders may misplace 丙, but all three stay in the
  // chain.
  std::sort(order.begin(), order.end());
  std::vector<std::string> all = {"甲", "乙", "丙"};
  std::sort(all.begin(), all.end());
  EXPECT_EQ(order, all);
  // Index 0 is given one entry that does not fit the table, and index 1 an empty order.
  const std::vector<std::vector<TRecordRef>> bad = {{{0, 9}}, {}};
  EXPECT_EQ(ErrorOf([&] {
              AppendCase(*io, "丁", 1, "");
              // Only this second append receives the unfitting order, and it fails with the
              // generic error.
              io->AppendRecordData(0, Buffers({I32(0), Gbk("戊"), I16(1), Bytes("")}), bad);
            }),
            "General error");
}

// ---- Compression and encryption ----------------------------------------------------------

TEST(StoreFileIOTest, EncryptedAndCompressedDataRoundTripsAndIsNotPlainInTheFile) {
  for (const char* cipher : {"Blowfish", "Twofish", "Gost"}) {
    TDatabaseSettings s;
    s.CompressBlob = true;
    s.Encrypt = true;
    s.EncryptAlgoName = cipher;
    s.Password = "pass";
    s.CRC32 = true;
    MemoryDb db(s);
    {
      auto io = db.Open();
      // The wrong password is refused.
      EXPECT_FALSE(io->SetPassword("wrong"));
      // Creating a table needs no password, while appending and writing the comment are denied
      // until the right password is set.
      EXPECT_EQ(ErrorOf([&] { (void)io->CreateTable("Anli", kCaseFields); }), "(no error)");
      EXPECT_EQ(ErrorOf([&] { AppendCase(*io, "甲子", 1, "x"); }), "Access denied");
      EXPECT_EQ(ErrorOf([&] { io->WriteComment("c"); }), "Access denied");
      ASSERT_TRUE(io->SetPassword("pass"));
      io->WriteComment("备注 comment");
      const std::vector<std::string> ri = {"Ri"};
      ASSERT_TRUE(io->CreateIndex("Anli", "ByRi", 0, ri));
      AppendCase(*io, "癸亥", 2, std::string(3000, 'z'));
      AppendCase(*io, "甲子", 1, "plain words here");
      AppendCase(*io, "甲子", 1, "plain words here");
    }
    const std::string file(db.bytes().begin(), db.bytes().end());
    // Neither the memo text nor the comment text appears in the file.
    EXPECT_EQ(file.find("plain words"), std::string::npos) << cipher;
    EXPECT_EQ(file.find("comment"), std::string::npos) << cipher;

    auto io = db.Open();
    // The password is per opener: a new opener is denied until it sets its own.
    EXPECT_EQ(ErrorOf([&] { io->ReadComment(); }), "Access denied");
    auto table = io->ReadTableSchema(0);
    auto records = io->ReadAllRecordTabItems(table.Header);
    EXPECT_EQ(ErrorOf([&] { io->ReadRecordField(table, records.Items[0].DataOffset, 1); }),
              "Access denied");
    // Equal values are stored as equal bytes: each starts from the initial vector.
    // Ri and Ju of records 1 and 2 (their Id differs).
    const auto at = [&](int k) {
      return std::vector<std::uint8_t>(db.bytes().begin() + records.Items[k].DataOffset + 4,
                                       db.bytes().begin() + records.Items[k].DataOffset + 15);
    };
    EXPECT_EQ(at(1), at(2)) << cipher;
    const auto memo =
        DecodeBlobRef(std::span(db.bytes())
                          .subspan(static_cast<std::size_t>(records.Items[0].DataOffset) + 15, 20));
    // The 3000 repeated bytes are compressed to under 200 bytes before being stored.
    EXPECT_LT(memo.Length, 200) << cipher;  // 3000 bytes compressed
    ASSERT_TRUE(io->SetPassword("pass"));
    EXPECT_EQ(io->ReadComment(), "备注 comment");
    // 癸亥 sorts before 甲子 in ByRi, and the two 甲子 records keep append order.
    EXPECT_EQ(RiOrder(*io), (std::vector<std::string>{"癸亥", "甲子", "甲子"})) << cipher;
    const auto got = io->ReadRecordData(table, records.Items[0].DataOffset);
    // The first record received the automatic Id 1.
    EXPECT_EQ(got[0], I32(1));
    EXPECT_EQ(Text(got[1]), "癸亥");
    EXPECT_EQ(got[2], I16(2));
    EXPECT_EQ(got[3], Bytes(std::string(3000, 'z')));
  }
}

TEST(StoreFileIOTest, StoredEncryptModesAreHonouredForFieldData) {
  for (std::uint8_t mode = 0; mode <= 4; ++mode) {
    TDatabaseSettings s;
    s.Encrypt = true;
    s.EncryptAlgoName = "Blowfish";
    s.Password = "pw";
    MemoryDb db(s);
    // The encryption mode byte (offset 36 of the options) is patched before opening, so each mode
    // from 0 to 4 is read from the file.
    db.bytes()[kDBOptionsPos + 36] = mode;
    {
      auto io = db.Open();
      ASSERT_TRUE(io->SetPassword("pw"));
      ASSERT_TRUE(
          io->CreateTable("T", {{{"s", TFieldType::ftString, 20},
                                 {"m", TFieldType::ftMemo},
                                 {"o", TFieldType::ftString, 20, TFieldMode::fdOriginal}}}));
      io->AppendRecordData(0, Buffers({Gbk("secret text"), Bytes("memo text"), Gbk("open text")}));
    }
    const std::string file(db.bytes().begin(), db.bytes().end());
    EXPECT_EQ(file.find("memo text"), std::string::npos) << int(mode);
    // The fdOriginal field is stored in plain text even in an encrypted database.
    EXPECT_NE(file.find("open text"), std::string::npos) << int(mode);  // fdOriginal
    // The text fills whole cipher blocks, which every mode enciphers (ECB only leaves a final
    // partial block in the clear).
    EXPECT_EQ(file.find("secret text"), std::string::npos) << int(mode);
    auto io = db.Open();
    ASSERT_TRUE(io->SetPassword("pw"));
    const auto table = io->ReadTableSchema(0);
    const auto data = io->ReadAllRecordTabItems(table.Header).Items[0].DataOffset;
    const auto got = io->ReadRecordData(table, data);
    EXPECT_EQ(Text(got[0]), "secret text") << int(mode);
    EXPECT_EQ(got[1], Bytes("memo text")) << int(mode);
    EXPECT_EQ(Text(got[2]), "open text") << int(mode);
  }
}

// ---- Locking, read-only and exclusive access ---------------------------------------------

TEST(StoreFileIOTest, TwoDatabasesOnOneFileExcludeEachOtherInOneProcess) {
  TempDir dir;
  const auto path = dir.File("db.dat");
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  TOpenParams p;
  // The same lock settings serve both openers in one process.
  p.Lock = {2, 5};
  TStoreFileIO a;
  TStoreFileIO b;
  a.Open(path, p);
  b.Open(path, p);
  a.Lock();
  // While a holds the lock, b's change gives up with a timeout error.
  EXPECT_EQ(ErrorOf([&] {
              (void)b.CreateTable("T", {{{"x", TFieldType::ftInteger}}});
            }),
            "Wait for unlock time out");
  // a can still change the file while it holds the lock.
  EXPECT_TRUE(a.CreateTable("A", {{{"x", TFieldType::ftInteger}}}));  // nested in a's lock
  a.Unlock();
  EXPECT_TRUE(b.CreateTable("B", {{{"x", TFieldType::ftInteger}}}));
  // a learns of b's table only after refreshing its table tab.
  a.RefreshTableTab();
  EXPECT_EQ(a.TableCount(), 2);
  EXPECT_EQ(a.TableName(1), "B");
}

TEST(StoreFileIOTest, SyncWithFileSeesOnlyOtherOpenersChanges) {
  TempDir dir;
  const auto path = dir.File("db.dat");
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  MemoryDb memory;
  // Two openers of one disk file, and two of one memory stream.
  const auto pairs = [&](const std::function<void(TStoreFileIO&, TStoreFileIO&)>& check) {
    TStoreFileIO a;
    TStoreFileIO b;
    a.Open(path);
    b.Open(path);
    check(a, b);
    check(*memory.Open(), *memory.Open());
  };
  pairs([](TStoreFileIO& a, TStoreFileIO& b) {
    // Nothing has changed since a opened, so there is nothing to sync.
    EXPECT_FALSE(a.SyncWithFile());
    const std::string name = "T" + std::to_string(a.TableCount());
    ASSERT_TRUE(a.CreateTable(name, {{{"x", TFieldType::ftInteger}}}));
    // Many small changes in a row by one writer: none of them counts as foreign to it.
    for (int i = 0; i < 20; ++i) a.AppendRecordData(a.TableCount() - 1, Buffers({I32(i)}));
    // a's own 21 writes do not count as foreign changes.
    EXPECT_FALSE(a.SyncWithFile());
    EXPECT_EQ(a.ForeignChanges(), 0u);
    // The other opener sees the new table and records once it looks.
    EXPECT_TRUE(b.SyncWithFile());
    // A second sync right away finds nothing new.
    EXPECT_FALSE(b.SyncWithFile());
    EXPECT_EQ(b.TableCount(), a.TableCount());
    const auto table = b.ReadTableSchema(b.TableCount() - 1);
    EXPECT_EQ(table.Header.RecordTotal, 20);
    // A change in place that keeps the size is seen too.
    auto fields = Buffers({I32(99)});
    b.ModifyRecordData(b.TableCount() - 1, 0, fields);
    // b's in-place change keeps the file size but is still seen by a.
    EXPECT_TRUE(a.SyncWithFile());
    EXPECT_EQ(a.ForeignChanges(), 1u);
    const auto again = a.ReadTableSchema(a.TableCount() - 1);
    const auto records = a.ReadAllRecordTabItems(again.Header);
    EXPECT_EQ(a.ReadRecordField(again, records.Items[0].DataOffset, 0), I32(99));
  });
}

TEST(StoreFileIOTest, ALockHeldByAnotherProcessTimesOutAfterTheRetries) {
  TempDir dir;
  const auto path = dir.File("db.dat");
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  int to_child[2];
  int to_parent[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(to_parent), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child opens the file, takes the lock, tells the parent, and waits for the parent's byte
  // before unlocking. It exits 0 only if both pipe transfers succeeded.
  if (pid == 0) {
    int status = 1;
    try {
      TStoreFileIO io;
      io.Open(path);
      io.Lock();
      char c = 'L';
      if (::write(to_parent[1], &c, 1) == 1 && ::read(to_child[0], &c, 1) == 1) status = 0;
      io.Unlock();
    } catch (...) {
    }
    ::_exit(status);
  }
  char c = 0;
  // The parent waits until the child holds the lock.
  ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
  TOpenParams p;
  p.Lock = {3, 10};
  TStoreFileIO io;
  io.Open(path, p);
  // The lock held by the other process makes the parent's change time out.
  EXPECT_EQ(ErrorOf([&] {
              (void)io.CreateTable("T", {{{"x", TFieldType::ftInteger}}});
            }),
            "Wait for unlock time out");
  // Releasing the child lets it unlock and exit, after which the parent's change succeeds.
  ASSERT_EQ(::write(to_child[1], &c, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_TRUE(io.CreateTable("T", {{{"x", TFieldType::ftInteger}}}));
  for (int fd : {to_child[0], to_child[1], to_parent[0], to_parent[1]}) ::close(fd);
}

TEST(StoreFileIOTest, ExclusiveOpenersAndOthersRefuseEachOther) {
  TempDir dir;
  const auto path = dir.File("db.dat");
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  TOpenParams exclusive;
  exclusive.Exclusive = true;
  {
    TStoreFileIO a;
    a.Open(path, exclusive);
    TStoreFileIO b;
    EXPECT_EQ(ErrorOf([&] { b.Open(path); }), "Cannot open file " + path);
    EXPECT_FALSE(b.Active());
  }
  TStoreFileIO a;
  a.Open(path);
  TStoreFileIO b;
  // An exclusive open is refused while a shared opener holds the file; after a closes it succeeds.
  EXPECT_EQ(ErrorOf([&] { b.Open(path, exclusive); }), "Cannot open file " + path);
  a.Close();
  b.Open(path, exclusive);
  EXPECT_TRUE(b.Active());
}

TEST(StoreFileIOTest, ReadOnlyDatabasesRefuseChanges) {
  TempDir dir;
  const auto path = dir.File("db.dat");
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  const std::vector<TNewField> one = {{"x", TFieldType::ftInteger}};
  TOpenParams read_only;
  read_only.ReadOnly = true;
  // Creating a table, writing the table tab, writing the comment and taking the lock are all
  // refused on a read-only opener.
  std::vector<std::function<void(TStoreFileIO&)>> changes = {
      [&](TStoreFileIO& io) { (void)io.CreateTable("T", one); },
      [&](TStoreFileIO& io) { (void)io.WriteTableTab(io.TableTab()); },
      [&](TStoreFileIO& io) { io.WriteComment("x"); },
      [&](TStoreFileIO& io) { io.Lock(); },
  };
  {
    TStoreFileIO io;
    io.Open(path, read_only);
    EXPECT_TRUE(io.ReadOnly());
    for (const auto& change : changes)
      EXPECT_EQ(ErrorOf([&] { change(io); }), "Cannot modify a read-only database");
  }
  // Without write permission the file opens for reading (root may write anyway).
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  // Root can write anyway, so the automatic fallback is checked only for other users.
  if (::geteuid() != 0) {
    TStoreFileIO io;
    io.Open(path);
    // A file that cannot be written opens read-only without being asked.
    EXPECT_TRUE(io.ReadOnly());
    EXPECT_EQ(ErrorOf([&] { (void)io.CreateTable("T", one); }),
              "Cannot modify a read-only database");
  }
  MemoryDb db;
  auto mem = db.Open(true);
  EXPECT_EQ(ErrorOf([&] { (void)mem->CreateTable("T", one); }),
            "Cannot modify a read-only database");
}

TEST(StoreFileIOTest, FailuresCarryTheirKind) {
  TempDir dir;
  const auto junk = dir.File("junk.dat");
  std::FILE* f = std::fopen(junk.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("not a database", f);
  std::fclose(f);
  MemoryDb db;
  auto io = WithCaseTable(db);
  auto read_only = db.Open(true);
  TDatabaseSettings secret;
  secret.Encrypt = true;
  secret.EncryptAlgoName = "Blowfish";
  secret.Password = "pass";
  MemoryDb encrypted(secret);
  auto locked = encrypted.Open();
  const std::vector<TNewField> one = {{"x", TFieldType::ftInteger}};
  struct Case {
    const char* what;
    std::function<void()> operation;
    ErrorKind kind;
  };
  // Each failure class maps to one ErrorKind: corrupt, I/O, not found, constraint, usage, or
  // access denied.
  const std::vector<Case> cases = {
      {"junk file", [&] { TStoreFileIO().Open(junk); }, ErrorKind::kCorrupt},
      {"missing file", [&] { TStoreFileIO().Open(dir.File("none.dat")); }, ErrorKind::kIo},
      {"deleted record", [&] { io->DeleteRecordData(0, 7); }, ErrorKind::kNotFound},
      {"duplicate table", [&] { (void)io->CreateTable("Anli", one); }, ErrorKind::kConstraint},
      {"bad table name", [&] { (void)io->CreateTable("", one); }, ErrorKind::kUsage},
      {"read-only change", [&] { (void)read_only->CreateTable("T", one); },
       ErrorKind::kAccessDenied},
      {"no password", [&] { locked->WriteComment("c"); }, ErrorKind::kAccessDenied},
  };
  for (const auto& c : cases) EXPECT_EQ(KindOf(c.operation), c.kind) << c.what;
}

TEST(StoreFileIOTest, FlushMarksTheStreamFlushedUntilTheNextWrite) {
  TempDir dir;
  const auto path = dir.File("db.dat");
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  TStoreFileIO io;
  io.Open(path);
  // A freshly opened stream counts as flushed; a write clears that until Flush.
  EXPECT_TRUE(io.Flushed());
  ASSERT_TRUE(io.CreateTable("T", {{{"x", TFieldType::ftInteger}}}));
  EXPECT_FALSE(io.Flushed());
  io.Flush();
  EXPECT_TRUE(io.Flushed());
}

// ---- Repair of interrupted changes -------------------------------------------------------

// Applies an append to `before` as a process killed right after the commit would have left it:
// everything at the end of the file and the commit written, none of the index links.
std::vector<std::uint8_t> CommittedPartOnly(
    const std::vector<std::uint8_t>& before, const std::vector<std::uint8_t>& after,
    const std::vector<std::pair<std::int64_t, std::int64_t>>& links) {
  auto crashed = after;
  for (const auto& [pos, len] : links)
    std::copy_n(before.begin() + pos, len, crashed.begin() + pos);
  return crashed;
}

TEST(StoreFileIOTest, OpenLinksInARecordThatAnInterruptedAppendLeftOutOfItsIndexes) {
  struct Case {
    const char* ri;
    const char* expected_order;
  };
  // In the middle of the chain, and at its head.
  const Case cases[] = {{"乙", "丙 甲 壬 乙"}, {"阿", "阿 丙 甲 壬"}};
  for (const auto& c : cases) {
    MemoryDb db;
    {
      auto io = WithCaseTable(db);
      // The chain order before the crash is 丙 甲 壬.
      for (const char* ri : {"甲", "壬", "丙"}) AppendCase(*io, ri, 1, "");
    }
    const auto before = db.bytes();
    TAppendResult appended;
    std::vector<std::pair<std::int64_t, std::int64_t>> links;
    {
      auto io = db.Open();
      const auto table = io->ReadTableSchema(0);
      appended = AppendCase(*io, c.ri, 1, "");
      // The link of each index: its head, or the Next of the record the new one follows.
      const auto records = io->ReadAllRecordTabItems(io->ReadTableSchema(0).Header);
      for (int x = 0; x < 2; ++x) {
        const auto order = io->ReadIndexOrder(io->ReadTableSchema(0), records, x);
        // If the record went first, its link is the index's head field in the table header;
        // otherwise it is the Next of the record before it.
        const auto at = appended.IndexPositions[static_cast<std::size_t>(x)];
        if (at == 0) {
          links.push_back(
              {table.HeaderPos + kHeaderIndexHeaderPos + 78 * x + kIndexItemHeadPos, 4});
        } else {
          const auto blocks = io->ReadAllIndexTabItems(table.Header, x).BlockOffsets;
          // The Next of an index-table item is at byte 4.
          links.push_back({IndexTabItemPos(blocks, order[at - 1].RecIndex) + 4, 4});
        }
      }
    }
    const auto after = db.bytes();
    const auto crashed = CommittedPartOnly(before, after, links);
    // The links must actually differ, or the repair would go untested.
    ASSERT_NE(crashed, after);

    // Read-only: the orders place the record, the file is left as it is.
    db.bytes() = crashed;
    {
      auto io = db.Open(true);
      std::string order;
      for (const auto& ri : RiOrder(*io)) order += (order.empty() ? "" : " ") + ri;
      EXPECT_EQ(order, c.expected_order);
      // A read-only opener places the record by key in its orders but writes nothing.
      EXPECT_EQ(db.bytes(), crashed);
    }
    // Writable: repaired on disk, to exactly the bytes the append would have left.
    {
      auto io = db.Open();
      // A writable opener restores exactly the bytes the completed append would have left.
      EXPECT_EQ(db.bytes(), after) << c.ri;
    }
  }
}

TEST(StoreFileIOTest, ModifyInterruptedAfterUnlinkingIsRepairedAtTheNewKey) {
  MemoryDb db;
  {
    auto io = WithCaseTable(db);
    for (const char* ri : {"甲", "乙", "丙"}) AppendCase(*io, ri, 1, "");
  }
  // Unlink 甲 (record 0, between 丙 and 乙) by hand and give it a new key, as a modify killed
  // after writing the record would leave it.
  {
    auto io = db.Open();
    const auto table = io->ReadTableSchema(0);
    const auto blocks = io->ReadAllIndexTabItems(table.Header, 1).BlockOffsets;
    // ByRi is 丙(2) 甲(0) 乙(1); giving 丙 the Next of 甲 drops record 0 from the chain.
    const auto next_of_0 = GetInt32(db.bytes(), IndexTabItemPos(blocks, 0) + 4);
    PutInt32(db.bytes(), IndexTabItemPos(blocks, 2) + 4, next_of_0);  // 丙 -> 乙
    const auto data = io->ReadAllRecordTabItems(table.Header).Items[0].DataOffset;
    const auto wu = Gbk("戊");
    // The new key is written over the start of record 0's Ri field, which begins at byte 4 after
    // the Id.
    std::copy(wu.begin(), wu.end(), db.bytes().begin() + data + 4);
  }
  auto io = db.Open();
  // The opener links record 0 back in at the place of its new key, 戊, between 丙 and 乙.
  EXPECT_EQ(RiOrder(*io), (std::vector<std::string>{"丙", "戊", "乙"}));
}

// ---- Malformed files ---------------------------------------------------------------------

// A database with one table of three records, a blob each, and two indexes.
std::vector<std::uint8_t> SampleFile() {
  MemoryDb db;
  auto io = WithCaseTable(db);
  AppendCase(*io, "甲子", 1, "first memo");
  AppendCase(*io, "乙丑", 2, std::string(100, 'm'));
  AppendCase(*io, "丙寅", 3, "");
  return db.bytes();
}

// Opens bytes as a database and reads everything; any failure must be a DatabaseError.
std::string OpenAndReadAll(const std::vector<std::uint8_t>& bytes) {
  TMemoryStreams registry;
  TMemoryStream stream(bytes);
  const auto name = registry.Register(stream);
  TOpenParams p;
  p.Medium = TMediumType::mtMemory;
  p.MemoryStreams = &registry;
  p.ReadOnly = true;
  return ErrorOf([&] {
    TStoreFileIO io;
    io.Open(name, p);
    ReadEverything(io);
  });
}

TEST(StoreFileIOTest, TruncatedFilesGiveDatabaseErrors) {
  const auto full = SampleFile();
  // The untouched sample must read cleanly, so every error below comes from the cut.
  ASSERT_EQ(OpenAndReadAll(full), "(no error)");
  const std::int64_t table = 3821;
  const std::int64_t rec_block = table + 4821;
  const std::int64_t first_record = rec_block + 5124;
  // Every structure boundary and a cut inside each structure that is read.
  const std::int64_t cuts[] = {0,
                               6,
                               11,
                               12,
                               2316,
                               2317,
                               2788,
                               2789,
                               3820,
                               3821,
                               table + 40,
                               rec_block - 1,
                               rec_block + 10,
                               first_record + 3,
                               first_record + 40};
  for (const auto cut : cuts) {
    const auto error = OpenAndReadAll(std::vector<std::uint8_t>(full.begin(), full.begin() + cut));
    // Each cut must raise an error rather than return quietly.
    EXPECT_NE(error, "(no error)") << cut;
  }
  // And every length in between: an error or a partial read, never a crash.
  for (std::size_t cut = 0; cut < full.size(); cut += 37)
    OpenAndReadAll(
        std::vector<std::uint8_t>(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(cut)));
}

TEST(StoreFileIOTest, ForgedCountsAndOffsetsGiveDatabaseErrors) {
  const auto full = SampleFile();
  const std::int64_t header = 3821;
  const std::int64_t rec_block = header + 4821;
  const std::int64_t record0 = rec_block + 5124;
  const auto memo_ref = record0 + 15;
  const auto index1 = header + kHeaderIndexHeaderPos + kIndexItemSize;
  struct Patch {
    const char* what;
    std::int64_t pos;
    std::int32_t value;
    const char* error_part;
  };
  // Each patch puts an impossible count or offset into one structure. Most are caught when the
  // file is checked and reported as an invalid database. The string-size and field-type patches
  // are refused with the generic error instead.
  const Patch patches[] = {
      {"table count", kTableTabPos, 257, "not a valid database"},
      {"table count negative", kTableTabPos, -1, "not a valid database"},
      {"table header offset", kTableTabPos + 8, static_cast<std::int32_t>(full.size()),
       "not a valid database"},
      {"record-table offset", header + 33, 1 << 30, "not a valid database"},
      {"record total huge", header + 37, 0x7fffffff, "not a valid database"},
      {"record total negative", header + 37, -3, "not a valid database"},
      {"field count zero", header + 45, 0, "not a valid database"},
      {"field count huge", header + 45, 200, "not a valid database"},
      {"index count huge", header + kHeaderIndexCountPos, 9, "not a valid database"},
      {"index field number", index1 + 34, 17, "not a valid database"},
      {"index first block", index1 + 66, 1 << 30, "not a valid database"},
      {"record offset", rec_block + 4, 1 << 30, "not a valid database"},
      {"record offset negative", rec_block + 4, -100, "not a valid database"},
      {"blob offset", memo_ref, 1 << 30, "not a valid database"},
      {"blob length", memo_ref + 4, 1 << 30, "not a valid database"},
      {"blob length negative", memo_ref + 4, -1, "not a valid database"},
      {"string size", header + 49 + 43 + 34, 1 << 30, "General error"},
      {"field type", header + 49 + 43 + 33, 8, "General error"},  // one byte would do
  };
  for (const auto& p : patches) {
    auto bytes = full;
    // The field type is a single byte, so it is written alone; the others are 32-bit values.
    if (std::string_view(p.what) == "field type")
      bytes[static_cast<std::size_t>(p.pos)] = 8;
    else
      PutInt32(bytes, static_cast<std::size_t>(p.pos), p.value);
    const auto error = OpenAndReadAll(bytes);
    EXPECT_NE(error.find(p.error_part), std::string::npos) << p.what << ": " << error;
  }
}

TEST(StoreFileIOTest, ChainLoopsEndTheChainOrAreReported) {
  const auto full = SampleFile();
  const std::int64_t header = 3821;
  const std::int64_t rec_block = header + 4821;
  // A record-table chain that comes back to its first block.
  {
    auto bytes = full;
    // Two zeroed record-table blocks are added to the end of the file.
    bytes.resize(bytes.size() + 2 * kRecordTabBlockSize, 0);
    // A RecordTotal of 2000 needs a second record-table block.
    PutInt32(bytes, header + 37, 2000);
    // The link of the first block points back at itself, so the reader must report a loop instead
    // of following it.
    PutInt32(bytes, rec_block, static_cast<std::int32_t>(rec_block));
    EXPECT_NE(OpenAndReadAll(bytes).find("loop"), std::string::npos);
  }
  // An index chain whose last record points back at the first: each record comes once.
  {
    auto bytes = full;
    TMemoryStreams registry;
    TMemoryStream stream(bytes);
    const auto name = registry.Register(stream);
    TOpenParams p;
    p.Medium = TMediumType::mtMemory;
    p.MemoryStreams = &registry;
    TStoreFileIO io;
    io.Open(name, p);
    const auto table = io.ReadTableSchema(0);
    const auto blocks = io.ReadAllIndexTabItems(table.Header, 1).BlockOffsets;
    // ByRi: 丙寅(2) -> 甲子(0) -> 乙丑(1) -> -1; make 乙丑 point back at 丙寅, and the head an
    // absurd record number in the other index.
    PutInt32(stream.Bytes(), IndexTabItemPos(blocks, 1) + 4, 2);
    // Index 0's head becomes record 999, which does not exist.
    PutInt32(stream.Bytes(), header + kHeaderIndexHeaderPos + kIndexItemHeadPos, 999);
    const auto records = io.ReadAllRecordTabItems(table.Header);
    const auto t2 = io.ReadTableSchema(0);
    EXPECT_EQ(io.ReadIndexOrder(t2, records, 1).size(), 3u);
    // With the chain unusable, all three records are placed by key, in Id order.
    const auto by_id = io.ReadIndexOrder(t2, records, 0);  // all placed by key
    ASSERT_EQ(by_id.size(), 3u);
    EXPECT_EQ(by_id[0].RecIndex, 0);
    EXPECT_EQ(by_id[2].RecIndex, 2);
  }
}

}  // namespace
}  // namespace dlr::store
