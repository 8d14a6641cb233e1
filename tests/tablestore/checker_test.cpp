/*
 * Tests CheckDatabase on the fixture's memory database. A sound database is counted; each kind of
 * byte-level damage produces a problem message that says where it is; a writable open repairs a
 * chain broken by an interrupted append; and an encrypted database cannot be checked until its
 * password is set. Damage is written straight into the stream's bytes, at positions found through
 * the schema, record table and index table that SetUp reads once. Each Check opens a new read-only
 * view, so checking never repairs anything.
 */
#include "tablestore/file/checker.h"

#include <gtest/gtest.h>

#include <functional>

#include "tablestore/dataset/table_io.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

// A memory database with table "T" (Id AutoInc, Name String 10 with a unique index, Text Memo)
// holding four records, the second deleted; tests damage its bytes and check it.
class CheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Registering the stream gives the name under which CreateDatabase and Open find it in
    // registry_.
    name_ = registry_.Register(stream_);
    ASSERT_TRUE(TStoreFileIO::CreateDatabase(name_, TMediumType::mtMemory, &registry_, {}));
    auto io = Open(false);
    ASSERT_TRUE(io->CreateTable("T", {{{"Id", TFieldType::ftAutoInc},
                                       {"Name", TFieldType::ftString, 10},
                                       {"Text", TFieldType::ftMemo}}}));
    ASSERT_TRUE(io->CreateIndex("T", "ByName", tiUnique, std::vector<std::string>{"Name"}));
    TStoreTableIO table(*io, 0);
    table.Open();
    // Appending in the order d, b, a, c makes record numbers differ from name order, so the index
    // chain runs a (2), b (1), c (3), d (0).
    for (const char* name : {"d", "b", "a", "c"}) {
      base::GbkCodec codec;
      table.AppendRecordData({{{TFieldValue(4, 0), true},
                               {FieldValueFromText(TFieldType::ftString, 10, name, codec), true},
                               {TFieldValue(100, 'x'), true}}});
    }
    // Deleting record 1 (b) leaves three live records in four slots.
    table.DeleteRecordData(1);
    // These layouts stay valid for every damage case, because each case starts again from the
    // original bytes.
    schema_ = io->ReadTableSchema(0);
    records_ = io->ReadAllRecordTabItems(schema_.Header);
    name_index_ = io->ReadAllIndexTabItems(schema_.Header, 1);
  }

  // The default is read-only, because a writable open repairs what it finds (see the
  // interrupted-append test).
  std::unique_ptr<TStoreFileIO> Open(bool read_only = true) {
    TOpenParams p;
    p.Medium = TMediumType::mtMemory;
    p.MemoryStreams = &registry_;
    p.ReadOnly = read_only;
    auto io = std::make_unique<TStoreFileIO>();
    io->Open(name_, p);
    return io;
  }
  TCheckReport Check() { return CheckDatabase(*Open()); }

  void PutInt(std::int64_t pos, std::int32_t v) {
    // Writes the four bytes at pos in place; the subspan limits the write to those bytes.
    PutInt32(std::span(stream_.Bytes()).subspan(static_cast<std::size_t>(pos), 4), 0, v);
  }
  std::int64_t RecordItem(std::int32_t k) { return RecordTabItemPos(records_.BlockOffsets, k); }
  std::int64_t NameItem(std::int32_t k) { return IndexTabItemPos(name_index_.BlockOffsets, k); }
  std::int64_t Data(std::int32_t k) {
    return records_.Items[static_cast<std::size_t>(k)].DataOffset;
  }
  std::int64_t HeaderField(std::size_t pos) {
    return schema_.HeaderPos + static_cast<std::int64_t>(pos);
  }

  TMemoryStreams registry_;
  TMemoryStream stream_;
  std::string name_;
  TTableSchema schema_;
  TRecordTab records_;
  TIndexTab name_index_;
};

TEST_F(CheckTest, ASoundDatabaseHasNoProblemsAndIsCounted) {
  const auto report = Check();
  EXPECT_TRUE(report.Sound()) << report.Problems.front();
  // Records counts live records only, while Slots also counts the deleted one.
  EXPECT_EQ(report.Tables, 1);
  EXPECT_EQ(report.Records, 3);
  EXPECT_EQ(report.Slots, 4);
}

TEST_F(CheckTest, EveryKindOfDamageIsReportedWhereItIs) {
  // Name order: a (2), b (1, deleted), c (3), d (0).
  struct Case {
    std::string what;
    std::function<void()> damage;
    std::string problem;
  };
  // Index items hold a record number followed by a link at +4. Record items hold a data offset
  // followed by a delete flag at +4. The Name key starts 4 bytes into the record data, and the
  // blob of Text starts 4 + 11 bytes in, with its length 8 bytes further on.
  const std::vector<Case> cases = {
      {"a live record out of its index chain", [&] { PutInt(NameItem(1) + 4, 0); },
       "table 'T', index 'ByName': record 3 is missing from the chain"},
      {"a chain that loops", [&] { PutInt(NameItem(0) + 4, 2); },
       "table 'T', index 'ByName': the chain loops back to record 2"},
      {"a link to no record", [&] { PutInt(NameItem(3) + 4, 9); },
       "table 'T', index 'ByName': record 3 links to 9, which is no record"},
      {"an item naming another record", [&] { PutInt(NameItem(2), 5); },
       "table 'T', index 'ByName': item 2 names record 5"},
      {"a key out of order", [&] { stream_.Bytes()[static_cast<std::size_t>(Data(2) + 4)] = 'z'; },
       "table 'T', index 'ByName': record 2 comes before record 3 but its key 'z' sorts after 'c'"},
      {"a unique key twice", [&] { stream_.Bytes()[static_cast<std::size_t>(Data(3) + 4)] = 'd'; },
       "table 'T', index 'ByName': records 3 and 0 share the key 'd'"},
      {"a blob outside the file", [&] { PutInt(Data(0) + 4 + 11, 1 << 30); },
       "table 'T': record 0: blob of field 'Text' lies outside the file"},
      {"a blob longer than its space", [&] { PutInt(Data(0) + 4 + 11 + 8, 64); },
       "table 'T': record 0: blob of field 'Text' is longer than the space reserved for it"},
      {"two records in one place",
       [&] { PutInt(RecordItem(3), static_cast<std::int32_t>(Data(0))); },
       "table 'T': record 3: shares its place in the file with record 0"},
      {"a record outside the file", [&] { PutInt(RecordItem(2), 100); },
       "table 'T': record 2: lies outside the file"},
      {"a strange delete flag",
       [&] { stream_.Bytes()[static_cast<std::size_t>(RecordItem(1) + 4)] = 7; },
       "table 'T': record 1: delete flag 7 is neither 0 nor 1"},
      {"a counter behind the records", [&] { PutInt(HeaderField(kHeaderAutoIncPos), 2); },
       "table 'T': auto-increment counter 2 is below the value 4 of a record"},
      {"a record table leaving the file",
       [&] { PutInt(HeaderField(kHeaderRecTabOffsetPos), 1 << 30); }, "table 'T': record table: "},
  };
  // Each case restores the original bytes, applies one piece of damage, and passes if any problem
  // begins with the expected text (rfind at 0 tests for a prefix). This is why the last case can
  // give only the start of its message.
  const auto original = stream_.Bytes();
  for (const auto& c : cases) {
    stream_.Bytes() = original;
    c.damage();
    const auto report = Check();
    const bool found =
        std::any_of(report.Problems.begin(), report.Problems.end(),
                    [&](const std::string& p) { return p.rfind(c.problem, 0) == 0; });
    EXPECT_TRUE(found) << c.what << "; got: "
                       << (report.Problems.empty() ? "nothing" : report.Problems.front());
  }
}

TEST_F(CheckTest, ARecordLeftOutByAnInterruptedAppendIsRepairedByAWritableOpen) {
  PutInt(NameItem(0) + 4, -1);  // d was the last; c now ends the chain without linking d
  // A link of -1 ends the chain, so d is no longer reached from any item.
  PutInt(NameItem(3) + 4, -1);
  EXPECT_FALSE(Check().Sound());
  // The returned object is dropped at once; only the repair it makes on opening matters.
  Open(false);  // repairs
  EXPECT_TRUE(Check().Sound());
}

TEST_F(CheckTest, AnEncryptedDatabaseNeedsItsPassword) {
  TMemoryStream secret;
  const auto name = registry_.Register(secret);
  TDatabaseSettings s;
  s.Encrypt = true;
  s.EncryptAlgoName = "Gost";
  s.Password = "pw";
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(name, TMediumType::mtMemory, &registry_, s));
  TOpenParams p;
  p.Medium = TMediumType::mtMemory;
  p.MemoryStreams = &registry_;
  TStoreFileIO io;
  io.Open(name, p);
  // Checking needs to read the encrypted content, so it throws until SetPassword succeeds on the
  // same io.
  EXPECT_THROW(CheckDatabase(io), DatabaseError);
  ASSERT_TRUE(io.SetPassword("pw"));
  EXPECT_TRUE(CheckDatabase(io).Sound());
}

}  // namespace
}  // namespace dlr::store
