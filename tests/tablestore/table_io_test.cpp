/*
 * Tests the table layer that keeps a table's records in several orders over a database held in a
 * memory stream. Order 0 is physical, and each index has an order after it: here 1 is the primary
 * "Id", 2 is "Index" and 3 is "ByTitle". The tests cover where appends, modifies and deletes place
 * a record in every order, the unique and auto-increment rules, key searches, catching up with
 * another opener's changes, and the refusal to change a read-only or closed table. The fixture
 * builds a fresh stream, database and case table for each test. Further openers made by OpenFile
 * share that stream, and text is converted to and from GBK by the fixture's codec.
 */
#include "tablestore/dataset/table_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>

#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

// Only DatabaseError is turned into its message; any other exception propagates and fails the
// test.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const DatabaseError& e) {
    return e.what();
  }
  return "(no error)";
}

// A database in memory with the case table: Id AutoInc (its primary index "Id"), Ri String 4,
// Gan String 2, Title String 100, Text Memo; the index "Index" over (Ri, Gan) and the unique
// index "ByTitle".
class TableIOTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The registered name is the name the database is created and opened under, so every opener
    // shares stream_.
    name_ = registry_.Register(stream_);
    ASSERT_TRUE(TStoreFileIO::CreateDatabase(name_, TMediumType::mtMemory, &registry_, {}));
    io_ = OpenFile();
    const std::vector<TNewField> fields = {{"Id", TFieldType::ftAutoInc},
                                           {"Ri", TFieldType::ftString, 4},
                                           {"Gan", TFieldType::ftString, 2},
                                           {"Title", TFieldType::ftString, 100},
                                           {"Text", TFieldType::ftMemo}};
    ASSERT_TRUE(io_->CreateTable("Anli", fields));
    ASSERT_TRUE(io_->CreateIndex("Anli", "Index", 0, std::vector<std::string>{"Ri", "Gan"}));
    ASSERT_TRUE(io_->CreateIndex("Anli", "ByTitle", tiUnique, std::vector<std::string>{"Title"}));
    // Table 0 is "Anli", the only table created so far.
    table_ = std::make_unique<TStoreTableIO>(*io_, 0);
    table_->Open();
  }

  std::unique_ptr<TStoreFileIO> OpenFile() {
    TOpenParams p;
    p.Medium = TMediumType::mtMemory;
    p.MemoryStreams = &registry_;
    auto io = std::make_unique<TStoreFileIO>();
    io->Open(name_, p);
    return io;
  }

  // One buffer per field from the fields' text forms.
  std::vector<TFieldBuffer> Row(const std::vector<std::string>& texts) {
    std::vector<TFieldBuffer> out;
    for (std::size_t i = 0; i < texts.size(); ++i) {
      const auto& f = table_->FieldDefs()[i];
      // Each value is parsed from text by its field's type and size and marked changed, so appends
      // write every field.
      out.push_back({FieldValueFromText(f.Type, f.Size, texts[i], codec_), true});
    }
    return out;
  }
  TTableChange Add(const std::string& ri, const std::string& gan, const std::string& title,
                   const std::string& id = "0") {
    // Id "0" lets the table assign the next auto-increment value; any other text is kept as the
    // Id.
    return table_->AppendRecordData(Row({id, ri, gan, title, "text of " + title}));
  }
  // A field of every record of an order, as text.
  std::vector<std::string> Column(const TStoreTableIO& t, std::size_t order, int field) {
    std::vector<std::string> out;
    auto& table = const_cast<TStoreTableIO&>(t);
    for (const auto& r : t.Order(order)) {
      const auto v = table.ReadFieldData(r, field);
      out.push_back(FieldValueText(t.FieldDefs()[static_cast<std::size_t>(field)].Type, v, codec_));
    }
    return out;
  }
  std::vector<std::string> Titles(std::size_t order) { return Column(*table_, order, 3); }
  TFieldValue Text(std::string_view s) {
    // Field data is stored as GBK, so text written in UTF-8 is encoded before comparing or
    // writing.
    const auto gbk = codec_.FromUtf8(s);
    return TFieldValue(gbk.begin(), gbk.end());
  }

  TMemoryStreams registry_;
  TMemoryStream stream_;
  std::string name_;
  base::GbkCodec codec_;
  std::unique_ptr<TStoreFileIO> io_;
  std::unique_ptr<TStoreTableIO> table_;
};

TEST_F(TableIOTest, OrdersFollowAppendOrderAndKeysAndEqualKeysKeepTheirAppendOrder) {
  Add("乙丑", "子", "a");
  Add("甲子", "丑", "b");
  Add("甲子", "子", "c");
  Add("甲子", "丑", "d");  // equal to b
  Add("甲子", "丑", "e");  // and again: behind d, not between b and d
  EXPECT_EQ(Titles(0), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // 甲 (jia) before 乙 (yi); 丑 (chou) before 子 (zi).
  EXPECT_EQ(Titles(2), (std::vector<std::string>{"b", "d", "e", "c", "a"}));
  // Order 1 is the Id order: ids 1 to 5 in append order.
  EXPECT_EQ(Column(*table_, 1, 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
  EXPECT_EQ(Titles(3), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  // The chains on disk hold the same orders.
  TStoreTableIO again(*io_, 0);
  again.Open();
  // A second opener reads the orders from the file, so equal orders show that the change was
  // written.
  for (std::size_t o = 0; o < 4; ++o) EXPECT_EQ(again.Order(o), table_->Order(o)) << o;
}

TEST_F(TableIOTest, AppendReportsEveryOrdersPosition) {
  Add("丙寅", "子", "a");
  Add("甲子", "子", "b");
  const auto change = Add("乙丑", "子", "0");
  ASSERT_EQ(change.Orders.size(), 4u);
  // An append has no old position in any order.
  EXPECT_FALSE(change.Orders[0].OldPosition);
  EXPECT_EQ(change.Orders[0].NewPosition, 2u);  // physical: at the end
  EXPECT_EQ(change.Orders[1].NewPosition, 2u);  // Id 3
  EXPECT_EQ(change.Orders[2].NewPosition, 2u);  // bing, jia, yi: behind 甲子
  EXPECT_EQ(change.Orders[3].NewPosition, 0u);  // title "0" first
  EXPECT_EQ(change.AutoIncValue, 3);
  EXPECT_EQ(table_->Order(2)[2], change.Record);
  EXPECT_FALSE(change.Reloaded);
}

TEST_F(TableIOTest, ATakenUniqueKeyFailsAndChangesNothing) {
  Add("甲子", "子", "same");
  Add("乙丑", "子", "other");
  // The stream bytes and all four orders are saved so the failed appends can be shown to leave
  // both untouched.
  const auto before = stream_.Bytes();
  const auto orders = std::vector<TRecordOrder>{table_->Order(0), table_->Order(1),
                                                table_->Order(2), table_->Order(3)};
  EXPECT_EQ(ErrorOf([&] { Add("丙寅", "子", "same"); }), "Invalid unique field value 'same'");
  // A taken auto-increment value is the primary key's.
  EXPECT_EQ(ErrorOf([&] { Add("丙寅", "子", "new", "2"); }), "Invalid unique field value '2'");
  EXPECT_EQ(stream_.Bytes(), before);
  EXPECT_EQ(table_->TableHeader().RecordTotal, 2);
  for (std::size_t o = 0; o < 4; ++o) EXPECT_EQ(table_->Order(o), orders[o]);
  // A modify may keep its own key but not take another record's.
  auto fields = Row({"0", "甲子", "子", "other", ""});
  // Only the title is marked changed, so Id and the other fields are left as they are.
  for (auto& f : fields) f.Changed = false;
  fields[3].Changed = true;
  EXPECT_EQ(ErrorOf([&] { table_->ModifyRecordData(0, fields); }),
            "Invalid unique field value 'other'");
  fields[3] = {Text("same"), true};
  // Record 0 keeps its own title "same" without a conflict with itself.
  EXPECT_EQ(ErrorOf([&] { table_->ModifyRecordData(0, fields); }), "(no error)");
}

TEST_F(TableIOTest, UniqueKeysOfSeveralFieldsNameEveryValue) {
  ASSERT_TRUE(io_->CreateTable("Pair", {{{"Ri", TFieldType::ftSmallint},
                                         {"Ju", TFieldType::ftSmallint},
                                         {"Text", TFieldType::ftMemo}}}));
  ASSERT_TRUE(io_->CreateIndex("Pair", "index", tiPrimary, std::vector<std::string>{"Ri", "Ju"}));
  TStoreTableIO pair(*io_, 1);
  pair.Open();
  const auto row = [&](const char* ri, const char* ju) {
    std::vector<TFieldBuffer> out;
    out.push_back({FieldValueFromText(TFieldType::ftSmallint, 0, ri, codec_), true});
    out.push_back({FieldValueFromText(TFieldType::ftSmallint, 0, ju, codec_), true});
    out.push_back({Text("x"), true});
    return out;
  };
  pair.AppendRecordData(row("1", "12"));
  pair.AppendRecordData(row("12", "1"));
  // The message joins the key's fields with commas; both "1,12" and "12,1" exist, so the fields
  // are compared separately, not run together.
  EXPECT_EQ(ErrorOf([&] { pair.AppendRecordData(row("1", "12")); }),
            "Invalid unique field value '1,12'");
  EXPECT_TRUE(pair.CheckPrimaryFieldExists(
      std::vector<TFieldValue>{row("12", "1")[0].Data, row("12", "1")[1].Data}));
  EXPECT_FALSE(pair.CheckPrimaryFieldExists(
      std::vector<TFieldValue>{row("2", "1")[0].Data, row("2", "1")[1].Data}));
}

TEST_F(TableIOTest, AutoIncrementTakesTheNextValueOrKeepsAGivenOneAndRaisesTheCounter) {
  for (int i = 0; i < 7; ++i) Add("甲子", "子", "t" + std::to_string(i));
  // Seven appends with Id "0" took 1 to 7.
  EXPECT_EQ(table_->TableHeader().AutoIncCounter, 7);
  EXPECT_EQ(Add("甲子", "子", "hundred", "100").AutoIncValue, 100);
  EXPECT_EQ(table_->TableHeader().AutoIncCounter, 100);
  EXPECT_EQ(Add("甲子", "子", "fifty", "50").AutoIncValue, 50);
  // A given value below the counter is kept but does not lower it.
  EXPECT_EQ(table_->TableHeader().AutoIncCounter, 100);
  // The next assigned value follows the counter: 100 + 1.
  EXPECT_EQ(Add("甲子", "子", "next").AutoIncValue, 101);
}

TEST_F(TableIOTest, TheUniquenessCheckSeesTheAutoIncrementValueThatTheRecordWillGet) {
  Add("甲子", "子", "a");
  Add("甲子", "子", "b");
  // A counter behind the records (as another program, or a counter that wrapped, leaves it):
  // the next value is taken, and the check must see it rather than the 0 that was passed.
  auto header = io_->ReadTableHeader(0);
  header.AutoIncCounter = 1;
  ASSERT_TRUE(io_->WriteTableHeader(0, header));
  table_->Refresh();
  // The counter 1 gives next value 2, which "b" holds, so the append fails on '2' and RecordTotal
  // stays 2.
  EXPECT_EQ(ErrorOf([&] { Add("甲子", "子", "c"); }), "Invalid unique field value '2'");
  EXPECT_EQ(table_->TableHeader().RecordTotal, 2);
  // At the largest value there is no next one.
  header.AutoIncCounter = std::numeric_limits<std::int32_t>::max();
  ASSERT_TRUE(io_->WriteTableHeader(0, header));
  table_->Refresh();
  // At the int32 maximum no next value exists and the append fails.
  EXPECT_EQ(ErrorOf([&] { Add("甲子", "子", "d"); }), "General error");
}

TEST_F(TableIOTest, ModifyMovesTheRecordOnlyWhereItsKeyChanged) {
  Add("甲子", "子", "a");
  Add("甲子", "子", "b");
  Add("乙丑", "子", "c");
  auto fields = Row({"0", "甲子", "子", "a2", "new text"});
  // The Id is not marked changed, so the record keeps its own Id.
  fields[0].Changed = false;
  // Same Ri and Gan: "a" keeps its place before its equal "b" in Index; its title moves.
  auto change = table_->ModifyRecordData(0, fields);
  EXPECT_EQ(change.Orders[2].OldPosition, std::optional<std::size_t>(0));
  EXPECT_EQ(change.Orders[2].NewPosition, 0u);
  EXPECT_EQ(Titles(2), (std::vector<std::string>{"a2", "b", "c"}));
  EXPECT_EQ(Titles(3), (std::vector<std::string>{"a2", "b", "c"}));
  // A new key: behind its equals.
  fields[1] = {Text("乙丑"), true};
  change = table_->ModifyRecordData(0, fields);
  EXPECT_EQ(change.Orders[2].OldPosition, std::optional<std::size_t>(0));
  EXPECT_EQ(change.Orders[2].NewPosition, 2u);
  EXPECT_EQ(Titles(2), (std::vector<std::string>{"b", "c", "a2"}));
  // Physical order 0 never moves on modify; only orders whose key changed do.
  EXPECT_EQ(Titles(0), (std::vector<std::string>{"a2", "b", "c"}));  // physical: unmoved
  EXPECT_EQ(
      FieldValueText(TFieldType::ftMemo, table_->ReadFieldData(table_->Order(0)[0], 4), codec_),
      "new text");
  TStoreTableIO again(*io_, 0);
  again.Open();
  EXPECT_EQ(again.Order(2), table_->Order(2));
  // Physical position 7 holds no record among the three.
  EXPECT_EQ(ErrorOf([&] { table_->ModifyRecordData(7, fields); }), "Bookmark not found");
}

TEST_F(TableIOTest, DeletedRecordsLeaveEveryOrderAndAllDeletedLeavesThemEmpty) {
  Add("乙丑", "子", "a");
  Add("甲子", "子", "b");
  Add("丙寅", "子", "c");
  const auto positions = table_->DeleteRecordData(1);  // "b"
  // "b" sat at position 1 in all four orders: physical, Id 2, Index (丙寅 c, 甲子 b, 乙丑 a), and title.
  EXPECT_EQ(positions, (std::vector<std::optional<std::size_t>>{1, 1, 1, 1}));
  EXPECT_EQ(Titles(2), (std::vector<std::string>{"c", "a"}));
  // Position 1 now refers to nothing in the physical order, so a second delete there fails.
  EXPECT_EQ(ErrorOf([&] { table_->DeleteRecordData(1); }), "Bookmark not found");
  table_->DeleteAllRecords();
  for (std::size_t o = 0; o < 4; ++o) EXPECT_TRUE(table_->Order(o).empty());
  TStoreTableIO again(*io_, 0);
  again.Open();
  for (std::size_t o = 0; o < 4; ++o) EXPECT_TRUE(again.Order(o).empty());
  // RecordTotal stays at 3 after every record is deleted, so it does not fall with deletes.
  EXPECT_EQ(again.TableHeader().RecordTotal, 3);
  // A deleted title is free again.
  EXPECT_EQ(ErrorOf([&] { Add("甲子", "子", "b"); }), "(no error)");
}

TEST_F(TableIOTest, SearchesFindKeysRangesAndPrefixes) {
  for (const auto& [ri, gan, title] :
       std::vector<std::tuple<std::string, std::string, std::string>>{{"甲子", "子", "1"},
                                                                      {"甲戌", "丑", "2"},
                                                                      {"甲子", "丑", "3"},
                                                                      {"乙丑", "子", "4"},
                                                                      {"甲子", "丑", "5"}})
    Add(ri, gan, title);
  // Index order (pinyin: xu before zi, chou before zi): 甲戌丑 2, 甲子丑 3, 甲子丑 5, 甲子子 1,
  // 乙丑子 4.
  ASSERT_EQ(Titles(2), (std::vector<std::string>{"2", "3", "5", "1", "4"}));
  const int index = table_->FindIndex("index");
  // Index numbers leave out the physical order: "index" is index 1, whose records are order 2.
  ASSERT_EQ(index, 1);
  const std::vector<TFieldValue> jiazi_chou = {Text("甲子"), Text("丑")};
  const std::vector<TFieldValue> jiazi = {Text("甲子")};
  const std::vector<TFieldValue> jia = {Text("甲")};
  // A full key finds the first of its equal records: "3" at position 1, ahead of "5".
  EXPECT_EQ(table_->SearchIndexedField(index, jiazi_chou), std::optional<std::size_t>(1));
  // A leading part of the fields, here Ri alone, matches the same position.
  EXPECT_EQ(table_->SearchIndexedField(index, jiazi), std::optional<std::size_t>(1));
  // "甲" is only part of a Ri value, so it matches only with the last argument true, first at
  // position 0.
  EXPECT_EQ(table_->SearchIndexedField(index, jia), std::nullopt);
  EXPECT_EQ(table_->SearchIndexedField(index, jia, true), std::optional<std::size_t>(0));
  EXPECT_EQ(table_->SearchRangeStart(index, jiazi), 1u);
  // The range for 甲子 is positions 1 to 3 ("3", "5", "1"), and the end is one past the last.
  EXPECT_EQ(table_->SearchRangeEnd(index, jiazi), 4u);
  // With the partial match on, the bound lies past every Ri beginning with 甲: positions 0 to 3.
  EXPECT_EQ(table_->SearchIndexedFieldBound(index, jia, true, true), 4u);  // every 甲
  EXPECT_EQ(table_->SearchRangeStart(index, std::vector<TFieldValue>{Text("乙丑")}), 4u);
  // 丙 (bing) sorts before every key, so its range ends at 0; 子 (zi) sorts after all of them, so
  // its range ends at 5.
  EXPECT_EQ(table_->SearchRangeEnd(index, std::vector<TFieldValue>{Text("丙")}), 0u);
  EXPECT_EQ(table_->SearchRangeEnd(index, std::vector<TFieldValue>{Text("子")}), 5u);
  const auto insert = table_->SearchInsertPos(index, jiazi_chou);
  // A new 甲子丑 goes behind its equals at 1 and 2, so at 3, and Found says an equal exists.
  EXPECT_EQ(insert.InsertPos, 3u);
  EXPECT_TRUE(insert.Found);
  // Positions of one record in other orders.
  EXPECT_EQ(table_->ConvertRecordIdx(2, 1, 0), std::optional<std::size_t>(2));  // "3"
  // Title "4" sits at position 4 of the Index order and at 3 physically.
  EXPECT_EQ(table_->ConvertRecIdxForPhy(2, 4), std::optional<std::size_t>(3));  // "4"
  EXPECT_EQ(table_->ConvertRecIdxForCur(1, 2), std::optional<std::size_t>(0));  // "2"
  // Position 9 lies outside the five records, so there is nothing to convert.
  EXPECT_EQ(table_->ConvertRecordIdx(2, 9, 0), std::nullopt);
}

TEST_F(TableIOTest, DescendingAndCaseInsensitiveIndexesOrderTheirKeysSo) {
  ASSERT_TRUE(io_->CreateTable("Words", {{{"W", TFieldType::ftString, 10}}}));
  ASSERT_TRUE(io_->CreateIndex("Words", "Down", tiDescending, std::vector<std::string>{"W"}));
  ASSERT_TRUE(io_->CreateIndex("Words", "NoCase", tiCaseInsensitive | tiUnique,
                               std::vector<std::string>{"W"}));
  TStoreTableIO words(*io_, 1);
  words.Open();
  for (const char* w : {"b", "A", "c"}) words.AppendRecordData({{{Text(w), true}}});
  // "Words" has no primary index, so order 1 is "Down" and order 2 is "NoCase".
  EXPECT_EQ(Column(words, 1, 0), (std::vector<std::string>{"c", "b", "A"}));
  EXPECT_EQ(Column(words, 2, 0), (std::vector<std::string>{"A", "b", "c"}));
  // "B" equals "b" once case is ignored, so the unique case-insensitive index refuses it.
  EXPECT_EQ(ErrorOf([&] {
              words.AppendRecordData({{{Text("B"), true}}});
            }),
            "Invalid unique field value 'B'");
  // Compared with case, "a" and "A" differ; the fourth argument ignores case.
  EXPECT_EQ(words.CompFieldData(0, Text("a"), Text("A")), -1);
  EXPECT_EQ(words.CompFieldData(0, Text("a"), Text("A"), true), 0);
  // With the fifth argument true only the first value's length is compared, so "ab" matches "abc".
  EXPECT_EQ(words.CompFieldData(0, Text("ab"), Text("abc"), false, true), 0);
}

// Two openers of one database, each with its own orders: the second one's change must not be
// made from orders that miss the first one's records.
TEST_F(TableIOTest, ChangesAfterAnotherOpenersChangesReadTheOrdersAgainFirst) {
  // A second opener with its own file object and orders on the same stream.
  auto other_io = OpenFile();
  TStoreTableIO other(*other_io, 0);
  other.Open();
  Add("甲子", "子", "mine");
  const auto version = other.Version();
  // Another writer's record, unknown to `other` until it changes something.
  const auto change = other.AppendRecordData(Row({"0", "甲子", "子", "theirs", ""}));
  // The append finds the file changed since its orders were read, reads them again and says so in
  // Reloaded.
  EXPECT_TRUE(change.Reloaded);
  EXPECT_GT(other.Version(), version);
  // Once "mine" is known, the new equal key goes behind it at position 1.
  EXPECT_EQ(change.Orders[2].NewPosition, 1u);  // behind "mine", which it now knows of
  EXPECT_EQ(Column(other, 3, 3), (std::vector<std::string>{"mine", "theirs"}));
  // Its own changes after that cost no re-read.
  EXPECT_FALSE(other.AppendRecordData(Row({"0", "乙丑", "子", "third", ""})).Reloaded);
  // And the first opener catches up the same way; nothing was overwritten.
  EXPECT_TRUE(Add("丙寅", "子", "fourth").Reloaded);
  EXPECT_EQ(Titles(0), (std::vector<std::string>{"mine", "theirs", "third", "fourth"}));
  // Ids 1 to 4 show that neither opener handed out a value the other had already used.
  EXPECT_EQ(Column(*table_, 1, 0), (std::vector<std::string>{"1", "2", "3", "4"}));
  auto third_io = OpenFile();
  TStoreTableIO third(*third_io, 0);
  third.Open();
  // A fresh opener reads the same four orders from the file as table_ holds.
  for (std::size_t o = 0; o < 4; ++o) EXPECT_EQ(third.Order(o), table_->Order(o)) << o;
}

TEST_F(TableIOTest, ChangesToAReadOnlyDatabaseAreRefused) {
  Add("甲子", "子", "a");
  TOpenParams p;
  p.Medium = TMediumType::mtMemory;
  p.MemoryStreams = &registry_;
  p.ReadOnly = true;
  TStoreFileIO io;
  io.Open(name_, p);
  TStoreTableIO table(io, 0);
  table.Open();
  EXPECT_EQ(ErrorOf([&] {
              table.AppendRecordData(Row({"0", "乙丑", "子", "b", ""}));
            }),
            "Cannot modify a read-only database");
  // A refused append or delete leaves the order as it was: one record.
  EXPECT_EQ(ErrorOf([&] { table.DeleteRecordData(0); }), "Cannot modify a read-only database");
  EXPECT_EQ(table.Order(0).size(), 1u);
  TStoreTableIO closed(io, 0);
  // A table object that was never opened refuses even to report an order.
  EXPECT_EQ(ErrorOf([&] { closed.Order(0); }),
            "Cannot perform this operation on a closed database");
}

}  // namespace
}  // namespace dlr::store
