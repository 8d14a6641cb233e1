/*
 * Exercises CaseLibrary, the editable list of cases keyed by day pillar and branch, against real
 * store files in a per-test temporary directory. WriteCaseFile builds a file the way another
 * writer of the format would: the schema goes through TStoreFileIO and the records through a
 * TStoreTable of its own session, so tests can check that the library reads such files. The tests
 * cover creation on first use, retry after a failure, immediate writes seen by a second session,
 * index order, title truncation, the filter toggle and its caption, open failures with message and
 * path, failed changes on a read-only database, and the password prompt loop on an encrypted file.
 * Each fixture test shares one session_ and a TempDir that is removed when the test ends.
 */
#include "cases/case_library.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tablestore/store_database.h"
#include "tablestore/store_file_io.h"
#include "temp_dir.h"

namespace dlr::cases {
namespace {

using testing::TempDir;

// A case file as another writer of the store's format makes it: the table and index through
// the file layer, the records through a dataset of its own session.
void WriteCaseFile(const std::filesystem::path& path, const std::vector<TAnliFormData>& cases,
                   const store::TDatabaseSettings& settings = {}) {
  // The same path string serves for creating the file, for opening it through the file layer and
  // as the dataset's database name.
  const std::string name = path.string();
  // CreateDatabase writes an empty database with the given settings, so encryption and password
  // are fixed before any table exists.
  ASSERT_TRUE(
      store::TStoreFileIO::CreateDatabase(name, store::TMediumType::mtDisk, nullptr, settings));
  {
    // This file-layer handle lives only in this block, so it is gone before the dataset opens the
    // file; Flush puts the table and index on disk first.
    store::TStoreFileIO io;
    io.Open(name);
    // The file layer gets the same password the database was created with, so that it can add the
    // table to an encrypted file.
    io.SetPassword(settings.Password);
    // Sizes are in bytes: the 4-byte ri holds a two-character pillar and the 2-byte gan one branch
    // character in the file's GBK, and 100 is the title limit tested below.
    ASSERT_TRUE(io.CreateTable("Anli", {{{"ri", store::TFieldType::ftString, 4},
                                         {"gan", store::TFieldType::ftString, 2},
                                         {"title", store::TFieldType::ftString, 100},
                                         {"text", store::TFieldType::ftMemo}}}));
    // Index options 0 with key fields ri then gan, which is exactly the index the library creates
    // itself.
    ASSERT_TRUE(io.CreateIndex("Anli", "Index", 0, std::vector<std::string>{"ri", "gan"}));
    io.Flush();
  }
  store::TStoreSession session;
  // An encrypted file opens in the session only once the session holds the password; an
  // unencrypted one needs none.
  if (!settings.Password.empty()) session.AddPassword(settings.Password);
  store::TStoreTable table(session);
  table.SetDatabaseName(name);
  table.SetTableName("Anli");
  table.Open();
  // Each case is appended and posted on its own, so every record takes the dataset's normal insert
  // path.
  for (const auto& c : cases) {
    table.Append();
    table.FieldByName("ri").SetAsString(c.Ri);
    table.FieldByName("gan").SetAsString(c.Gan);
    table.FieldByName("title").SetAsString(c.Title);
    table.FieldByName("text").SetAsString(c.Text);
    table.Post();
  }
}

// Collects titles in the library's current row order, which follows its index and any active
// filter.
std::vector<std::string> Titles(CaseLibrary& library) {
  std::vector<std::string> titles;
  for (int row = 0; row < library.RecordCount(); ++row) titles.push_back(library.Row(row).Title);
  return titles;
}

// Each test gets a new temporary directory and one session; File() names the library file inside
// it, which does not exist until a test creates it.
class CaseLibraryTest : public ::testing::Test {
 protected:
  std::filesystem::path File() const { return dir_.File("Anli.dat"); }

  TempDir dir_;
  store::TStoreSession session_;
};

TEST_F(CaseLibraryTest, CreatesAnEmptyLibraryOnFirstUse) {
  // The intermediate directories do not exist, so this checks that Open creates the parent path as
  // well as the file.
  const auto file = dir_.File("new/data/Anli.dat");
  CaseLibrary library(session_, file);
  ASSERT_TRUE(library.Open()) << library.Error()->what();
  EXPECT_EQ(library.RecordCount(), 0);
  // No file with a .new suffix may remain beside the library once it has been created.
  EXPECT_FALSE(std::filesystem::exists(file.string() + ".new"));

  // Reading back through the file layer checks the created schema independently of the library's
  // own dataset.
  store::TStoreFileIO io;
  io.Open(file.string());
  ASSERT_EQ(io.TableCount(), 1);
  const store::TTableSchema schema = io.ReadTableSchema(0);
  EXPECT_EQ(schema.Name, "Anli");
  struct Field {
    std::string name;
    store::TFieldType type;
    std::int32_t size;
  };
  // The memo field reports size 0; the other sizes match WriteCaseFile, so files of either origin
  // share one layout.
  const std::vector<Field> expected = {{"ri", store::TFieldType::ftString, 4},
                                       {"gan", store::TFieldType::ftString, 2},
                                       {"title", store::TFieldType::ftString, 100},
                                       {"text", store::TFieldType::ftMemo, 0}};
  ASSERT_EQ(schema.Fields.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(schema.Fields[i].Name, expected[i].name);
    EXPECT_EQ(schema.Fields[i].Type, expected[i].type);
    EXPECT_EQ(schema.Fields[i].Size, expected[i].size);
  }
  ASSERT_EQ(schema.Indexes.size(), 1u);
  EXPECT_EQ(schema.Indexes[0].Name, "Index");
  EXPECT_EQ(schema.Indexes[0].Options, 0);
  // Field numbers 0 and 1 are ri and gan, in index key order.
  EXPECT_EQ(schema.Indexes[0].FieldNos, (std::vector<int>{0, 1}));
  EXPECT_EQ(library.Table().IndexName(), "Index");
}

TEST_F(CaseLibraryTest, OpeningAgainAfterAFailureRetries) {
  CaseLibrary library(session_, File());
  // Open(nullptr, false) gives no password prompt and forbids creating the file, so on a file that
  // does not exist yet it fails and leaves kFailed.
  EXPECT_FALSE(library.Open(nullptr, false));
  EXPECT_EQ(library.State(), CaseLibraryState::kFailed);
  // A second Open with the default arguments creates the file and clears the stored error.
  ASSERT_TRUE(library.Open());
  EXPECT_EQ(library.State(), CaseLibraryState::kOpen);
  EXPECT_FALSE(library.Error().has_value());
  // Add writes at once, so this case survives the Close that follows.
  library.Add({"甲子", "子", "A", "a"});
  library.Close();
  // A closed library reports no rows.
  EXPECT_EQ(library.RecordCount(), 0);
  // Reopening without creation finds the file and the case written above.
  ASSERT_TRUE(library.Open(nullptr, false));
  EXPECT_EQ(Titles(library), (std::vector<std::string>{"A"}));
}

TEST_F(CaseLibraryTest, ChangesAreWrittenAtOnceAndKeepIndexOrder) {
  CaseLibrary library(session_, File());
  ASSERT_TRUE(library.Open());
  // Add returns the row where the new case lands; in an empty list that is row 0.
  EXPECT_EQ(library.Add({"乙丑", "丑", "A", "a"}), 0);
  library.Add({"甲子", "子", "B", "b"});
  library.Add({"乙丑", "丑", "C", "c"});
  library.Add({"甲子", "子", "D", "d"});
  library.Add({"甲子", "寅", "E", "e"});
  // By day pillar, then branch; cases of one pair side by side in the order they were added.
  const std::vector<std::string> titles = Titles(library);
  ASSERT_EQ(titles.size(), 5u);
  // Positions in the title list let adjacency be checked without fixing exact row numbers.
  const auto at = [&](const std::string& t) { return std::find(titles.begin(), titles.end(), t); };
  // B and D share 甲子/子 and were added in that order, so D follows B directly; A and C do the same
  // under 乙丑/丑.
  EXPECT_EQ(at("D") - at("B"), 1);
  EXPECT_EQ(at("C") - at("A"), 1);
  // The store's Chinese collation orders by reading: 甲 (jia) before 乙 (yi).
  EXPECT_LT(at("B"), at("A"));
  // E has B's pillar with another branch, so it still sorts ahead of every 乙丑 case.
  EXPECT_LT(at("E"), at("A"));

  // Another program sees every saved case at once.
  store::TStoreSession other_session;
  // A second session stands for another program; it sees all five cases without the first library
  // being closed.
  CaseLibrary other(other_session, File());
  ASSERT_TRUE(other.Open());
  EXPECT_EQ(Titles(other), titles);

  // B's position in the list is its row index for Record and Modify.
  const int b = static_cast<int>(at("B") - titles.begin());
  EXPECT_EQ(library.Record(b), (TAnliFormData{"甲子", "子", "B", "b"}));
  // Changing the key moves the record in index order, so Modify returns its new row; the CR LF in
  // the text is kept as given.
  const int moved = library.Modify(b, {"丙寅", "午", "B2", "b2\r\nline"});
  EXPECT_EQ(library.Record(moved), (TAnliFormData{"丙寅", "午", "B2", "b2\r\nline"}));
  EXPECT_EQ(library.Row(0).Title, "B2");  // 丙 (bing) sorts first

  library.Delete(moved);
  EXPECT_EQ(library.RecordCount(), 4);
  // Refresh rereads the other library so that its list matches after the deletion.
  other.Refresh();
  EXPECT_EQ(Titles(other), Titles(library));
  // Row checks its bound: with four rows left, row 4 throws std::out_of_range.
  EXPECT_THROW(library.Row(4), std::out_of_range);
}

TEST_F(CaseLibraryTest, ALongTitleIsCutToOneHundredBytesAtACharacterBoundary) {
  std::string fifty;
  // Each of these characters is two bytes in the file's GBK, so fifty fill the 100-byte title
  // exactly; in these UTF-8 strings each is three bytes.
  for (int i = 0; i < 50; ++i) fifty += "案";
  struct Case {
    std::string title;
    std::string stored;
  };
  // 51 characters are 102 bytes and lose the last one; "a" plus fifty is 101 bytes, and since a
  // cut at 100 would split a character the last whole one goes; exactly fifty stay whole.
  const Case cases[] = {
      {fifty + "例", fifty},
      {"a" + fifty, "a" + fifty.substr(0, fifty.size() - 3)},
      {fifty, fifty},
  };
  CaseLibrary library(session_, File());
  ASSERT_TRUE(library.Open());
  for (const Case& c : cases) {
    const int row = library.Add({"甲子", "子", c.title, "x"});
    EXPECT_EQ(library.Row(row).Title, c.stored);
    // Each case is deleted again, so the next one is added to an empty list.
    library.Delete(row);
  }
}

TEST_F(CaseLibraryTest, FilterToggleNarrowsToThePairOfTheCurrentCase) {
  CaseLibrary library(session_, File());
  ASSERT_TRUE(library.Open());
  library.ToggleFilter(0);  // an empty list: nothing happens
  // The caption names the action the next press of the toggle takes.
  EXPECT_EQ(library.FilterCaption(), "筛选");
  EXPECT_FALSE(library.Filtered());

  library.Add({"甲子", "子", "A", "a"});
  library.Add({"甲子", "丑", "B", "b"});
  library.Add({"甲子", "子", "C", "c"});
  library.Add({"乙丑", "子", "D", "d"});
  const auto all = Titles(library);
  int row_of_a = 0;
  while (library.Row(row_of_a).Title != "A") ++row_of_a;

  library.ToggleFilter(row_of_a);
  EXPECT_EQ(library.FilterCaption(), "取消筛选");
  // The filter text is built from the given row's ri and gan, in the form CaseFilter gives.
  EXPECT_EQ(library.Table().Filter(), "(Ri='甲子') and (Gan='子')");
  EXPECT_EQ(Titles(library), (std::vector<std::string>{"A", "C"}));

  // A case added while filtering shows until the filter is applied again.
  library.Add({"丙寅", "寅", "E", "e"});
  // Three rows: A, C and the new E, which does not match the filter.
  EXPECT_EQ(library.RecordCount(), 3);

  // While filtering is on, the toggle turns it off whatever row it is given.
  library.ToggleFilter(0);
  EXPECT_EQ(library.FilterCaption(), "筛选");
  EXPECT_FALSE(library.Filtered());
  EXPECT_EQ(library.RecordCount(), 5);
  EXPECT_EQ(library.Table().Filter(), "(Ri='甲子') and (Gan='子')");  // kept

  // Switching filtering off from elsewhere leaves the caption; the next press only resets it.
  library.ToggleFilter(row_of_a);
  library.SetFiltered(false);
  EXPECT_EQ(library.FilterCaption(), "取消筛选");
  EXPECT_EQ(library.RecordCount(), 5);
  // This press finds filtering already off, so it only sets the caption back and leaves the list
  // whole.
  library.ToggleFilter(0);
  EXPECT_EQ(library.FilterCaption(), "筛选");
  EXPECT_EQ(library.RecordCount(), 5);
}

TEST(CaseFilterTest, DoublesQuotesInsideValues) {
  EXPECT_EQ(CaseFilter("甲子", "子"), "(Ri='甲子') and (Gan='子')");
  // Each single quote in a value is doubled, so a'b becomes a''b and a lone quote becomes two
  // quotes inside the surrounding pair.
  EXPECT_EQ(CaseFilter("a'b", "'"), "(Ri='a''b') and (Gan='''')");
}

TEST_F(CaseLibraryTest, OpensAndListsAFileOfAnotherWriterStoredInGbk) {
  // The cases are written 癸亥 first, so the order the library shows comes from its index and not
  // from insertion.
  WriteCaseFile(File(), {{"癸亥", "亥", "最后", "正文"}, {"甲子", "子", "最先", "多行\r\n正文"}});
  CaseLibrary library(session_, File());
  // Open without creation, since the file already exists.
  ASSERT_TRUE(library.Open(nullptr, false));
  ASSERT_EQ(library.RecordCount(), 2);
  // 癸 (gui) before 甲 (jia) in the Chinese collation.
  EXPECT_TRUE(library.Row(1) == (CaseRow{"甲子", "子", "最先"}));
  EXPECT_TRUE(library.Record(0) == (TAnliFormData{"癸亥", "亥", "最后", "正文"}));

  // The text is GBK in the file: 癸亥 is B9 EF BA A5.
  store::TStoreFileIO io;
  io.Open(File().string());
  const auto schema = io.ReadTableSchema(0);
  // The order of index 0 gives the first record in key order, the 癸亥 case, and field 0 of that
  // record is ri.
  const auto order = io.ReadIndexOrder(schema, io.ReadAllRecordTabItems(schema.Header), 0);
  const auto ri = io.ReadRecordField(schema, order.at(0).DataOffset, 0);
  EXPECT_EQ(std::string(ri.begin(), ri.begin() + 4), "\xB9\xEF\xBA\xA5");
}

// Opens the library after the setup made the file unusable; the library stays closed and
// tells the store's message and the path.
TEST_F(CaseLibraryTest, AFileThatCannotBeOpenedIsReportedWithMessageAndPath) {
  // create says whether Open may make the file; message is a piece the store's error text must
  // contain.
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> setup;
    bool create;
    std::string message;
  };
  // Keeps the locked case's exclusive handle open while the library tries to open the file; it is
  // reset at the end of each pass.
  std::unique_ptr<store::TStoreFileIO> holder;
  const Case cases[] = {
      {"missing", [](const auto&) {}, false, "Cannot open file "},
      {"damaged",
       [](const auto& p) { std::ofstream(p) << "this is no database file at all, just text"; },
       true, "is not a valid database"},
      {"no table",
       [](const auto& p) {
         // A valid database with no tables, so opening fails at the table lookup.
         ASSERT_TRUE(store::TStoreFileIO::CreateDatabase(p.string(), store::TMediumType::mtDisk,
                                                         nullptr, {}));
       },
       true, "Table 'Anli' not found"},
      {"locked",
       [&holder](const auto& p) {
         WriteCaseFile(p, {});
         holder = std::make_unique<store::TStoreFileIO>();
         store::TOpenParams params;
         params.Exclusive = true;
         // An exclusive open by another handle makes the library's open fail with the same message
         // as a missing file.
         holder->Open(p.string(), params);
       },
       true, "Cannot open file "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = dir_.File(std::string(c.name) + ".dat");
    // Each case has its own file and session, so no state carries over between cases.
    c.setup(file);
    store::TStoreSession session;
    CaseLibrary library(session, file);
    EXPECT_FALSE(library.Open(nullptr, c.create));
    EXPECT_EQ(library.State(), CaseLibraryState::kFailed);
    ASSERT_TRUE(library.Error().has_value());
    EXPECT_NE(library.Error()->Message().find(c.message), std::string::npos)
        << library.Error()->Message();
    EXPECT_EQ(library.Error()->Path(), file);
    // what() carries the path as well as the store's message.
    EXPECT_NE(std::string(library.Error()->what()).find(file.string()), std::string::npos);
    EXPECT_EQ(library.RecordCount(), 0);
    // A library left in kFailed throws LibraryError on a change instead of writing.
    EXPECT_THROW(library.Add({"甲子", "子", "t", "x"}), LibraryError);
    holder.reset();
  }
}

TEST_F(CaseLibraryTest, AFailedChangeLeavesTheDatasetBrowsingAndNamesTheFile) {
  WriteCaseFile(File(), {{"甲子", "子", "A", "a"}});
  // The session's database is marked read-only before the library opens, so opening succeeds but
  // every change fails.
  session_.OpenDatabase(File().string()).SetReadOnly(true);
  CaseLibrary library(session_, File());
  ASSERT_TRUE(library.Open());
  try {
    library.Add({"甲子", "子", "B", "b"});
    FAIL() << "a read-only library took a case";
  } catch (const LibraryError& e) {
    EXPECT_EQ(e.Path(), File());
    EXPECT_FALSE(e.Message().empty());
  }
  // After the failed Add the dataset is back in browse mode, not left inserting, so the calls that
  // follow work on it.
  EXPECT_EQ(library.Table().State(), store::TDataSetState::dsBrowse);
  EXPECT_THROW(library.Modify(0, {"甲子", "子", "B", "b"}), LibraryError);
  EXPECT_THROW(library.Delete(0), LibraryError);
  // Nothing was written: A is still the only case.
  EXPECT_EQ(Titles(library), (std::vector<std::string>{"A"}));
}

// Answers the password prompts from a list and records whether each came after a wrong one.
class ScriptedPrompt : public CasePasswordPrompt {
 public:
  explicit ScriptedPrompt(std::vector<std::optional<std::string>> answers)
      : answers_(std::move(answers)) {}
  // Records each call, then answers with the next listed value; a listed nullopt, or any call
  // after the list runs out, answers nullopt, which the library takes as the user cancelling.
  std::optional<std::string> AskPassword(const std::filesystem::path& file, bool retry) override {
    files.push_back(file);
    retries.push_back(retry);
    if (answers_.empty()) return std::nullopt;
    auto answer = answers_.front();
    answers_.erase(answers_.begin());
    return answer;
  }
  std::vector<std::filesystem::path> files;
  std::vector<bool> retries;

 private:
  std::vector<std::optional<std::string>> answers_;
};

TEST_F(CaseLibraryTest, AnEncryptedLibraryAsksUntilThePasswordFitsOrTheUserCancels) {
  store::TDatabaseSettings settings;
  // Blowfish encryption with a password, so the file cannot be read without it.
  settings.Encrypt = true;
  settings.EncryptAlgoName = "Blowfish";
  settings.Password = "秘密";
  WriteCaseFile(File(), {{"甲子", "子", "加密", "正文"}}, settings);

  {
    store::TStoreSession session;
    ScriptedPrompt prompt({"wrong", "also wrong", "秘密"});
    CaseLibrary library(session, File());
    ASSERT_TRUE(library.Open(&prompt));
    // The first prompt is not a retry and each later one follows a wrong answer: three prompts for
    // two wrong passwords.
    EXPECT_EQ(prompt.retries, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(prompt.files.front(), File());
    EXPECT_EQ(library.Record(0), (TAnliFormData{"甲子", "子", "加密", "正文"}));
  }
  {
    store::TStoreSession session;
    // A cancel after one wrong password leaves kCancelled and no error.
    ScriptedPrompt prompt({"wrong", std::nullopt});
    CaseLibrary library(session, File());
    EXPECT_FALSE(library.Open(&prompt));
    EXPECT_EQ(library.State(), CaseLibraryState::kCancelled);
    EXPECT_FALSE(library.Error().has_value());
    EXPECT_EQ(library.RecordCount(), 0);
  }
  {
    store::TStoreSession session;
    // Without a prompt the library cannot ask, so the store's refusal is kept as the error.
    CaseLibrary library(session, File());
    EXPECT_FALSE(library.Open());
    EXPECT_EQ(library.Error()->Message(), "Access denied");
  }
}

}  // namespace
}  // namespace dlr::cases
