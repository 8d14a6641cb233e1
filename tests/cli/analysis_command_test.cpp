/*
 * Runs the dlr analysis command as a child process and checks its plain, JSON and batch output
 * against the reference library's texts, read back through dlr db dump. Each test gets its own
 * temporary directory named after the test. Passing that directory as --data-dir makes the command
 * fall back to the built library, unless a test first builds its own 002.dat there. The last tests
 * check how an unreadable library is reported and that the built library passes the store's check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run_dlr.h"

namespace dlr::cli::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Args = std::vector<std::string>;

// The 甲子-day chart of course 2 (general 亥 at the 子 hour), a night chart.
const Args kCourse2 = {"analysis",     "--at",      "2020-02-04T17:04",
                       "--day-pillar", "甲子",      "--hour-branch",
                       "子",           "--general", "亥"};

// Takes args by value and returns the extended copy, so constant argument lists can be extended.
Args With(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

class AnalysisCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep directories apart between tests and between processes.
    dir_ = fs::temp_directory_path() /
           ("dlr-analysis-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // The command with an empty data directory, so that the library built beside dlr is used.
  Args InEmptyDataDir(const Args& args) { return With(args, {"--data-dir", dir_.string()}); }

  // The built library's text of a pillar and course, as dlr db dump reads it.
  static std::string BuiltText(int ri, int ju) {
    // The filter picks the single record of the pair; --json prints it as one object whose text
    // field is read.
    const auto r =
        RunDlr({"db", "dump", DLR_REFERENCE_LIBRARY, "--table", "zzb", "--json", "--filter",
                "(ri=" + std::to_string(ri) + ") and (ju=" + std::to_string(ju) + ")"});
    EXPECT_EQ(r.status, 0) << r.err;
    // On failure the expectation above already reports, and the empty text that comes back makes
    // the caller's own check fail.
    return r.status == 0 ? json::parse(r.out)["text"].get<std::string>() : std::string();
  }

  fs::path dir_;
};

TEST_F(AnalysisCommandTest, PrintsTheHeadingAndTheLibraryTextOfTheChart) {
  const auto r = RunDlr(InEmptyDataDir(kCourse2));
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = BuiltText(1, 2);
  ASSERT_FALSE(text.empty());
  // The library text has CR LF line ends while the command prints LF, so each CR is erased; at
  // then rests on the kept LF, and the next search starts there.
  for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
    text.erase(at, 1);
  // The heading joins pillar, course and day or night with an ideographic space.
  EXPECT_EQ(r.out, "甲子二局\u3000夜\n" + text);
}

TEST_F(AnalysisCommandTest, JsonHoldsPillarCourseHeadingAndText) {
  // --zhouye day overrides the chart's night, so the heading ends in 昼.
  const auto r = RunDlr(InEmptyDataDir(With(kCourse2, {"--zhouye", "day", "--json"})));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> keys;
  // ordered_json keeps the keys in printed order, so the key order itself is checked.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(r.out);
  for (const auto& item : ordered.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ri", "ju", "heading", "text"}));
  const json j = json::parse(r.out);
  EXPECT_EQ(j["ri"], 1);
  EXPECT_EQ(j["ju"], 2);
  EXPECT_EQ(j["heading"], "甲子二局\u3000昼");
  EXPECT_EQ(j["text"], BuiltText(1, 2));
}

TEST_F(AnalysisCommandTest, BatchPrintsOneObjectPerLineAndErrorsInPlace) {
  const auto r = RunDlr(InEmptyDataDir({"analysis", "--batch"}),
                        "--day-pillar 丁卯 --above 巳 --zhouye night\n"
                        "--day-pillar 甲丑\n"
                        "--day-pillar 癸亥 --above 寅 --zhouye day\n");
  // Status 1 means at least one line failed, while every line still printed an object.
  EXPECT_EQ(r.status, 1);
  std::istringstream lines(r.out);
  std::vector<json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]["heading"], "丁卯三局\u3000夜");
  EXPECT_EQ(objects[0]["text"], BuiltText(4, 3));
  // 甲丑 is no valid pillar, so that line gives an error object in its place.
  EXPECT_EQ(objects[1]["error"], "干支数输入错误！");
  // 癸亥 is pillar number 60.
  EXPECT_EQ(objects[2]["ri"], 60);
  EXPECT_EQ(objects[2]["heading"], "癸亥十二局\u3000昼");
}

TEST_F(AnalysisCommandTest, TheDataDirectorysLibraryWinsAndAMissingEntryLeavesTheTextEmpty) {
  // A library with the expected table, fields and primary index, built through dlr db in the data
  // directory and holding only pillar 1, course 2.
  const std::string db = (dir_ / "002.dat").string();
  ASSERT_EQ(RunDlr({"db", "create", db}).status, 0);
  ASSERT_EQ(
      RunDlr({"db", "create-table", db, "zzb", "ri:Smallint", "ju:Smallint", "text:Memo"}).status,
      0);
  ASSERT_EQ(RunDlr({"db", "create-index", db, "zzb", "index", "ri", "ju", "--primary"}).status, 0);
  ASSERT_EQ(RunDlr({"db", "insert", db, "--table", "zzb"}, R"({"ri":1,"ju":2,"text":"自备的分析"})")
                .status,
            0);
  const auto own = RunDlr(InEmptyDataDir(With(kCourse2, {"--json"})));
  ASSERT_EQ(own.status, 0) << own.err;
  EXPECT_EQ(json::parse(own.out)["text"], "自备的分析");

  // This library has no entry for 乙丑 course 10, so only the heading prints.
  const auto none = RunDlr(
      InEmptyDataDir({"analysis", "--day-pillar", "乙丑", "--above", "未", "--zhouye", "day"}));
  ASSERT_EQ(none.status, 0) << none.err;
  EXPECT_EQ(none.out, "乙丑十局\u3000昼\n");
}

TEST_F(AnalysisCommandTest, AnUnreadableLibraryNamesTheFileAndTheStoresMessage) {
  const std::string missing = (dir_ / "none" / "002.dat").string();
  // --library names the file directly; a missing one exits with status 2, and the error names the
  // path and the store's message.
  const auto r = RunDlr(With(kCourse2, {"--library", missing}));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(missing), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("Cannot open file"), std::string::npos) << r.err;
}

TEST_F(AnalysisCommandTest, TheBuiltLibraryPassesTheStoresCheck) {
  const auto r = RunDlr({"db", "check", DLR_REFERENCE_LIBRARY});
  EXPECT_EQ(r.status, 0) << r.err;
  // One table holding every one of the 60 by 12 entries.
  EXPECT_EQ(r.out, "1 tables, 720 records (720 slots), 0 problems\n");
}

}  // namespace
}  // namespace dlr::cli::testing
