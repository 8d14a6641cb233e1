/*
 * Runs the dlr command line's cast verb from start to finish through RunDlr and checks its JSON
 * and text output for one fixed moment. With appends extra arguments to a base list. CastJson adds
 * --json, expects status 0 and parses standard output. JsonLines parses one JSON object per output
 * line, as batch mode writes them. The tests cover key order and chart values, the text's line
 * ends, how each setting shows up in the output, how overriding inputs interact, refusal of bad
 * input with status 2, and that each batch line matches a separate run with the same options.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run_dlr.h"

namespace dlr::cli::testing {
namespace {

using nlohmann::json;
using Args = std::vector<std::string>;

// A moment after 立春 2020 and, cast over it, the 甲子-day chart of course 2 (general 亥 at the 子
// hour).
const Args kMoment = {"cast", "--at", "2020-02-04T17:04"};
// Same moment as kMoment, with the day pillar, hour branch and general given explicitly. Most
// tests start from this list and append their own options.
const Args kCourse2 = {"cast",         "--at",      "2020-02-04T17:04",
                       "--day-pillar", "甲子",      "--hour-branch",
                       "子",           "--general", "亥"};

// Takes args by value, so the caller's list is left unchanged even when it is one of the const
// globals above.
Args With(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// On a nonzero status it records a failure with standard error attached and returns an empty json
// instead of parsing empty output. Parsing empty output would throw, so the test goes on, and
// later lookups see null values.
json CastJson(const Args& args) {
  const RunResult r = RunDlr(With(args, {"--json"}));
  EXPECT_EQ(r.status, 0) << r.err;
  return r.status == 0 ? json::parse(r.out) : json{};
}

// Each line must be a complete JSON document; a blank or partial line makes json::parse throw.
std::vector<json> JsonLines(const std::string& out) {
  std::istringstream lines(out);
  std::vector<json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line));
  return objects;
}

TEST(CastCommandTest, JsonHoldsTheChartUnderTheListedKeysInOrder) {
  const RunResult r = RunDlr(With(kCourse2, {"--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> keys;
  // Plain json keeps object keys sorted, so the key order is read through ordered_json, which
  // keeps document order, while the values are compared through json.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(r.out);
  for (const auto& item : ordered.items()) keys.push_back(item.key());
  const json j = json::parse(r.out);
  EXPECT_EQ(keys,
            (std::vector<std::string>{"moment", "pillars", "sizhu", "lunar", "jie", "qi", "xun",
                                      "kong", "general", "zhouye", "nobles", "heaven", "generals",
                                      "lessons", "transmissions", "code", "course", "ju", "text"}));
  EXPECT_EQ(j["moment"], "2020-02-04T17:04:00");
  EXPECT_EQ(j["pillars"], json({"庚子", "戊寅", "甲子", "甲子"}));
  EXPECT_EQ(j["sizhu"], "庚子 戊寅 甲子 甲子");
  EXPECT_EQ(j["lunar"], "正月十一");
  EXPECT_EQ(j["jie"], "2020-02-04T17:03:20");
  EXPECT_EQ(j["xun"], "甲子");
  EXPECT_EQ(j["kong"], "戌亥");
  EXPECT_EQ(j["general"], "亥");
  EXPECT_EQ(j["zhouye"], false);
  EXPECT_EQ(j["nobles"], json({"丑", "未"}));
  EXPECT_EQ(j["heaven"],
            json({"亥", "子", "丑", "寅", "卯", "辰", "巳", "午", "未", "申", "酉", "戌"}));
  EXPECT_EQ(j["generals"],
            json({"常", "虎", "空", "青", "勾", "合", "朱", "蛇", "贵", "后", "阴", "玄"}));
  EXPECT_EQ(j["lessons"],
            json({{"甲", "丑", "空"}, {"丑", "子", "虎"}, {"子", "亥", "常"}, {"亥", "戌", "玄"}}));
  // Each transmission has four entries. The fourth is the day stem on the first transmission and
  // an ideographic space (U+3000) on the other two.
  EXPECT_EQ(
      j["transmissions"],
      json({{"丑", "子", "虎", "甲"}, {"子", "亥", "常", "\u3000"}, {"亥", "戌", "玄", "\u3000"}}));
  EXPECT_EQ(j["code"], 30);
  EXPECT_EQ(j["course"], json({"知一", "知一"}));
  EXPECT_EQ(j["ju"], 2);
}

TEST(CastCommandTest, TextIsTheChartTextWithPlatformLineEnds) {
  const json j = CastJson(kCourse2);
  const std::string text = j["text"];
  // rfind with start position 0 can only match at index 0, so this is a starts-with check on the
  // text's header block.
  EXPECT_EQ(text.rfind("公历：2020年2月4日\r\n阴历：正月十一\r\n四柱：庚子 戊寅 甲子 甲子\r\n"
                       "月将：亥将甲子旬戌亥空\r\n\r\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("\r\n\u3000\u3000\u3000戌 亥 子 丑\r\n\u3000\u3000\u3000亥 子 丑 甲\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\n\u3000\u3000\u3000财 \u3000戌\u3000玄 ◎⊙"), std::string::npos) << text;

  const RunResult r = RunDlr(kCourse2);
  ASSERT_EQ(r.status, 0) << r.err;
  // Erasing only the \r leaves at on the \n, so the next search starts there. The plain output
  // must then equal the JSON text with LF line ends plus one trailing \n.
  std::string lf = text;
  for (std::size_t at = lf.find("\r\n"); at != std::string::npos; at = lf.find("\r\n", at))
    lf.erase(at, 1);
  EXPECT_EQ(r.out, lf + "\n");
}

TEST(CastCommandTest, RenamedGeneralsShowOnlyInTheText) {
  const json j = CastJson(With(kCourse2, {"--names", "天蛇朱合勾青空虎常玄阴后"}));
  EXPECT_EQ(j["generals"][8], "贵");
  const std::string text = j["text"];
  EXPECT_NE(text.find("天"), std::string::npos);
  EXPECT_EQ(text.find("贵"), std::string::npos);
}

TEST(CastCommandTest, SettingsReachTheCastAndTheText) {
  // The 甲 day's night noble is 未 under the first table and 丑 under the second.
  EXPECT_EQ(CastJson(With(kCourse2, {"--noble", "1"}))["nobles"], json({"未", "丑"}));
  const std::string mirrored = CastJson(With(kCourse2, {"--left2right"}))["text"];
  EXPECT_NE(mirrored.find("\u3000\u3000\u3000甲 丑 子 亥"), std::string::npos) << mirrored;
  EXPECT_EQ(CastJson(With(kCourse2, {"--ymdh"}))["sizhu"], "庚子年 戊寅月 甲子日 甲子时");

  const std::string concise = CastJson(With(kCourse2, {"--head", "1"}))["text"];
  EXPECT_EQ(concise.rfind("公历 2020年2月4日\r\n", 0), 0u) << concise;

  const std::string wide = CastJson(With(kCourse2, {"--layout", "4"}))["text"];
  // body is everything after the first blank line, which ends the header block.
  const std::string body = wide.substr(wide.find("\r\n\r\n") + 4);
  std::size_t breaks = 0;
  // Counts \r\n pairs, stepping two bytes past each match so the same pair is not found again.
  for (std::size_t at = body.find("\r\n"); at != std::string::npos; at = body.find("\r\n", at + 2))
    ++breaks;
  EXPECT_EQ(breaks, 6u);  // seven lines, the last empty
  EXPECT_EQ(body.substr(body.size() - 2), "\r\n");

  const std::string with_term = CastJson(With(kCourse2, {"--jieqi"}))["text"];
  EXPECT_NE(with_term.find("月将：亥将甲子旬戌亥空\r\n雨水：2月19日12时57分\r\n\r\n"),
            std::string::npos)
      << with_term;
}

TEST(CastCommandTest, InputsAreWrittenInTheWindowsOrder) {
  // Baseline chart with only the moment given, to compare against runs that override the year and
  // month.
  const json base = CastJson(kMoment);
  // Year and month pillars change the pillars only; the month stem follows the new year stem.
  const json pillars = CastJson(With(kMoment, {"--year-pillar", "甲子", "--month-branch", "寅"}));
  EXPECT_EQ(pillars["pillars"][0], "甲子");
  EXPECT_EQ(pillars["pillars"][1], "丙寅");
  EXPECT_EQ(pillars["heaven"], base["heaven"]);
  EXPECT_EQ(pillars["transmissions"], base["transmissions"]);

  // The god above the day stem turns the plate; the hour's day/night stays unless given.
  const json above = CastJson(With(kCourse2, {"--above", "亥"}));
  EXPECT_EQ(above["lessons"][0], json({"甲", "亥", "常"}));
  EXPECT_EQ(above["zhouye"], false);
  EXPECT_EQ(above["general"], "亥");  // the month general is kept as it was
  EXPECT_EQ(above["ju"], 4);

  // Day/night alone keeps the plate and lessons and places the generals anew.
  const json day = CastJson(With(kCourse2, {"--zhouye", "day"}));
  const json night = CastJson(kCourse2);
  EXPECT_EQ(day["zhouye"], true);
  EXPECT_EQ(day["heaven"], night["heaven"]);
  EXPECT_EQ(day["lessons"][0][1], night["lessons"][0][1]);
  EXPECT_EQ(day["lessons"][0][2], "贵");
  EXPECT_NE(day["generals"], night["generals"]);
}

TEST(CastCommandTest, BadInputIsRefusedWithStatusTwoBeforeAnythingIsCast) {
  struct Case {
    Args extra;
    const char* message;
  };
  // Each case appends one bad option to a valid moment. message is a substring expected in
  // standard error: either the program's own message or the name of the refused option.
  const std::vector<Case> cases = {
      {{"--day-pillar", "甲丑"}, "干支数输入错误！"},
      {{"--year-pillar", "乙子"}, "干支数输入错误！"},
      {{"--day-pillar", "甲x"}, "--day-pillar"},
      {{"--day-pillar", "甲子丙"}, "--day-pillar"},
      {{"--hour-branch", "甲"}, "--hour-branch"},
      {{"--general", "午未"}, "--general"},
      {{"--above", "x"}, "--above"},
      {{"--month-branch", "丙寅"}, "--month-branch"},
      {{"--names", "天蛇朱合勾青空虎常玄阴"}, "--names"},
      {{"--names", "天蛇朱合勾青空虎常玄阴后后"}, "--names"},
      {{"--names", "天蛇朱合勾青空虎常玄阴\n"}, "--names"},
      {{"--layout", "6"}, "--layout"},
      {{"--layout", "-1"}, "--layout"},
      {{"--head", "2"}, "--head"},
      {{"--noble", "2"}, "--noble"},
      {{"--shehai", "-1"}, "--shehai"},
      {{"--zhouye", "noon"}, "--zhouye"},
      {{"--at", "1900-12-31T12:00"}, "日期必须在1901-2050年范围内"},
      {{"--at", "2051-01-01T00:00"}, "日期必须在1901-2050年范围内"},
      {{"--at", "2020-02-30T10:00"}, "2020-02-30"},
  };
  for (const Case& c : cases) {
    Args args = {"cast", "--at", "2020-02-04T17:04"};
    args = With(args, c.extra);
    const RunResult r = RunDlr(args);
    // c.extra[1] is the bad value, printed to identify the failing case. Empty standard output
    // shows that no chart was written before the refusal.
    EXPECT_EQ(r.status, 2) << c.extra[1];
    EXPECT_TRUE(r.out.empty()) << c.extra[1] << ": " << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.extra[1] << ": " << r.err;
  }
}

TEST(CastCommandTest, BatchLinesOverrideTheCommandLineAndSeeNothingOfEachOther) {
  const std::vector<std::string> lines = {
      "--day-pillar 甲子 --hour-branch 子 --general 亥",
      "--day-pillar 甲丑",
      "--names 天蛇朱合勾青空虎常玄阴后 --left2right --noble 1 --shehai 1 --ymdh --layout 5",
      "--above 亥 --zhouye day --head 1 --jieqi",
      "--at 1899-01-01T00:00",
      "",
      "--at 2030-07-01T06:30 --year-pillar 甲子 --month-branch 寅",
      "--names 贵蛇",
  };
  std::string input;
  for (const std::string& line : lines) input += line + "\n";
  // The command line supplies --at and --layout 3 as the starting options for every batch line.
  const RunResult r =
      RunDlr({"cast", "--batch", "--at", "2020-02-04T17:04", "--layout", "3"}, input);
  // The run still ends with status 1 and keeps going after failed lines, writing one JSON object
  // per non-empty input line. That gives seven outputs, with errors at output indices 1, 4 and 6.
  EXPECT_EQ(r.status, 1);
  const std::vector<json> out = JsonLines(r.out);
  ASSERT_EQ(out.size(), 7u) << r.out;
  EXPECT_EQ(out[1], json({{"error", "干支数输入错误！"}}));
  EXPECT_EQ(out[4], json({{"error", "日期必须在1901-2050年范围内"}}));
  EXPECT_TRUE(out[6].contains("error"));

  // Every good line gives what a run of its own with the command line's options gives.
  const std::vector<std::size_t> good = {0, 2, 3, 5};
  std::size_t n = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    const std::size_t out_index = n++;
    if (std::find(good.begin(), good.end(), out_index) == good.end()) continue;
    // Each good line is replayed on its own with only the command line's options. Equality with
    // the batch output shows that settings such as --names or --left2right from an earlier line do
    // not carry over.
    Args args = {"cast", "--at", "2020-02-04T17:04", "--layout", "3", "--json"};
    std::istringstream words(lines[i]);
    // Splitting on whitespace is enough because no value in these lines contains a space.
    for (std::string w; words >> w;) args.push_back(w);
    const RunResult single = RunDlr(args);
    ASSERT_EQ(single.status, 0) << lines[i] << ": " << single.err;
    EXPECT_EQ(out[out_index], json::parse(single.out)) << lines[i];
  }
}

}  // namespace
}  // namespace dlr::cli::testing
