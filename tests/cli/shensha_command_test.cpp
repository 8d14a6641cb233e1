/*
 * Runs the shensha verb to list the rules for one chart, to show and change which items are
 * checked, and to read or write the selection file. The fixture gives each test its own data
 * directory through DLR_DATA_DIR, which the program started by RunDlr inherits, and removes it
 * afterwards. DefaultFile is the selection file in that directory. Lines, Count and CheckedCount
 * reduce the output to counts of named items.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// GBK bytes of the names used here, each line ended by CR LF as the program writes them.
const std::string kYiMaLine = "\xE6\xE4\xC2\xED\r\n";      // 驿马
const std::string kTianTingLine = "\xCC\xEC\xCD\xA5\r\n";  // 天庭

// The chart with year 甲子, month 寅 and day 戊辰.
const Args kExampleChart = {"shensha",        "--at", "2020-06-01T12:00", "--year-pillar", "甲子",
                            "--month-branch", "寅",   "--day-pillar",     "戊辰"};

Args With(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Splits on newlines only. An empty line between groups stays as an empty element, which the tests
// count.
std::vector<std::string> Lines(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t Count(const std::vector<std::string>& lines, const std::string& suffix) {
  return static_cast<std::size_t>(std::count_if(
      lines.begin(), lines.end(), [&](const std::string& l) { return l.ends_with(suffix); }));
}

// Every test gets its own data directory through DLR_DATA_DIR, so no test reads or writes the
// user's own selection.
class ShenShaCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is named after the test so no two tests share one. Anything left from an
    // earlier run is removed first.
    dir_ = fs::temp_directory_path() /
           ("dlr-shensha-cli-" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "data");
    setenv("DLR_DATA_DIR", (dir_ / "data").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("DLR_DATA_DIR");
    fs::remove_all(dir_);
  }
  fs::path DefaultFile() const { return dir_ / "data" / "004.dat"; }

  // The items as the dialog would open them now, through the command line.
  json Items(const Args& more = {}) {
    const RunResult r = RunDlr(With({"shensha", "--items", "--json"}, more));
    EXPECT_EQ(r.status, 0) << r.err;
    // A failed run yields an empty array rather than a parse exception, so the status expectation
    // is the one that reports.
    return r.status == 0 ? json::parse(r.out)["items"] : json::array();
  }
  std::size_t CheckedCount(const json& items, const std::string& text) {
    return static_cast<std::size_t>(std::count_if(items.begin(), items.end(), [&](const json& i) {
      return i["text"] == text && i["checked"] == true;
    }));
  }

  fs::path dir_;
};

TEST_F(ShenShaCommandTest, ListsEveryRuleWithoutASelectionFile) {
  const RunResult r = RunDlr(kExampleChart);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> lines = Lines(r.out);
  // Without a selection file every rule is listed: 142 lines, of which 6 are group titles and 5
  // are the empty lines between groups, leaving 131 items. The JSON lines must equal the text
  // lines, and the groups carry the same items split into name and position.
  ASSERT_EQ(lines.size(), 142u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 6),
            (std::vector<std::string>{"年干神煞", "丑　　天庭", "申　　死符", "", "日干神煞",
                                      "巳　　日德"}));
  EXPECT_EQ(std::count(lines.begin(), lines.end(), ""), 5);

  const RunResult j = RunDlr(With(kExampleChart, {"--json"}));
  ASSERT_EQ(j.status, 0) << j.err;
  const json out = json::parse(j.out);
  EXPECT_EQ(out["lines"], json(lines));
  // The same list as groups of named positions: six titles, every rule under its own.
  ASSERT_EQ(out["groups"].size(), 6u);
  EXPECT_EQ(
      out["groups"][0],
      json({{"title", "年干神煞"},
            {"items",
             {{{"name", "天庭"}, {"position", "丑"}}, {{"name", "死符"}, {"position", "申"}}}}}));
  EXPECT_EQ(out["groups"][1]["items"].back(), json({{"name", "退神"}, {"position", "丑未"}}));
  std::size_t items = 0;
  for (const json& group : out["groups"]) items += group["items"].size();
  EXPECT_EQ(items, lines.size() - 6 - 5);  // less the titles and the empty lines
}

TEST_F(ShenShaCommandTest, ChartOptionsAreCheckedBesideTheSelectionItems) {
  // The chart options are parsed even when only the items are asked for, so a bad --at still fails
  // with status 2 and no output.
  const RunResult r = RunDlr({"shensha", "--items", "--at", "bogus"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("bogus"), std::string::npos) << r.err;
  EXPECT_EQ(r.out, "");
}

TEST_F(ShenShaCommandTest, SelectionFileChoosesTheRules) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  };
  // 驿马 is checked in three sections, so it appears under 年支, 月支 and 日支. An empty file keeps only
  // the titles, the last with no empty line after it. A UTF-8 file with a byte-order mark is read
  // as well as GBK.
  const std::vector<Case> cases = {
      {"only 驿马",
       kYiMaLine,
       {"年干神煞", "", "日干神煞", "", "年支神煞", "寅　　驿马", "", "月支神煞", "申　　驿马", "",
        "日支神煞", "寅　　驿马", "", "四季神煞"}},
      {"an empty file",
       "",
       {"年干神煞", "", "日干神煞", "", "年支神煞", "", "月支神煞", "", "日支神煞", "",
        "四季神煞"}},
      {"UTF-8 with a byte-order mark",
       "\xEF\xBB\xBF天庭\r\n",
       {"年干神煞", "丑　　天庭", "", "日干神煞", "", "年支神煞", "", "月支神煞", "", "日支神煞",
        "", "四季神煞"}},
  };
  const fs::path file = dir_ / "chosen.dat";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(file, c.bytes);
    const RunResult r = RunDlr(With(kExampleChart, {"--selection", file.string()}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Lines(r.out), c.lines);
  }
}

TEST_F(ShenShaCommandTest, DefaultSelectionFileLivesInTheDataDirectory) {
  WriteBytes(DefaultFile(), kYiMaLine);
  fs::create_directories(dir_ / "other");
  WriteBytes(dir_ / "other" / "004.dat", kTianTingLine);
  const auto shown = [&](const Args& args) {
    const RunResult r = RunDlr(args);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = Lines(r.out);
    return std::make_pair(Count(lines, "驿马"), Count(lines, "天庭"));
  };
  // The environment's data directory holds the 驿马 file, giving three 驿马 lines and no 天庭.
  // --data-dir points at the 天庭 file instead.
  EXPECT_EQ(shown(kExampleChart), std::make_pair(std::size_t{3}, std::size_t{0}));
  // --data-dir, before or after the verb, takes precedence over the environment.
  const std::string other = (dir_ / "other").string();
  EXPECT_EQ(shown(With(kExampleChart, {"--data-dir", other})),
            std::make_pair(std::size_t{0}, std::size_t{1}));
  EXPECT_EQ(shown(With({"--data-dir", other}, kExampleChart)),
            std::make_pair(std::size_t{0}, std::size_t{1}));
}

TEST_F(ShenShaCommandTest, PerUserFolderIsTheLastResort) {
  // With DLR_DATA_DIR gone the program falls back to XDG_DATA_HOME/dlr. The variable is unset
  // again at once, since the child has already read it.
  unsetenv("DLR_DATA_DIR");
  const fs::path xdg = dir_ / "xdg";
  setenv("XDG_DATA_HOME", xdg.c_str(), 1);
  const RunResult r = RunDlr({"shensha", "--unselect", "驿马"});
  unsetenv("XDG_DATA_HOME");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_regular_file(xdg / "dlr" / "004.dat"));
}

TEST_F(ShenShaCommandTest, ItemsOpenAsTheDialogDoes) {
  const json all = Items();
  // Without a file all 137 items are checked, the group titles included. With a file only its
  // names are checked, and an unknown name such as 无此神 is ignored rather than refused.
  ASSERT_EQ(all.size(), 137u);
  EXPECT_EQ(all[0], json({{"text", "以下为年干神煞"}, {"checked", true}}));
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const json& i) { return i["checked"]; }), 137);

  WriteBytes(DefaultFile(), kYiMaLine + "无此神\r\n");
  const json some = Items();
  EXPECT_EQ(std::count_if(some.begin(), some.end(), [](const json& i) { return i["checked"]; }), 3);
  EXPECT_EQ(CheckedCount(some, "驿马"), 3u);

  const RunResult text = RunDlr({"shensha", "--items"});
  ASSERT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = Lines(text.out);
  ASSERT_EQ(lines.size(), 137u);
  // In text form each item is marked [x] or [ ], and index 47 is one of the three 驿马 items.
  EXPECT_EQ(lines[0], "[ ] 以下为年干神煞");
  EXPECT_EQ(lines[47], "[x] 驿马");
}

TEST_F(ShenShaCommandTest, FirstChangeWritesEveryCheckedItemInGbk) {
  // The data directory does not exist yet: it is created for the file.
  fs::remove_all(dir_ / "data");
  // Unselecting from the all-checked start writes every other item, 137 − 3 = 134 lines, and
  // creates the missing data directory first. Nothing is printed.
  const RunResult r = RunDlr({"shensha", "--unselect", "驿马"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "");
  const std::string bytes = ReadBytes(DefaultFile());
  EXPECT_TRUE(bytes.starts_with("\xD2\xD4\xCF\xC2\xCE\xAA\xC4\xEA\xB8\xC9\xC9\xF1\xC9\xB7\r\n" +
                                kTianTingLine))
      << "以下为年干神煞 then 天庭";
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 134);
  EXPECT_EQ(bytes.find(kYiMaLine), std::string::npos);

  const RunResult list = RunDlr(kExampleChart);
  ASSERT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(Count(Lines(list.out), "驿马"), 0u);
  EXPECT_EQ(Lines(list.out).size(), 142u - 3u);
}

TEST_F(ShenShaCommandTest, ChangesApplyInTheOrderGiven) {
  struct Case {
    Args changes;
    std::size_t yi_ma_checked;
    std::size_t tian_ting_checked;
  };
  const std::vector<Case> cases = {
      {{"--select", "驿马", "--unselect", "驿马"}, 0, 1},
      {{"--unselect", "驿马", "--select", "驿马"}, 3, 1},
      {{"--unselect", "驿马", "天庭", "--select", "天庭"}, 0, 1},
      {{"--unselect=驿马", "--unselect", "天庭", "--select", "驿马"}, 3, 0},
  };
  // Each case starts without a file, so from all items checked. The changes then apply left to
  // right, and the last word about a name wins. One --unselect can take several names, or a name
  // in the = form.
  for (const Case& c : cases) {
    fs::remove(DefaultFile());
    const RunResult r = RunDlr(With({"shensha", "--json"}, c.changes));
    ASSERT_EQ(r.status, 0) << r.err;
    const json items = json::parse(r.out)["items"];
    EXPECT_EQ(CheckedCount(items, "驿马"), c.yi_ma_checked);
    EXPECT_EQ(CheckedCount(items, "天庭"), c.tian_ting_checked);
    EXPECT_EQ(Items(), items);  // what was written opens the same way
  }
}

TEST_F(ShenShaCommandTest, UnknownTextIsAnErrorAndNothingIsWritten) {
  // Every name is checked before anything is written, so 天庭, though known, is not written when 无此神
  // is unknown.
  const RunResult absent = RunDlr({"shensha", "--unselect", "天庭", "无此神"});
  EXPECT_EQ(absent.status, 2);
  EXPECT_NE(absent.err.find("无此神"), std::string::npos) << absent.err;
  EXPECT_FALSE(fs::exists(DefaultFile()));

  WriteBytes(DefaultFile(), kYiMaLine);
  // A group title without 以下为 and a name with a trailing space are both unknown, so the existing
  // file keeps its bytes.
  for (const Args& args : {Args{"shensha", "--select", "天庭", "--unselect", "年干神煞"},
                           Args{"shensha", "--select", "驿马 "}}) {
    const RunResult r = RunDlr(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(ReadBytes(DefaultFile()), kYiMaLine);
  }
}

TEST_F(ShenShaCommandTest, UnwritableSelectionReportsTheErrorAndLosesNothing) {
  // The selection path lies under a regular file, so its directory cannot be made. The error names
  // the path, and the file is left as it was.
  WriteBytes(dir_ / "plain", "x");
  const std::string inside_a_file = (dir_ / "plain" / "004.dat").string();
  const RunResult r = RunDlr({"shensha", "--select", "天庭", "--selection", inside_a_file});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(inside_a_file), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(dir_ / "plain"), "x");

  // The data directory is a file: it cannot be made.
  const RunResult d =
      RunDlr({"shensha", "--unselect", "天庭", "--data-dir", (dir_ / "plain").string()});
  EXPECT_EQ(d.status, 2);
  EXPECT_FALSE(d.err.empty());
  EXPECT_EQ(ReadBytes(dir_ / "plain"), "x");
}

TEST_F(ShenShaCommandTest, BadChartInputIsAnError) {
  // A pillar outside the cycle and a year before 1901 are both refused with status 2.
  const RunResult r = RunDlr({"shensha", "--day-pillar", "甲丑"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("干支数输入错误！"), std::string::npos) << r.err;
  EXPECT_EQ(RunDlr({"shensha", "--at", "1900-06-01T12:00"}).status, 2);
}

TEST_F(ShenShaCommandTest, BatchPrintsOneObjectPerLine) {
  WriteBytes(DefaultFile(), kYiMaLine);
  // With the 驿马 file the chart gives 14 lines: 6 titles, 5 empty lines and 3 驿马. The --items line
  // lists all 137 items. The bad pillar becomes an error object and makes the status 1. The last
  // line's --select is written to the file and shows in that line's items.
  const RunResult r =
      RunDlr({"shensha", "--batch", "--at", "2020-06-01T12:00"},
             "--year-pillar 甲子 --month-branch 寅 --day-pillar 戊辰\n"
             "--items\n"
             "--day-pillar 甲丑\n"
             "--year-pillar 甲子 --month-branch 寅 --day-pillar 戊辰 --select 天庭\n");
  EXPECT_EQ(r.status, 1);
  const std::vector<std::string> lines = Lines(r.out);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(json::parse(lines[0])["lines"].size(), 14u);
  EXPECT_EQ(json::parse(lines[1])["items"].size(), 137u);
  EXPECT_EQ(json::parse(lines[2]), json({{"error", "干支数输入错误！"}}));
  EXPECT_EQ(CheckedCount(json::parse(lines[3])["items"], "天庭"), 1u);
  // Once per checked item: 驿马 stands in three sections.
  EXPECT_EQ(ReadBytes(DefaultFile()), kTianTingLine + kYiMaLine + kYiMaLine + kYiMaLine);
}

}  // namespace
}  // namespace dlr::cli::testing
