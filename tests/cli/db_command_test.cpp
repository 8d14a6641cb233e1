#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "run_dlr.h"
#include "tablestore/file_format.h"
#include "tablestore/gbk_codec.h"
#include "tablestore/store_file_io.h"

namespace dlr::cli::testing {
namespace {

using nlohmann::json;
using namespace dlr::store;

class DbCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("dlr-db-cli-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string File(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
};

TFieldValue Int(std::size_t width, std::int64_t v) {
  TFieldValue b(width, 0);
  for (std::size_t i = 0; i < width; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}
TFieldValue Double(double v) {
  TFieldValue b(8);
  PutDouble(b, 0, v);
  return b;
}
TFieldValue Gbk(std::string_view utf8) {
  GbkCodec codec;
  const auto s = codec.FromUtf8(utf8);
  return TFieldValue(s.begin(), s.end());
}

TEST_F(DbCommandTest, CreatedDatabaseTablesAndIndexesShowInInfo) {
  const auto db = File("a.dat");
  ASSERT_EQ(RunDlr({"db", "create", db, "--comment", "案例库"}).status, 0);
  EXPECT_EQ(std::filesystem::file_size(db), 3821u);
  auto r = RunDlr({"db", "create-table", db, "Anli", "Id:AutoInc", "Ri:String:8", "Ju:smallint",
                   "Text:Memo", "Pic:Graphic:original"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunDlr({"db", "create-index", db, "Anli", "ByRi", "Ri", "Ju", "--unique", "--descending",
              "--case-insensitive"});
  ASSERT_EQ(r.status, 0) << r.err;
  r = RunDlr({"db", "info", db, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json info = json::parse(r.out);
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
  auto r = RunDlr({"db", "create", db, "--compress", "--level", "max", "--encrypt", "twofish",
                   "--password", "pw", "--crc32", "--comment", "hidden"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::ifstream in(db, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.find("hidden"), std::string::npos);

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
  ASSERT_TRUE(TStoreFileIO::CreateDatabase(db, TMediumType::mtDisk, nullptr, {}));
  {
    TStoreFileIO io;
    io.Open(db);
    const std::vector<TFieldSpec> fields = {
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
    const auto row = [&](const char* ri, double f, std::int32_t d, std::int32_t t, double dt) {
      std::vector<TFieldBuffer> b;
      for (auto v : {Int(4, 0), Gbk(ri), Int(2, -3), Int(2, 65535),
                     Int(8, -(std::int64_t{1} << 40)), Int(2, 7), Double(f), Double(2.5), Int(4, d),
                     Int(4, t), Double(dt), Gbk("第一行\r\n第二行"), TFieldValue{0, 1, 2, 255}})
        b.push_back({v, true});
      return b;
    };
    io.AppendRecordData(0, row("乙丑", 1.25, day, 61'234, day * 86'400'000.0 + 3'723'004));
    io.AppendRecordData(0, row("甲子", std::numeric_limits<double>::quiet_NaN(), 0, -1,
                               -std::numeric_limits<double>::infinity()));
    io.AppendRecordData(0, row("丙寅", 0, day, 0, 0));
    io.DeleteRecordData(0, 2);
  }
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

}  // namespace
}  // namespace dlr::cli::testing
