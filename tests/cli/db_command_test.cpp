/*
 * Drives the db verbs of the dlr command line through RunDlr against database files in a temporary
 * directory: create, create-table, create-index, info, dump, insert, update, delete and check.
 * Some tests build or alter a file directly with TStoreFileIO and the byte helpers, then confirm
 * that the command line reads what was written. CaseFile builds a small Anli table with a
 * two-field index, fills it through insert, and is shared with kCases by several tests. Lines
 * splits output into lines. The exit statuses checked are 0 on success, 1 when check finds
 * problems, and 2 on errors, with the message on standard error.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/gbk_codec.h"
#include "run_dlr.h"
#include "support/temp_dir.h"
#include "tablestore/field_bytes.h"
#include "tablestore/file/file_io.h"
#include "tablestore/format/file_format.h"

namespace dlr::cli::testing {
namespace {

using store::fixtures::F64;
using store::fixtures::Gbk;
using store::fixtures::Le;

using nlohmann::json;
using namespace dlr::store;

// gtest constructs a new fixture for each test, so every test gets its own TempDir. File returns a
// path inside that directory.
class DbCommandTest : public ::testing::Test {
 public:
  std::string File(const std::string& name) const { return dir_.File(name); }

 protected:
  dlr::testing::TempDir dir_{"dlr-db-cli"};
};

TEST_F(DbCommandTest, CreatedDatabaseTablesAndIndexesShowInInfo) {
  const auto db = File("a.dat");
  ASSERT_EQ(RunDlr({"db", "create", db, "--comment", "案例库"}).status, 0);
  // An empty database has this fixed size. The --force case below expects the same size after
  // replacing a file.
  EXPECT_EQ(std::filesystem::file_size(db), 3821u);
  // Field specs are NAME:TYPE with an optional third part: a size for String, or a mode for
  // Graphic. The lowercase "smallint" is accepted as a type name.
  auto r = RunDlr({"db", "create-table", db, "Anli", "Id:AutoInc", "Ri:String:8", "Ju:smallint",
                   "Text:Memo", "Pic:Graphic:original"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunDlr({"db", "create-index", db, "Anli", "ByRi", "Ri", "Ju", "--unique", "--descending",
              "--case-insensitive"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunDlr({"db", "info", db, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json info = json::parse(r.out);
  // These are the options of a database created without any flags: no compression, level 1, ZLIB,
  // no encryption and no CRC32.
  EXPECT_EQ(info["version"], "2.1");
  EXPECT_EQ(info["options"], json({{"compress_blob", false},
                                   {"compress_level", 1},
                                   {"compress_algo", "ZLIB"},
                                   {"encrypt", false},
                                   {"encrypt_mode", 0},
                                   {"encrypt_algo", ""},
                                   {"crc32", false}}));
  EXPECT_EQ(info["comment"], "案例库");
  ASSERT_EQ(info["tables"].size(), 1u);
  const auto& t = info["tables"][0];
  EXPECT_EQ(t["name"], "Anli");
  EXPECT_EQ(t["record_total"], 0);
  EXPECT_EQ(t["records"], 0);
  EXPECT_EQ(t["autoinc"], 0);
  EXPECT_EQ(t["fields"][1],
            json({{"name", "Ri"}, {"type", "String"}, {"size", 8}, {"mode", "default"}}));
  EXPECT_EQ(t["fields"][4]["mode"], "original");
  // The AutoInc field gets a primary index named Id without any create-index call.
  EXPECT_EQ(t["indexes"][0], json({{"name", "Id"}, {"options", {"primary"}}, {"fields", {"Id"}}}));
  EXPECT_EQ(t["indexes"][1], json({{"name", "ByRi"},
                                   {"options", {"unique", "descending", "case_insensitive"}},
                                   {"fields", {"Ri", "Ju"}}}));

  // The text form says the same.
  r = RunDlr({"db", "info", db});
  ASSERT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Table Anli: 0 records"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("index ByRi (unique, descending, case_insensitive): Ri Ju"),
            std::string::npos);
}

TEST_F(DbCommandTest, EncryptedDatabaseNeedsItsPasswordAndNeverAsksWithoutATerminal) {
  const auto db = File("secret.dat");
  // --level max is reported back by info as compress_level 0, as checked below.
  auto r = RunDlr({"db", "create", db, "--compress", "--level", "max", "--encrypt", "twofish",
                   "--password", "pw", "--crc32", "--comment", "hidden"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(db, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The comment is not found as plain bytes anywhere in the file.
  EXPECT_EQ(bytes.find("hidden"), std::string::npos);

  // A missing password and a wrong one both end with status 2 and "Access denied".
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"db", "info", db, "--json"}, {"db", "info", db, "--password", "wrong"}}) {
    r = RunDlr(args, "pw\n");  // standard input is no terminal: never read as a password
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Access denied"), std::string::npos) << r.err;
  }
  r = RunDlr({"db", "info", db, "--password", "pw", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json info = json::parse(r.out);
  EXPECT_EQ(info["comment"], "hidden");
  EXPECT_EQ(info["options"]["compress_blob"], true);
  EXPECT_EQ(info["options"]["compress_level"], 0);
  EXPECT_EQ(info["options"]["encrypt_algo"], "Twofish");
  EXPECT_EQ(info["options"]["crc32"], true);
}

TEST_F(DbCommandTest, DumpPrintsLiveRecordsWithTypedJsonValues) {
  const auto db = File("d.dat");
  // Built through the store API rather than the command line so that every field type, including
  // raw values the command line would not write, can be put into the file.
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(db, TMediumType::mtDisk, nullptr, {}));
  {
    TStoreFileIO io;
    io.Open(db);
    const std::vector<TNewField> fields = {
        {"Id", TFieldType::ftAutoInc},  {"Ri", TFieldType::ftString, 8},
        {"Ju", TFieldType::ftSmallint}, {"W", TFieldType::ftWord},
        {"L", TFieldType::ftLargeint},  {"B", TFieldType::ftBoolean},
        {"F", TFieldType::ftFloat},     {"C", TFieldType::ftCurrency},
        {"D", TFieldType::ftDate},      {"T", TFieldType::ftTime},
        {"DT", TFieldType::ftDateTime}, {"Text", TFieldType::ftMemo},
        {"Pic", TFieldType::ftGraphic},
    };
    ASSERT_TRUE(io.CreateTable("Anli", fields));
    ASSERT_TRUE(io.CreateIndex("Anli", "ByRi", 0, std::vector<std::string>{"Ri"}));
    const auto day = 737459;  // 2020-02-04 counted from 0001-01-01 as day 1
    // Builds one record's field buffers in table order. Id is given as zero and dump reports 1 for
    // the first record. B is written as 7 and dumps as true. The Graphic bytes 0, 1, 2, 255 dump
    // as the base64 "AAEC/w==".
    const auto row = [&](const char* ri, double f, std::int32_t d, std::int32_t t, double dt) {
      std::vector<TFieldBuffer> b;
      for (auto v : {Le(0, 4), Gbk(ri), Le(-3, 2), Le(65535, 2), Le(-(std::int64_t{1} << 40), 8),
                     Le(7, 2), F64(f), F64(2.5), Le(d, 4), Le(t, 4), F64(dt),
                     Gbk("第一行\r\n第二行"), TFieldValue{0, 1, 2, 255}})
        b.push_back({v, true});
      return b;
    };
    // t = 61,234 ms is 00:01:01.234. dt adds 3,723,004 ms (1 h, 2 min, 3.004 s) to the day's
    // midnight, so it dumps as 2020-02-04T01:02:03.004.
    io.AppendRecordData(0, row("乙丑", 1.25, day, 61'234, day * 86'400'000.0 + 3'723'004));
    // This record holds values that have no plain date or number form: a NaN float, day 0, a time
    // of -1 ms and a datetime of -infinity. Dump writes them as "NaN" or as objects carrying the
    // raw day or ms.
    io.AppendRecordData(0, row("甲子", std::numeric_limits<double>::quiet_NaN(), 0, -1,
                               -std::numeric_limits<double>::infinity()));
    io.AppendRecordData(0, row("丙寅", 0, day, 0, 0));
    // Deletes the third record (丙寅), so dump shows only two live rows.
    io.DeleteRecordData(0, 2);
  }
  // The table is named "anli" here but was created as "Anli", and the index is given as "byri"
  // below. Both lookups ignore case.
  auto r = RunDlr({"db", "dump", db, "--table", "anli", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream lines(r.out);
  std::vector<json> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(json::parse(line));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], json({{"Id", 1},
                           {"Ri", "乙丑"},
                           {"Ju", -3},
                           {"W", 65535},
                           {"L", -(std::int64_t{1} << 40)},
                           {"B", true},
                           {"F", 1.25},
                           {"C", 2.5},
                           {"D", "2020-02-04"},
                           {"T", "00:01:01.234"},
                           {"DT", "2020-02-04T01:02:03.004"},
                           {"Text", "第一行\r\n第二行"},
                           {"Pic", "AAEC/w=="}}));
  EXPECT_EQ(rows[1]["F"], "NaN");
  EXPECT_EQ(rows[1]["D"], json({{"day", 0}}));
  EXPECT_EQ(rows[1]["T"], json({{"ms", -1}}));
  EXPECT_EQ(rows[1]["DT"], json({{"ms", "-Infinity"}}));

  // In the index's order: 甲子 (jia) before 乙丑 (yi).
  r = RunDlr({"db", "dump", db, "--table", "Anli", "--index", "byri", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_LT(r.out.find("甲子"), r.out.find("乙丑"));
  // Text form: a header and one tab-separated line per record.
  r = RunDlr({"db", "dump", db, "--table", "Anli"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Id\tRi\tJu\tW\tL\tB\tF\tC\tD\tT\tDT\tText\tPic");
  // In the text form the memo's CR LF is written as the escapes \r\n, so each record stays on one
  // line.
  EXPECT_NE(r.out.find("第一行\\r\\n第二行"), std::string::npos);
}

TEST_F(DbCommandTest, StoreErrorsPrintTheStoreMessageAndExitWithTwo) {
  const auto db = File("e.dat");
  ASSERT_EQ(RunDlr({"db", "create", db}).status, 0);
  ASSERT_EQ(RunDlr({"db", "create-table", db, "T", "x:Integer"}).status, 0);
  const auto missing = File("missing.dat");
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // Every case must exit with status 2 and have its message somewhere in standard error.
  const std::vector<Case> cases = {
      {{"db", "info", missing}, "Cannot open file " + missing},
      {{"db", "dump", db, "--table", "U"}, "Table 'U' not found"},
      {{"db", "dump", db, "--table", "T", "--index", "None"}, "Index 'None' not found"},
      {{"db", "create-table", db, "T", "y:Integer"}, "Duplicate table name 'T'"},
      {{"db", "create-table", db, "U", "y:Bogus"}, "Field 'y' is of an unsupported type"},
      {{"db", "create-table", db, "U", "y"}, "is not NAME:TYPE"},
      {{"db", "create-index", db, "T", "I", "z"}, "Field 'z' not found"},
      {{"db", "create", db}, "add --force to replace it"},
      {{"db", "create", File("x.dat"), "--encrypt", "Blowfish"}, "requires --password"},
  };
  for (const auto& c : cases) {
    const auto r = RunDlr(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // With --force the file is replaced by an empty database.
  EXPECT_EQ(RunDlr({"db", "create", db, "--force"}).status, 0);
  EXPECT_EQ(std::filesystem::file_size(db), 3821u);
}

TEST_F(DbCommandTest, OffsetOpensADatabaseEmbeddedInALargerFile) {
  // The database is copied behind 512 bytes of padding. Without --offset, info finds no database
  // at the start of the file and exits with 2.
  const auto db = File("inner.dat");
  ASSERT_EQ(RunDlr({"db", "create", db, "--comment", "inner"}).status, 0);
  std::ifstream in(db, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto outer = File("outer.bin");
  std::ofstream(outer, std::ios::binary) << std::string(512, 'x') << bytes;
  EXPECT_EQ(RunDlr({"db", "info", outer}).status, 2);
  const auto r = RunDlr({"db", "info", outer, "--offset", "512", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["comment"], "inner");
}

// The case library's table in a new file, filled through `dlr db insert`.
std::string CaseFile(DbCommandTest& t, const std::string& name, const std::string& lines) {
  // Uses EXPECT rather than ASSERT because it returns a value, so a failed step lets the calling
  // test continue with a partial file. An empty lines string skips the insert and leaves the table
  // empty.
  const auto db = t.File(name);
  EXPECT_EQ(RunDlr({"db", "create", db}).status, 0);
  EXPECT_EQ(RunDlr({"db", "create-table", db, "Anli", "ri:String:4", "gan:String:2",
                    "title:String:100", "text:Memo"})
                .status,
            0);
  EXPECT_EQ(RunDlr({"db", "create-index", db, "Anli", "Index", "ri", "gan"}).status, 0);
  if (!lines.empty()) {
    const auto r = RunDlr({"db", "insert", db, "--table", "Anli"}, lines);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  return db;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Four records with a blank line between the second and third; insert skips that line, since check
// later counts 4 records. The last title is the upper-case "D" so the case-insensitive filter has
// something to match.
const char* const kCases = R"({"ri":"乙丑","gan":"子","title":"a","text":"第一行\r\n第二行"})"
                           "\n"
                           R"({"ri":"甲子","gan":"子","title":"b"})"
                           "\n\n"
                           R"({"ri":"甲子","gan":"丑","title":"c"})"
                           "\n"
                           R"({"ri":"甲戌","gan":"子","title":"D"})"
                           "\n";

TEST_F(DbCommandTest, DumpShowsTheDatasetsOrderNarrowedByTheFilter) {
  const auto db = CaseFile(*this, "cases.dat", kCases);
  struct Case {
    std::vector<std::string> extra;
    std::vector<std::string> titles;
  };
  // Field names in a filter match regardless of case (Ri, Gan). A quoted value ending in * matches
  // as a prefix unless --no-partial is given. Value comparison is case-sensitive unless
  // --case-insensitive is given.
  const std::vector<Case> cases = {
      {{}, {"a", "b", "c", "D"}},                           // no primary index: as appended
      {{"--index", "INDEX"}, {"D", "c", "b", "a"}},         // jia xu, jia zi chou, jia zi zi, yi
      {{"--filter", "(Ri='甲子') and (Gan='子')"}, {"b"}},  // the case library's filter
      {{"--index", "Index", "--filter", "ri='甲*'"}, {"D", "c", "b"}},
      {{"--filter", "ri='甲*'", "--no-partial"}, {}},
      {{"--filter", "title='d'"}, {}},
      {{"--filter", "title='d'", "--case-insensitive"}, {"D"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"db", "dump", db, "--table", "anli", "--json"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = RunDlr(args);
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> titles;
    for (const auto& line : Lines(r.out)) titles.push_back(json::parse(line)["title"]);
    EXPECT_EQ(titles, c.titles) << args.back();
  }
  // An unquoted value is refused, and the message names its first character.
  const auto r = RunDlr({"db", "dump", db, "--table", "Anli", "--filter", "ri = 甲子"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Invalid filter expression character: '甲'"), std::string::npos) << r.err;
}

TEST_F(DbCommandTest, InsertTakesDumpsOwnLinesBackForEveryFieldType) {
  const auto source = File("all.dat");
  const auto copy = File("copy.dat");
  // Both files get the same schema so that the dump of one can be inserted into the other.
  for (const auto& db : {source, copy}) {
    ASSERT_EQ(RunDlr({"db", "create", db}).status, 0);
    const auto r =
        RunDlr({"db", "create-table", db, "T", "Id:AutoInc", "S:String:8", "Sm:Smallint", "W:Word",
                "I:Integer", "L:Largeint", "B:Boolean", "F:Float", "C:Currency", "D:Date",
                "Tm:Time", "DT:DateTime", "M:Memo", "G:Graphic", "FC:FixedChar:3"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  const std::string lines =
      R"({"S":"甲子","Sm":-3,"W":65535,"I":-70000,"L":-1099511627776,"B":true,"F":1.25,)"
      R"("C":2.5,"D":"2020-02-04","Tm":"00:01:01.234","DT":"2020-02-04T01:02:03.004",)"
      R"("M":"第一行\r\n第二行","G":"AAEC/w==","FC":"abc"})"
      "\n"
      R"({"Id":100,"F":"NaN","C":"-Infinity","D":{"day":0},"Tm":{"ms":-1},"DT":{"ms":"Infinity"},)"
      R"("B":false})"
      "\n"
      R"({"S":"x","F":1e300,"DT":"2020-02-04 10:30"})"
      "\n";
  auto r = RunDlr({"db", "insert", source, "--table", "T"}, lines);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 records added\n");
  const auto dumped = RunDlr({"db", "dump", source, "--table", "T", "--json"});
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  const auto rows = Lines(dumped.out);
  ASSERT_EQ(rows.size(), 3u);
  // The AutoInc sequence gives 1 to the first record, keeps the explicit 100, and continues at
  // 101.
  EXPECT_EQ(json::parse(rows[0])["Id"], 1);
  EXPECT_EQ(json::parse(rows[1])["Id"], 100);
  EXPECT_EQ(json::parse(rows[2])["Id"], 101);
  EXPECT_EQ(json::parse(rows[2])["DT"], "2020-02-04T10:30:00.000");
  EXPECT_EQ(json::parse(rows[0])["G"], "AAEC/w==");
  // What dump writes, insert reads back into the same values.
  r = RunDlr({"db", "insert", copy, "--table", "T"}, dumped.out);
  ASSERT_EQ(r.status, 0) << r.err;
  // The copy's dump equals the source's byte for byte. This includes Id, since dump writes it and
  // insert accepts explicit Ids.
  EXPECT_EQ(RunDlr({"db", "dump", copy, "--table", "T", "--json"}).out, dumped.out);
}

TEST_F(DbCommandTest, InsertStopsAtTheFirstBadLineAndKeepsTheRecordsBeforeIt) {
  struct Case {
    std::string bad_line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {R"({"ri":"甲子","nope":1})", "line 3: Field 'nope' not found"},
      {R"(["甲子"])", "line 3: not a JSON object"},
      {R"({"ri": "甲子")", "line 3: not a JSON object"},
      {R"({"ri":["a"]})", "line 3: the value of field 'ri' is none of the forms that dump writes"},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A fresh, empty file for each case so that record counts do not add up across cases.
    const auto db = CaseFile(*this, "bad" + std::to_string(n++) + ".dat", "");
    const std::string input = R"({"ri":"甲子","title":"1"})"
                              "\n"
                              R"({"ri":"乙丑","title":"2"})"
                              "\n" +
                              c.bad_line + "\n" + R"({"ri":"丙寅","title":"4"})" + "\n";
    const auto r = RunDlr({"db", "insert", db, "--table", "Anli"}, input);
    EXPECT_EQ(r.status, 2) << c.bad_line;
    EXPECT_EQ(r.out, "2 records added\n");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    // Three lines: the header plus the two records inserted before the bad line.
    EXPECT_EQ(Lines(RunDlr({"db", "dump", db, "--table", "Anli"}).out).size(), 3u);  // + header
  }
  // A unique key taken twice is the store's message, with the line.
  const auto db = File("unique.dat");
  ASSERT_EQ(RunDlr({"db", "create", db}).status, 0);
  ASSERT_EQ(RunDlr({"db", "create-table", db, "T", "Id:AutoInc", "Name:String:8"}).status, 0);
  // The second line reuses Id 1, which the first record was just given. The primary index refuses
  // it, and the first record stays.
  const auto r =
      RunDlr({"db", "insert", db, "--table", "T"}, "{\"Name\":\"a\"}\n{\"Id\":1,\"Name\":\"b\"}\n");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "1 record added\n");
  EXPECT_NE(r.err.find("line 2: Invalid unique field value '1'"), std::string::npos) << r.err;
}

TEST_F(DbCommandTest, UpdateAndDeleteChangeEveryRecordTheFilterSelects) {
  const auto db = CaseFile(*this, "cases.dat", kCases);
  // One --set can carry several FIELD=VALUE pairs, and a second --set adds more. A value may hold
  // spaces and CR LF.
  auto r = RunDlr({"db", "update", db, "--table", "Anli", "--filter", "ri='甲*'", "--set",
                   "title=甲 case", "text=line one\r\nline two", "--set", "Gan=寅"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 records updated\n");
  r = RunDlr({"db", "dump", db, "--table", "Anli", "--index", "Index", "--json"});
  std::vector<std::string> keys;
  for (const auto& line : Lines(r.out)) {
    const auto row = json::parse(line);
    keys.push_back(row["ri"].get<std::string>() + row["gan"].get<std::string>() + ":" +
                   row["title"].get<std::string>());
  }
  // Equal keys in the order they had: b was before c in append order.
  EXPECT_EQ(keys, (std::vector<std::string>{"甲戌寅:甲 case", "甲子寅:甲 case", "甲子寅:甲 case",
                                            "乙丑子:a"}));
  // check after the update confirms the index was kept in order while keys changed.
  EXPECT_EQ(RunDlr({"db", "check", db}).status, 0);

  r = RunDlr({"db", "delete", db, "--table", "Anli", "--filter", "gan='寅'"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3 records deleted\n");
  // A second run over the same filter matches nothing and reports 0.
  r = RunDlr({"db", "delete", db, "--table", "Anli", "--filter", "gan='寅'"});
  EXPECT_EQ(r.out, "0 records deleted\n");
  // Two lines: the header and the one remaining 乙丑 record.
  EXPECT_EQ(Lines(RunDlr({"db", "dump", db, "--table", "Anli"}).out).size(), 2u);

  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"update", db, "--table", "Anli", "--filter", "1=1", "--set", "title"},
       "is not FIELD=VALUE"},
      {{"update", db, "--table", "Anli", "--filter", "1=1", "--set", "nope=1"},
       "Field 'nope' not found"},
      {{"update", db, "--table", "Anli", "--set", "title=x"}, "--filter is required"},
      {{"delete", db, "--table", "Anli"}, "--filter is required"},
      {{"delete", db, "--table", "Nope", "--filter", "1=1"}, "Table 'Nope' not found"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"db"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    r = RunDlr(args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A value that is no value of the field's type changes nothing.
  ASSERT_EQ(RunDlr({"db", "create-table", db, "Nums", "n:Smallint"}).status, 0);
  ASSERT_EQ(RunDlr({"db", "insert", db, "--table", "Nums"}, "{\"n\":1}\n").status, 0);
  // 40000 lies outside the Smallint range, so the update is refused. The dump below still shows 1
  // as the field's value.
  r = RunDlr({"db", "update", db, "--table", "Nums", "--filter", "n=1", "--set", "n=40000"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("'40000' is not a valid Smallint value"), std::string::npos) << r.err;
  EXPECT_NE(RunDlr({"db", "dump", db, "--table", "Nums"}).out.find("\n1\n"), std::string::npos);
}

TEST_F(DbCommandTest, CheckExitsWithZeroWhenSoundOneWithProblemsAndTwoWhenItCannotOpen) {
  const auto db = CaseFile(*this, "cases.dat", kCases);
  auto r = RunDlr({"db", "check", db});
  EXPECT_EQ(r.status, 0) << r.out;
  // Nothing has been deleted, so the live records and the slots are both 4.
  EXPECT_EQ(r.out, "1 tables, 4 records (4 slots), 0 problems\n");
  // A key changed behind the index's back: the order on disk is now wrong.
  {
    TStoreFileIO io;
    io.Open(db);
    // Reads the schema and record table of table 0 to find where record 0's data starts. ri is the
    // table's first field, so overwriting bytes at that offset replaces its key.
    const auto table = io.ReadTableSchema(0);
    const auto records = io.ReadAllRecordTabItems(table.Header);
    std::fstream f(db, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(records.Items[0].DataOffset);  // 乙丑 becomes 丁卯 (ding, before jia)
    const auto gbk = Gbk("丁卯");
    f.write(reinterpret_cast<const char*>(gbk.data()), static_cast<std::streamsize>(gbk.size()));
  }
  r = RunDlr({"db", "check", db});
  EXPECT_EQ(r.status, 1);
  const auto lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 2u) << r.out;
  // After the key change, the stored index order no longer agrees with the keys, and check reports
  // it as one problem naming the two records.
  EXPECT_NE(lines[0].find("table 'Anli', index 'Index': record 1 comes before record 0"),
            std::string::npos)
      << lines[0];
  EXPECT_EQ(lines[1], "1 tables, 4 records (4 slots), 1 problems");
  r = RunDlr({"db", "check", File("missing.dat")});
  EXPECT_EQ(r.status, 2);
  // Reading from offset 5 finds no database header there, which is reported separately from a file
  // that cannot be opened.
  r = RunDlr({"db", "check", db, "--offset", "5"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is not a valid database"), std::string::npos) << r.err;
}

TEST_F(DbCommandTest, TableVerbsOnAnEncryptedDatabaseNeedItsPassword) {
  const auto db = File("secret.dat");
  ASSERT_EQ(RunDlr({"db", "create", db, "--encrypt", "Blowfish", "--password", "pw"}).status, 0);
  ASSERT_EQ(RunDlr({"db", "create-table", db, "T", "Name:String:8"}).status, 0);
  // Every verb first runs with no password and then with a wrong one; both must fail with "Access
  // denied". It then runs with the right one, which must succeed.
  const std::vector<std::vector<std::string>> verbs = {
      {"insert", db, "--table", "T"},
      {"dump", db, "--table", "T"},
      {"update", db, "--table", "T", "--filter", "1=1", "--set", "Name=y"},
      {"delete", db, "--table", "T", "--filter", "Name='z'"},
      {"check", db},
  };
  for (const auto& verb : verbs) {
    std::vector<std::string> args = {"db"};
    args.insert(args.end(), verb.begin(), verb.end());
    // Standard input is no terminal: nothing is asked, and nothing is changed.
    auto r = RunDlr(args, "{\"Name\":\"x\"}\n");
    EXPECT_EQ(r.status, 2) << verb[0];
    EXPECT_NE(r.err.find("Access denied"), std::string::npos) << verb[0] << ": " << r.err;
    args.push_back("--password");
    args.push_back("wrong");
    r = RunDlr(args, "{\"Name\":\"x\"}\n");
    EXPECT_NE(r.err.find("Access denied"), std::string::npos) << verb[0] << ": " << r.err;
    args.back() = "pw";
    r = RunDlr(args, "{\"Name\":\"x\"}\n");
    EXPECT_EQ(r.status, 0) << verb[0] << ": " << r.err;
  }
  const auto r = RunDlr({"db", "dump", db, "--table", "T", "--password", "pw"});
  // Only one record exists: the refused inserts added nothing, the accepted one added "x", the
  // update changed it to "y", and the delete's filter matched nothing.
  EXPECT_EQ(r.out, "Name\ny\n");
}

}  // namespace
}  // namespace dlr::cli::testing
