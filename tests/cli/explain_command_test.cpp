/*
 * Runs the built program's explain verb and checks the trace it gives of a chart. The checks cover
 * the plain-text note, the JSON keys in the order written, with chosen values, the depth and
 * override fields, and refusal of bad input. They also check that explain agrees with cast over
 * every day pillar, hour branch, general, 涉害 rule and noble table. The fixed chart kCourse2 is
 * reused with extra options appended by With. JsonLines reads batch output one JSON object per
 * line.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "run_dlr.h"

namespace dlr::cli::testing {
namespace {

using nlohmann::json;
using Args = std::vector<std::string>;

// The 甲子-day chart of course 2 (general 亥 at the 子 hour).
const Args kCourse2 = {"explain",      "--at",      "2020-02-04T17:04",
                       "--day-pillar", "甲子",      "--hour-branch",
                       "子",           "--general", "亥"};

// Takes args by value, so a shared list such as kCourse2 stays unchanged while the extra words go
// after its own.
Args With(Args args, const Args& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// Parses each line as its own JSON value. A line that is not JSON makes json::parse throw and
// fails the calling test. The final newline adds no empty element.
std::vector<json> JsonLines(const std::string& out) {
  std::istringstream lines(out);
  std::vector<json> objects;
  for (std::string line; std::getline(lines, line);) objects.push_back(json::parse(line));
  return objects;
}

// The note has five lines. The first gives the four lessons with their relations, and the second
// tells how the first transmission was chosen and how the next two were read. The third gives the
// course and the three transmissions. The last two give one line per variant rule, saying whether
// it agrees. The noble-table variant agrees on the transmissions but names other generals.
TEST(ExplainCommandTest, TextIsTheNoteFollowedByTheVariants) {
  const RunResult r = RunDlr(kCourse2);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "四课：一课甲上丑、二课丑上子，俱下贼上（甲木克丑土，丑土克子水）；三课子上亥，"
            "上下不相克；四课亥上戌，上克下（戌土克亥水）。\n"
            "二贼之中唯二课子与日干同阳（比），知一：取二课子为初传；子上见亥为中传，"
            "亥上见戌为末传。\n"
            "课体：知一。三传：子 亥 戌。\n"
            "另一涉害法（按涉害深浅）：同。\n"
            "另一贵人表（甲羊戊庚牛）：同；唯三传天将作后 阴 玄（本表虎 常 玄）。\n");
}

TEST(ExplainCommandTest, JsonHoldsTheTraceUnderTheListedKeys) {
  const RunResult r = RunDlr(With(kCourse2, {"--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> keys;
  // ordered_json keeps the keys in the order the program wrote them, while plain json stores them
  // sorted, so only this parse can check the key order.
  const nlohmann::ordered_json ordered = nlohmann::ordered_json::parse(r.out);
  for (const auto& item : ordered.items()) keys.push_back(item.key());
  EXPECT_EQ(keys,
            (std::vector<std::string>{"lessons", "counts", "rules", "candidates", "override",
                                      "code", "course", "transmissions", "variants", "text"}));
  const json j = json::parse(r.out);
  EXPECT_EQ(j["lessons"][0], json({{"lesson", 1},
                                   {"lower", "甲"},
                                   {"upper", "丑"},
                                   {"relation", "贼"},
                                   {"bi", false},
                                   {"remote", "日克神"}}));
  EXPECT_EQ(j["lessons"][3]["relation"], "克");
  EXPECT_EQ(j["lessons"][2]["relation"], nullptr);
  EXPECT_EQ(j["counts"]["nZei"], 2);
  EXPECT_EQ(j["counts"]["nZeiBi"], 1);
  EXPECT_EQ(j["counts"]["nKe"], 1);
  ASSERT_EQ(j["rules"].size(), 1u);
  EXPECT_EQ(j["rules"][0]["method"], "比用");
  EXPECT_EQ(j["rules"][0]["condition"], "nZei > 1 and nZeiBi = 1");
  EXPECT_EQ(j["rules"][0]["chosen"], "子");
  EXPECT_EQ(j["rules"][0]["overwritten"], false);
  EXPECT_EQ(j["rules"][0]["steps"][1],
            json({{"branch", "亥"}, {"source", "above"}, {"from", "子"}}));
  // The two candidates match the note's two 贼 lessons. The kept one is the 比 one, and its 阳
  // matches the note's 同阳.
  ASSERT_EQ(j["candidates"].size(), 2u);
  EXPECT_EQ(j["candidates"][0]["kept"], false);
  EXPECT_EQ(j["candidates"][0]["why"], json({"first"}));
  EXPECT_EQ(j["candidates"][1]["kept"], true);
  EXPECT_EQ(j["candidates"][1]["why"], json({"bi"}));
  EXPECT_EQ(j["candidates"][1]["yinyang"], "阳");
  EXPECT_EQ(j["candidates"][1]["class"], "季");
  EXPECT_EQ(j["override"], nullptr);
  EXPECT_EQ(j["code"], 30);
  EXPECT_EQ(j["course"], json({"知一", "知一"}));
  EXPECT_EQ(j["transmissions"], json({"子", "亥", "戌"}));
  EXPECT_EQ(j["variants"]["shehai"]["rule"], "按涉害深浅");
  EXPECT_EQ(j["variants"]["shehai"]["same"], true);
  EXPECT_EQ(j["variants"]["noble"]["table"], "甲羊戊庚牛");
  EXPECT_EQ(j["variants"]["noble"]["generals"], json({"后", "阴", "玄"}));
}

TEST(ExplainCommandTest, DepthsAndTheOverrideShowInTheJson) {
  // With --shehai 1 each candidate carries a depth, here 2 and 6, and the deeper one is kept.
  // depth_steps[2] records the step at 巳 with 戊.
  const json deep =
      json::parse(RunDlr({"explain", "--at", "2020-02-04T17:04", "--day-pillar", "丁卯",
                          "--hour-branch", "子", "--general", "戌", "--shehai", "1", "--json"})
                      .out);
  ASSERT_EQ(deep["candidates"].size(), 2u);
  EXPECT_EQ(deep["candidates"][0]["depth"], 2);
  EXPECT_EQ(deep["candidates"][1]["depth"], 6);
  EXPECT_EQ(deep["candidates"][1]["depth_steps"][2], json({{"at", "巳"}, {"by", {"戊"}}}));
  EXPECT_EQ(deep["candidates"][1]["why"], json({"deeper"}));
  EXPECT_EQ(deep["rules"][0]["procedure"], "深浅");
  EXPECT_EQ(deep["variants"]["shehai"]["transmissions"], json({"丑", "亥", "酉"}));
  EXPECT_EQ(deep["variants"]["shehai"]["same"], false);

  // For this 甲午 chart the rules find code 41 and the override replaces it with 43. The top-level
  // code shows the result, while the rule keeps the code it found.
  const json fixed =
      json::parse(RunDlr({"explain", "--at", "2020-02-04T17:04", "--day-pillar", "甲午",
                          "--hour-branch", "子", "--general", "寅", "--json"})
                      .out);
  EXPECT_EQ(fixed["override"], json({{"from", 41}, {"to", 43}}));
  EXPECT_EQ(fixed["code"], 43);
  EXPECT_EQ(fixed["rules"][0]["code"], 41);
}

// Every chart under both 涉害 rules and both noble tables ends where `dlr cast` ends.
TEST(ExplainCommandTest, EveryChartEndsWhereTheCastEnds) {
  const char* const stems[] = {"甲", "乙", "丙", "丁", "戊", "己", "庚", "辛", "壬", "癸"};
  const char* const branches[] = {"子", "丑", "寅", "卯", "辰", "巳",
                                  "午", "未", "申", "酉", "戌", "亥"};
  std::string input;
  // Day pillar n pairs stems[n % 10] with branches[n % 12], which walks the sixty-pair cycle. For
  // example, n = 0 gives 甲子, n = 10 gives 甲戌 and n = 59 gives 癸亥. With 12 hour branches and 12
  // generals that makes 60 × 12 × 12 = 8640 lines per rule and table, or 34560 in all.
  for (int rule = 0; rule <= 1; ++rule)
    for (int table = 0; table <= 1; ++table)
      for (int n = 0; n < 60; ++n)
        for (const char* hour : branches)
          for (const char* general : branches)
            input += std::string("--day-pillar ") + stems[n % 10] + branches[n % 12] +
                     " --hour-branch " + hour + " --general " + general + " --shehai " +
                     std::to_string(rule) + " --noble " + std::to_string(table) + "\n";
  const RunResult explained = RunDlr({"explain", "--batch", "--at", "2020-06-15T10:00"}, input);
  const RunResult cast = RunDlr({"cast", "--batch", "--json", "--at", "2020-06-15T10:00"}, input);
  ASSERT_EQ(explained.status, 0) << explained.err;
  ASSERT_EQ(cast.status, 0) << cast.err;
  const std::vector<json> e = JsonLines(explained.out);
  const std::vector<json> c = JsonLines(cast.out);
  ASSERT_EQ(e.size(), 4u * 8640u);
  ASSERT_EQ(c.size(), e.size());
  for (std::size_t i = 0; i < e.size(); ++i) {
    json chuan = json::array();
    // cast writes each transmission as an array whose element 1 is the branch that explain writes
    // bare. Those branches are gathered so the two can be compared.
    for (const json& t : c[i]["transmissions"]) chuan.push_back(t[1]);
    // ASSERT stops at the first disagreement instead of reporting thousands. The number printed is
    // the input line that caused it.
    ASSERT_EQ(e[i]["transmissions"], chuan) << "line " << i + 1;
    ASSERT_EQ(e[i]["code"], c[i]["code"]) << "line " << i + 1;
    ASSERT_EQ(e[i]["course"], c[i]["course"]) << "line " << i + 1;
  }
}

TEST(ExplainCommandTest, BadInputIsRefusedAsByCast) {
  struct Case {
    Args extra;
    const char* message;
  };
  const std::vector<Case> cases = {
      {{"--day-pillar", "甲丑"}, "干支数输入错误！"},
      {{"--general", "午未"}, "--general"},
      {{"--noble", "2"}, "--noble"},
      {{"--shehai", "-1"}, "--shehai"},
      {{"--at", "2051-01-01T00:00"}, "日期必须在1901-2050年范围内"},
      {{"--layout", "1"}, "--layout"},  // a text option of dlr cast means nothing here
  };
  // Each case adds one bad option to a valid explain call. The program must exit with 2, print
  // nothing on standard output and name the problem on standard error. c.extra[1], the bad value,
  // labels any failure.
  for (const Case& c : cases) {
    const RunResult r = RunDlr(With({"explain", "--at", "2020-02-04T17:04"}, c.extra));
    EXPECT_EQ(r.status, 2) << c.extra[1];
    EXPECT_TRUE(r.out.empty()) << c.extra[1] << ": " << r.out;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.extra[1] << ": " << r.err;
  }

  // In a batch a bad line does not stop the run: it becomes an error object. The next line, which
  // gives no hour branch, still yields three transmissions, and the status is 1 rather than 2.
  const RunResult batch = RunDlr({"explain", "--batch", "--at", "2020-02-04T17:04"},
                                 "--day-pillar 甲丑\n--day-pillar 甲子 --general 亥\n");
  EXPECT_EQ(batch.status, 1);
  const std::vector<json> out = JsonLines(batch.out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], json({{"error", "干支数输入错误！"}}));
  EXPECT_EQ(out[1]["transmissions"].size(), 3u);
}

}  // namespace
}  // namespace dlr::cli::testing
