/*
 * Exercises the table dataset end to end against real files in a temporary directory. Before each
 * test the fixture creates an empty case file and opens table_ on it through a session, in "Index"
 * order. The helpers append records and read back the visible titles. The tests cover index order,
 * filtering, navigation, editing, unique and auto-increment keys, read-only and encrypted access,
 * connection lifetime, and how several datasets and sessions on one file see each other's changes.
 * Failures are checked through ErrorOf, which turns a thrown error into its message text so
 * expectations compare strings.
 */
#include "tablestore/dataset/table.h"
#include "error_of.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "support/temp_dir.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

using fixtures::ErrorOf;

using TempDir = dlr::testing::TempDir;

// The case library's file: table "Anli" (ri String 4, gan String 2, title String 100, text
// Memo) with the index "Index" over (ri, gan), neither primary nor unique.
void CreateCaseFile(const std::string& path, const TDatabaseSettings& settings = {}) {
  // The settings carry the password and encryption choice, so the same password is handed to the
  // opened io before it creates the table and index.
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, settings));
  TStoreFileIO io;
  io.Open(path);
  io.SetPassword(settings.Password);
  ASSERT_TRUE(io.CreateTable("Anli", {{{"ri", TFieldType::ftString, 4},
                                       {"gan", TFieldType::ftString, 2},
                                       {"title", TFieldType::ftString, 100},
                                       {"text", TFieldType::ftMemo}}}));
  // Flags 0 makes the index neither primary nor unique, so equal (ri, gan) pairs are accepted and
  // kept in the order they arrive.
  ASSERT_TRUE(io.CreateIndex("Anli", "Index", 0, std::vector<std::string>{"ri", "gan"}));
}

// Each test starts with a freshly created, empty case file and table_ already open on it; session_
// is declared before table_ because table_ is built from it.
class DatasetTest : public ::testing::Test {
 protected:
  // Database, table and index names are set while the dataset is closed; SetTableName on an open
  // dataset throws.
  void SetUp() override {
    path_ = dir_.File("Anli.dat");
    CreateCaseFile(path_);
    table_.SetDatabaseName(path_);
    table_.SetTableName("Anli");
    table_.SetIndexName("Index");
    table_.Open();
  }

  // Appends and posts one record, which is left current; the field names differ in case from the
  // schema, relying on case-insensitive lookup. The memo text is derived from the title so its
  // contents can be checked.
  void AddCase(TStoreTable& t, const std::string& ri, const std::string& gan,
               const std::string& title) {
    t.Append();
    t.FieldByName("Ri").SetAsString(ri);
    t.FieldByName("Gan").SetAsString(gan);
    t.FieldByName("Title").SetAsString(title);
    t.FieldByName("Text").SetAsString("text of " + title);
    t.Post();
  }
  void AddCase(const std::string& ri, const std::string& gan, const std::string& title) {
    AddCase(table_, ri, gan, title);
  }
  // The titles of the visible records in order, leaving the dataset on its first record.
  std::vector<std::string> Titles(TStoreTable& t) {
    std::vector<std::string> out;
    for (t.First(); !t.Eof(); t.Next()) out.push_back(t.FieldByName("title").AsString());
    // The loop ends on Eof, so First is called again to leave a defined position for the caller.
    t.First();
    return out;
  }
  std::vector<std::string> Titles() { return Titles(table_); }
  std::string Current() { return table_.FieldByName("title").AsString(); }

  // Declared first, so it is destroyed last, after the dataset and session that use the file
  // inside it.
  TempDir dir_;
  std::string path_;
  TStoreSession session_;
  TStoreTable table_{session_};
};

TEST_F(DatasetTest, EqualPairsStayTogetherInTheOrderTheyWereAdded) {
  AddCase("乙丑", "子", "a");
  AddCase("甲子", "子", "b");
  AddCase("甲子", "子", "c");
  AddCase("甲子", "丑", "d");
  AddCase("甲子", "子", "e");
  // jia before yi, chou before zi; the three 甲子 子 in the order they came.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"d", "b", "c", "e", "a"}));
  // RecordCount counts every visible record, duplicates included.
  EXPECT_EQ(table_.RecordCount(), 5);
  // A second dataset opened afterwards reads the same order from the file.
  TStoreSession other_session;
  TStoreTable other(other_session);
  other.SetDatabaseName(path_);
  // Table and index names differ in case from those created, so both lookups ignore case.
  other.SetTableName("anli");
  other.SetIndexName("INDEX");
  other.Open();
  EXPECT_EQ(Titles(other), Titles());
}

// RecNo is the 1-based position in index order, not the append order.
TEST_F(DatasetTest, AnAppendedRecordBecomesCurrentAtItsPlaceInTheOrder) {
  AddCase("丙寅", "子", "c");
  EXPECT_EQ(Current(), "c");
  AddCase("甲子", "子", "a");
  EXPECT_EQ(Current(), "a");
  EXPECT_EQ(table_.RecNo(), 2);  // bing before jia
  // 乙丑 sorts after both earlier records, so it lands at position 3.
  AddCase("乙丑", "子", "b");
  EXPECT_EQ(table_.RecNo(), 3);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(DatasetTest, FilterNarrowsTheCountAndSwitchingItOffRestoresItAtTheFirstRecord) {
  AddCase("甲子", "子", "a");
  AddCase("甲子", "丑", "b");
  AddCase("乙丑", "子", "c");
  AddCase("甲子", "子", "d");
  // Standing on the last record shows later that switching the filter off does not keep the
  // position.
  table_.Last();
  table_.SetFilter("(Ri='甲子') and (Gan='子')");
  // Setting the text alone filters nothing; the count is still 4.
  EXPECT_EQ(table_.RecordCount(), 4);  // the text alone filters nothing
  table_.SetFiltered(true);
  EXPECT_EQ(table_.RecordCount(), 2);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "d"}));
  // Changing the text while filtering is on reapplies it at once. '*' matches any rest of the
  // value, so all three 甲子 records show: b (丑) before a and d (子).
  table_.SetFilter("Ri='甲*'");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "a", "d"}));
  // scNoPartialCompare turns off the '*' matching, and nothing passes; an empty visible list is
  // both Bof and Eof.
  table_.SetFilterOptions(scNoPartialCompare);
  EXPECT_EQ(table_.RecordCount(), 0);
  EXPECT_TRUE(table_.Bof() && table_.Eof());
  // Options 0 restores partial matching before filtering is switched off.
  table_.SetFilterOptions(0);
  table_.Last();
  table_.SetFiltered(false);
  EXPECT_EQ(table_.RecordCount(), 4);
  // Switching off returns all four records and moves to the first, even though Last was called
  // just before.
  EXPECT_EQ(table_.RecNo(), 1);
  EXPECT_EQ(table_.Filter(), "Ri='甲*'");  // kept for the next time
}

TEST_F(DatasetTest, ABadFilterKeepsThePreviousOne) {
  AddCase("甲子", "子", "a");
  AddCase("乙丑", "子", "b");
  table_.SetFilter("Ri='乙丑'");
  table_.SetFiltered(true);
  struct Case {
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"a = 1 = 2", "Field 'a' not found"},
      {"ri = 1 = 2", "Type mismatch in expression"},
      {"(ri = '1') = 2", "Type mismatch in expression"},
      {"ri = '甲子' = 'x'", "Expression expected but '=' found"},
      {"Nope = 1", "Field 'Nope' not found"},
      {"ri = 甲子", "Invalid filter expression character: '甲'"},
  };
  for (const auto& c : cases) {
    // Each bad text throws the parser's message and leaves the old text, the filtering and the
    // count of one unchanged.
    EXPECT_EQ(ErrorOf([&] { table_.SetFilter(c.text); }), c.message) << c.text;
    EXPECT_EQ(table_.Filter(), "Ri='乙丑'");
    EXPECT_EQ(table_.RecordCount(), 1);
  }
  // Switching a bad text on fails and leaves filtering off.
  table_.SetFiltered(false);
  // On a closed dataset the text is stored without being checked; the error surfaces only when
  // filtering is switched on.
  table_.Close();
  table_.SetFilter("ri =");
  table_.Open();
  // Any message will do here; only the absence of an error would fail.
  EXPECT_NE(ErrorOf([&] { table_.SetFiltered(true); }), "(no error)");
  EXPECT_FALSE(table_.Filtered());
  EXPECT_EQ(table_.RecordCount(), 2);
}

// A record posted under an active filter stays visible at its index position even when it fails
// the filter, until the filter is applied again.
TEST_F(DatasetTest, ACaseAddedUnderAFilterShowsAtItsKeyPositionUntilTheFilterIsApplied) {
  AddCase("甲子", "子", "a");
  AddCase("丙寅", "子", "x");
  AddCase("甲子", "子", "b");
  table_.SetFilter("(Ri='甲子') and (Gan='子')");
  table_.SetFiltered(true);
  ASSERT_EQ(Titles(), (std::vector<std::string>{"a", "b"}));
  // The filter needs ri 甲子, so this record fails it, yet the count rises to 3 and it becomes
  // current.
  AddCase("乙丑", "子", "new");  // yi: behind jia
  EXPECT_EQ(table_.RecordCount(), 3);
  EXPECT_EQ(Current(), "new");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b", "new"}));
  AddCase("丁卯", "子", "first");  // ding: before jia
  EXPECT_EQ(table_.RecNo(), 1);
  // Switching off and on re-evaluates every record, dropping both additions that fail the filter.
  table_.SetFiltered(false);
  table_.SetFiltered(true);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b"}));
}

// An unknown index name sets CurrentIndex to -1. With no primary index the records then come in
// append order. Naming the index again with different case restores key order.
TEST_F(DatasetTest, UnknownIndexNamesFallBackToThePrimaryIndexElseToAppendOrder) {
  AddCase("乙丑", "子", "a");
  AddCase("甲子", "子", "b");
  table_.SetIndexName("NoSuchIndex");
  EXPECT_EQ(table_.CurrentIndex(), -1);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b"}));
  table_.SetIndexName("index");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "a"}));

  // The analysis table: its index over (ri, ju) is primary.
  const auto path = dir_.File("002.dat");
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  {
    TStoreFileIO io;
    io.Open(path);
    ASSERT_TRUE(io.CreateTable("zzb", {{{"ri", TFieldType::ftSmallint},
                                        {"ju", TFieldType::ftSmallint},
                                        {"text", TFieldType::ftMemo}}}));
    // tiPrimary marks this index as the one an unknown name falls back to.
    ASSERT_TRUE(io.CreateIndex("zzb", "index", tiPrimary, std::vector<std::string>{"ri", "ju"}));
  }
  TStoreTable zzb(session_);
  zzb.SetDatabaseName(path);
  zzb.SetTableName("zzb");
  // The unknown name falls back to the primary index 0, so the records come sorted numerically by
  // (ri, ju), with 60 after 5.
  zzb.SetIndexName("missing");
  zzb.Open();
  for (const auto& [ri, ju] : std::vector<std::pair<int, int>>{{5, 3}, {1, 2}, {5, 1}, {60, 12}}) {
    zzb.Append();
    zzb.FieldByName("ri").SetAsInteger(ri);
    zzb.FieldByName("ju").SetAsInteger(ju);
    zzb.FieldByName("text").SetAsString("分析 " + std::to_string(ri) + "-" + std::to_string(ju));
    zzb.Post();
  }
  EXPECT_EQ(zzb.CurrentIndex(), 0);
  std::vector<std::string> texts;
  for (zzb.First(); !zzb.Eof(); zzb.Next()) texts.push_back(zzb.FieldByName("TEXT").AsString());
  EXPECT_EQ(texts, (std::vector<std::string>{"分析 1-2", "分析 5-1", "分析 5-3", "分析 60-12"}));
  zzb.SetFilter("(ri=5) and (ju=3)");
  zzb.SetFiltered(true);
  EXPECT_EQ(zzb.RecordCount(), 1);
  EXPECT_EQ(zzb.FieldByName("text").AsString(), "分析 5-3");
  // While filtering is on, the new text is applied at once; no record has ri 2, so the list is
  // empty and fields read as empty strings.
  zzb.SetFilter("(ri=2) and (ju=3)");
  EXPECT_EQ(zzb.RecordCount(), 0);
  EXPECT_EQ(zzb.FieldByName("text").AsString(), "");  // nothing shows
}

TEST_F(DatasetTest, ATakenUniqueKeyFailsThePostAndLeavesTheRecordTotal) {
  TStoreTable zzb(session_);
  const auto path = dir_.File("u.dat");
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(path, TMediumType::mtDisk, nullptr, {}));
  {
    TStoreFileIO io;
    io.Open(path);
    ASSERT_TRUE(
        io.CreateTable("T", {{{"Id", TFieldType::ftAutoInc}, {"Name", TFieldType::ftString, 10}}}));
    ASSERT_TRUE(io.CreateIndex("T", "ByName", tiUnique, std::vector<std::string>{"Name"}));
  }
  zzb.SetDatabaseName(path);
  zzb.SetTableName("T");
  zzb.Open();
  const auto add = [&](const std::string& id, const std::string& name) {
    zzb.Append();
    zzb.FieldByName("Id").SetAsString(id);
    zzb.FieldByName("Name").SetAsString(name);
    zzb.Post();
  };
  add("0", "x");
  // The duplicate Name fails the Post with the value quoted. RecordTotal stays 1, so nothing was
  // written.
  EXPECT_EQ(ErrorOf([&] { add("0", "x"); }), "Invalid unique field value 'x'");
  EXPECT_EQ(zzb.State(), TDataSetState::dsInsert);  // the buffer is kept for correction
  EXPECT_EQ(zzb.TableIO().TableHeader().RecordTotal, 1);
  // Fixing the kept buffer and posting again succeeds without a new Append.
  zzb.FieldByName("Name").SetAsString("y");
  zzb.Post();
  EXPECT_EQ(zzb.FieldByName("Id").AsInteger(), 2);
  // Auto-increment: 100 on a counter of 2 stays and raises the counter; 0 takes the next.
  add("100", "z");
  EXPECT_EQ(zzb.FieldByName("id").AsInteger(), 100);
  add("0", "w");
  EXPECT_EQ(zzb.FieldByName("id").AsInteger(), 101);
  // The Id value 2 is rejected as taken and quoted in the message, the same way a duplicate Name
  // is.
  EXPECT_EQ(ErrorOf([&] { add("2", "v"); }), "Invalid unique field value '2'");
  // Cancel drops the failed insert, leaving x, y, z and w, so four are visible and four are
  // written.
  zzb.Cancel();
  EXPECT_EQ(zzb.RecordCount(), 4);
  EXPECT_EQ(zzb.TableIO().TableHeader().RecordTotal, 4);
}

TEST_F(DatasetTest, AfterADeleteTheFollowingRecordIsCurrentAndAnEmptyTableHasNoRecords) {
  for (const char* t : {"a", "b", "c"}) AddCase("甲子", "子", t);
  table_.First();
  table_.Next();
  // Deleting b, the middle record, makes its follower c current.
  table_.Delete();
  EXPECT_EQ(Current(), "c");
  table_.Delete();  // the last one: the one before becomes current
  EXPECT_EQ(Current(), "a");
  table_.Delete();
  // After the third delete the list is empty and RecNo is 0.
  EXPECT_EQ(table_.RecordCount(), 0);
  EXPECT_TRUE(table_.Bof() && table_.Eof());
  EXPECT_EQ(table_.RecNo(), 0);
  EXPECT_EQ(ErrorOf([&] { table_.Delete(); }), "No records");
  EXPECT_EQ(ErrorOf([&] { table_.Edit(); }), "No records");
  // A table whose records are all deleted opens empty.
  table_.Close();
  table_.Open();
  EXPECT_EQ(table_.RecordCount(), 0);
  // RecordTotal still counts the three deleted records, yet reopening shows none, so deleted
  // records are skipped when the list is built.
  EXPECT_EQ(table_.TableIO().TableHeader().RecordTotal, 3);
  // Appending works as usual on a table reopened with only deleted records.
  AddCase("甲子", "子", "again");
  EXPECT_EQ(table_.RecordCount(), 1);
}

TEST_F(DatasetTest, EditMovesTheRecordToItsNewPlaceAndCancelDiscardsTheChange) {
  AddCase("甲子", "子", "a");
  AddCase("乙丑", "子", "b");
  table_.First();
  table_.Edit();
  table_.FieldByName("ri").SetAsString("丙寅");  // bing: now first... it already is
  table_.FieldByName("title").SetAsString("a2");
  EXPECT_EQ(Current(), "a2");  // the buffer shows while editing
  // Cancel discards the buffer, so the stored title shows again.
  table_.Cancel();
  EXPECT_EQ(Current(), "a");
  table_.Edit();
  table_.FieldByName("ri").SetAsString("癸亥");  // gui: between jia and yi
  table_.Post();
  // The order stays a, b because 癸亥 still sorts before 乙丑.
  EXPECT_EQ(Titles(), (std::vector<std::string>{"a", "b"}));
  table_.Last();
  table_.Edit();
  table_.FieldByName("ri").SetAsString("丁卯");  // ding: first
  table_.Next();                                 // navigating posts
  EXPECT_EQ(table_.State(), TDataSetState::dsBrowse);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"b", "a"}));
  // Once back in browse state, writing a field fails until Edit or Append.
  EXPECT_EQ(ErrorOf([&] { table_.FieldByName("ri").SetAsString("x"); }),
            "Dataset not in edit or insert mode");
}

TEST_F(DatasetTest, FieldsAreFoundWithoutRegardToCaseAndTextIsCutToTheFieldSize) {
  std::string long_title;
  for (int i = 0; i < 60; ++i) long_title += "案";
  // Each 案 takes three UTF-8 bytes, so the 60-character title is 180 bytes; the test expects the
  // string field to keep its first 50 characters, 150 bytes, cut on a character boundary.
  AddCase("甲子", "子", long_title);
  // 50 Chinese characters fill the 100 bytes of the field; the memo keeps everything.
  EXPECT_EQ(table_.FieldByName("TITLE").AsString(), long_title.substr(0, 50 * 3));
  EXPECT_EQ(table_.FieldByName("text").AsString(), "text of " + long_title);
  // FindField returns the same field object FieldByName does, and null where FieldByName throws.
  EXPECT_EQ(&table_.FieldByName("Ri"), table_.FindField("rI"));
  EXPECT_EQ(table_.FindField("nope"), nullptr);
  EXPECT_EQ(ErrorOf([&] { table_.FieldByName("Nope"); }), "Field 'Nope' not found");
  EXPECT_EQ(table_.FieldByName("ri").DataType(), TFieldType::ftString);
  EXPECT_EQ(table_.FieldByName("ri").Size(), 4);
  // Numbers in a text field read as numbers when they are numbers.
  table_.Edit();
  // A number written into a string field reads back as an integer or a float.
  table_.FieldByName("title").SetAsInteger(-12);
  EXPECT_EQ(table_.FieldByName("title").AsInteger(), -12);
  EXPECT_EQ(table_.FieldByName("title").AsFloat(), -12.0);
  table_.FieldByName("title").SetAsFloat(2.5);
  EXPECT_EQ(table_.FieldByName("title").AsString(), "2.5");
  table_.FieldByName("title").SetAsBoolean(true);
  EXPECT_TRUE(table_.FieldByName("title").AsBoolean());
  // Text that is not a number throws on AsInteger, with the value quoted.
  EXPECT_EQ(ErrorOf([&] { table_.FieldByName("ri").AsInteger(); }),
            "'甲子' is not a valid Largeint value");
  table_.Cancel();
}

TEST_F(DatasetTest, OpeningNeedsAKnownDatabaseAndTable) {
  TStoreTable t(session_);
  // Without a database name, Open fails before looking for a table.
  EXPECT_EQ(ErrorOf([&] { t.Open(); }), "Database name missing");
  t.SetDatabaseName(path_);
  t.SetTableName("Missing");
  EXPECT_EQ(ErrorOf([&] { t.Open(); }), "Table 'Missing' not found");
  // A failed Open leaves the dataset inactive.
  EXPECT_FALSE(t.Active());
  t.SetDatabaseName(dir_.File("none.dat"));
  EXPECT_EQ(ErrorOf([&] { t.Open(); }), "Cannot open file " + dir_.File("none.dat"));
  EXPECT_EQ(ErrorOf([&] { table_.SetTableName("x"); }),
            "Cannot perform this operation on an open dataset");
  // Opening table_ registered path_ in the session, so FindDatabase finds it and adding it again
  // fails; a connected database refuses setting changes.
  EXPECT_EQ(ErrorOf([&] { session_.FindDatabase(path_)->SetReadOnly(true); }),
            "Cannot perform this operation on an open database");
  EXPECT_EQ(ErrorOf([&] { session_.AddDatabase(path_); }),
            "Duplicate database name '" + path_ + "'");
  EXPECT_EQ(ErrorOf([&] { t.First(); }), "Cannot perform this operation on a closed dataset");
}

TEST_F(DatasetTest, ReadOnlyDatasetsAndDatabasesRefuseChanges) {
  AddCase("甲子", "子", "a");
  table_.Close();
  // Read-only on the dataset gives the same refusal message as a read-only database.
  table_.SetReadOnly(true);
  table_.Open();
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { table_.Append(); }, [&] { table_.Edit(); }, [&] { table_.Delete(); }})
    EXPECT_EQ(ErrorOf(change), "Cannot modify a read-only database");
  table_.Close();
  table_.SetReadOnly(false);
  TStoreSession other;
  // AddDatabase makes an alias whose file is set afterwards; datasets then name the alias instead
  // of the path.
  other.AddDatabase("cases").SetReadOnly(true);
  other.FindDatabase("cases")->SetFileName(path_);
  TStoreTable t(other);
  t.SetDatabaseName("Cases");  // the alias, case ignored
  t.SetTableName("Anli");
  t.Open();
  // Reading is still allowed on a read-only database.
  EXPECT_EQ(t.RecordCount(), 1);
  EXPECT_EQ(ErrorOf([&] { t.Append(); }), "Cannot modify a read-only database");
}

TEST_F(DatasetTest, EncryptedDatabasesTrySessionPasswordsThenTheirOwnThenAsk) {
  const auto path = dir_.File("secret.dat");
  TDatabaseSettings s;
  s.Encrypt = true;
  s.EncryptAlgoName = "Blowfish";
  s.Password = "right";
  CreateCaseFile(path, s);
  // Each successful call opens, posts one record and returns the count, so the count grows by one
  // for each session that gets in.
  const auto open = [&](TStoreSession& session) {
    TStoreTable t(session);
    t.SetDatabaseName(path);
    t.SetTableName("Anli");
    t.Open();
    t.Append();
    t.FieldByName("title").SetAsString("hidden");
    t.Post();
    return t.RecordCount();
  };
  {
    TStoreSession session;  // no password anywhere, nobody to ask
    EXPECT_EQ(ErrorOf([&] { open(session); }), "Access denied");
  }
  {
    TStoreSession session;
    // Session passwords are tried in turn, so a wrong one before the right one does no harm.
    session.AddPassword("wrong");
    session.AddPassword("right");
    EXPECT_EQ(open(session), 1);
  }
  {
    TStoreSession session;
    // A database's own password takes precedence: when it is wrong, the open fails without trying
    // the callback.
    session.AddDatabase(path).SetPassword("wrong");
    int asked = 0;
    session.SetPasswordCallback([&](const std::string&) {
      ++asked;
      return std::optional<std::string>("right");
    });
    EXPECT_EQ(ErrorOf([&] { open(session); }), "Access denied");  // its own, wrong: no asking
    EXPECT_EQ(asked, 0);
    // With its own password cleared, the callback is asked once and its answer opens the file. The
    // count of 2 includes the earlier session's record.
    session.FindDatabase(path)->SetPassword("");
    EXPECT_EQ(open(session), 2);
    EXPECT_EQ(asked, 1);
  }
  {
    TStoreSession session;
    std::string asked_for;
    session.SetPasswordCallback([&](const std::string& name) {
      asked_for = name;
      // An empty answer cancels the open with OperationCancelled. The callback receives the
      // database name, here the path, and the database stays disconnected.
      return std::optional<std::string>();
    });
    EXPECT_THROW(open(session), OperationCancelled);
    EXPECT_EQ(asked_for, path);
    EXPECT_FALSE(session.FindDatabase(path)->Connected());
    // A wrong answer from the callback fails like any wrong password.
    session.SetPasswordCallback([](const std::string&) { return std::string("wrong"); });
    EXPECT_EQ(ErrorOf([&] { open(session); }), "Access denied");
  }
}

// Field values are read from the file each time, so other sees table_'s edit without a refresh.
// Each dataset's record list changes only when that dataset posts or refreshes.
TEST_F(DatasetTest, ValuesAreReadFromTheFileSoAnotherWritersChangeShows) {
  AddCase("甲子", "子", "mine");
  TStoreSession other_session;
  TStoreTable other(other_session);
  other.SetDatabaseName(path_);
  other.SetTableName("Anli");
  other.SetIndexName("Index");
  other.Open();
  EXPECT_EQ(other.FieldByName("title").AsString(), "mine");
  table_.Edit();
  table_.FieldByName("title").SetAsString("changed");
  table_.Post();
  EXPECT_EQ(other.FieldByName("title").AsString(), "changed");
  // Its orders learn of new records at its next change, which comes out complete.
  AddCase("乙丑", "子", "second");
  // Other's list has not yet seen "second".
  EXPECT_EQ(other.RecordCount(), 1);
  // Posting through other rebuilds its whole list, bringing in "second" as well.
  AddCase(other, "丙寅", "子", "third");
  EXPECT_EQ(Titles(other), (std::vector<std::string>{"third", "changed", "second"}));
  other.Refresh();
  // Refresh brings table_'s list up to date with the record other added.
  table_.Refresh();
  EXPECT_EQ(Titles(), (std::vector<std::string>{"third", "changed", "second"}));
}

TEST_F(DatasetTest, TwoDatasetsOnOneTableKeepTheirListsWhole) {
  TStoreTable second(session_);
  second.SetDatabaseName(path_);
  second.SetTableName("Anli");
  second.SetIndexName("Index");
  second.Open();
  AddCase("乙丑", "子", "a");
  AddCase(second, "甲子", "子", "b");  // second's list did not know "a"
  EXPECT_EQ(Titles(second), (std::vector<std::string>{"b", "a"}));
  // table_'s own post brings in "b", which second added.
  AddCase("丙寅", "子", "c");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"c", "b", "a"}));
  EXPECT_EQ(Current(), "c");
}

TEST_F(DatasetTest, FlushCacheAlwaysFlushesEachChangeOrOnceAfterAnUpdateBracket) {
  auto& db = table_.Database();
  AddCase("甲子", "子", "a");
  EXPECT_FALSE(db.FileIO().Flushed());  // the default leaves it to the system
  db.SetFlushCacheAlways(true);
  AddCase("甲子", "子", "b");
  EXPECT_TRUE(db.FileIO().Flushed());
  // Between BeginUpdate and EndUpdate each change is left unflushed; EndUpdate flushes once.
  db.BeginUpdate();
  AddCase("甲子", "子", "c");
  table_.Delete();
  EXPECT_FALSE(db.FileIO().Flushed());
  db.EndUpdate();
  EXPECT_TRUE(db.FileIO().Flushed());
}

// A database connects when its first dataset opens and disconnects when its last one closes,
// unless KeepConnection is set. Closing the session closes every dataset on it.
TEST_F(DatasetTest, ADatabaseConnectsForItsFirstDatasetAndClosesThemWhenItCloses) {
  auto& db = table_.Database();
  TStoreTable second(session_);
  second.SetDatabaseName(path_);
  second.SetTableName("Anli");
  second.Open();
  table_.Close();
  EXPECT_TRUE(db.Connected());  // the second one still uses it
  table_.Open();
  // The session close ends the connection even though two datasets were open on it.
  session_.Close();
  EXPECT_FALSE(db.Connected());
  EXPECT_FALSE(table_.Active());
  EXPECT_FALSE(second.Active());
  second.Open();  // connects again
  EXPECT_TRUE(db.Connected());
  second.Close();
  EXPECT_FALSE(db.Connected());
  // With KeepConnection, closing the last dataset leaves the database connected.
  db.SetKeepConnection(true);
  second.Open();
  second.Close();
  EXPECT_TRUE(db.Connected());
}

TEST_F(DatasetTest, NavigationMovesThroughTheVisibleList) {
  for (const char* t : {"a", "b", "c"}) AddCase("甲子", "子", t);
  table_.First();
  EXPECT_TRUE(table_.Bof());
  EXPECT_FALSE(table_.Eof());
  // MoveBy past the end stops on the last record and sets Eof.
  table_.MoveBy(5);
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(Current(), "c");
  table_.Prior();
  EXPECT_EQ(table_.RecNo(), 2);
  table_.SetRecNo(1);
  // Prior on the first record stays there and sets Bof.
  table_.Prior();
  EXPECT_TRUE(table_.Bof());
  EXPECT_EQ(Current(), "a");
  table_.Last();
  EXPECT_TRUE(table_.Eof());
  EXPECT_EQ(table_.RecNo(), 3);
  // Back to a bookmarked record, as long as it is shown.
  table_.SetRecNo(2);
  // The bookmark is a copy of the current record value, taken by dereferencing CurrentRecord.
  const auto b = *table_.CurrentRecord();
  table_.First();
  table_.GotoBookmark(b);
  EXPECT_EQ(Current(), "b");
  table_.Delete();
  // Once the bookmarked record is deleted it is no longer shown, so GotoBookmark throws.
  EXPECT_EQ(ErrorOf([&] { table_.GotoBookmark(b); }), "Bookmark not found");
}

TEST_F(DatasetTest, OnFilterRecordNarrowsFurtherAndSeesTheTestedRecord) {
  for (const char* t : {"a", "bb", "cc"}) AddCase("甲子", "子", t);
  // The callback runs with the dataset positioned on the tested record, so FieldByName reads that
  // record.
  table_.OnFilterRecord = [](TStoreTable& t) {
    return t.FieldByName("title").AsString().size() == 2;
  };
  table_.SetFiltered(true);
  EXPECT_EQ(Titles(), (std::vector<std::string>{"bb", "cc"}));
  // Text and callback must both pass: "cc" fails the text and "a" fails the callback.
  table_.SetFilter("title <> 'cc'");
  EXPECT_EQ(Titles(), (std::vector<std::string>{"bb"}));
}

}  // namespace
}  // namespace dlr::store
