/*
 * Runs the cast verb with the natal options and checks the 年命 line of its header. The years are
 * either worked out from --birth and --sex or set and removed by hand with --benming and
 * --xingnian. Further tests cover the concise header's inquirer, errors with status 2 and batch
 * lines that override the command line's options. Cast fixes the moment of the chart, so only the
 * natal options vary between cases.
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

Args Cast(const Args& more) {
  Args args = {"cast", "--at", "2020-06-01T10:00"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The natal line of the full header, or "" when the header has none.
std::string NatalLine(const std::string& text) {
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // Returns the first matching line without its newline. When the header has no such line it
    // returns "", which is also what the cases without a natal line expect.
    if (line.starts_with("年命：")) return line;
  }
  return "";
}

struct NatalCase {
  const char* what;
  Args args;
  const char* line;
};

TEST(CastNatalOptionsTest, HeaderShowsTheComputedOrHandPickedYears) {
  // For the same birth, a man's walking year is 寅 and a woman's is 申 at the 2020 moment, and one
  // year later it is 卯. A birth before the lunar new year of 1984 falls in 癸亥. Pillars written
  // over the moment leave both years alone.
  const std::vector<NatalCase> cases = {
      {"no natal options", Cast({}), ""},
      {"a man", Cast({"--birth", "1984-03-01", "--sex", "male"}), "年命：甲子命寅年"},
      {"a woman", Cast({"--birth", "1984-03-01", "--sex", "female"}), "年命：甲子命申年"},
      {"born before the lunar new year", Cast({"--birth", "1984-01-15", "--sex", "male"}),
       "年命：癸亥命卯年"},
      {"a year later",
       {"cast", "--at", "2021-06-01T10:00", "--birth", "1984-03-01", "--sex", "male"},
       "年命：甲子命卯年"},
      {"pillars written over the moment do not move it",
       Cast({"--birth", "1984-03-01", "--sex", "male", "--year-pillar", "甲子", "--day-pillar",
             "甲子"}),
       "年命：甲子命寅年"},
      {"natal year taken away",
       Cast({"--birth", "1984-03-01", "--sex", "male", "--benming", "none"}), "年命：寅年"},
      {"walking year picked by hand",
       Cast({"--birth", "1984-03-01", "--sex", "male", "--xingnian", "午"}), "年命：甲子命午年"},
      {"both taken away",
       Cast({"--birth", "1984-03-01", "--sex", "male", "--benming", "none", "--xingnian", "none"}),
       ""},
      {"natal year alone", Cast({"--benming", "乙丑"}), "年命：乙丑命"},
      {"walking year alone", Cast({"--xingnian", "亥"}), "年命：亥年"},
  };
  for (const NatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const RunResult r = RunDlr(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(NatalLine(r.out), c.line);
  }
}

TEST(CastNatalOptionsTest, ConciseHeaderBeginsWithTheInquirer) {
  const RunResult r =
      RunDlr(Cast({"--birth", "1984-03-01", "--sex", "male", "--head", "1", "--json"}));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(json::parse(r.out)["text"].get<std::string>().starts_with("占人甲子命寅年\r\n"));
}

struct ErrorCase {
  Args args;
  const char* message;
};

TEST(CastNatalOptionsTest, BadNatalOptionsAreErrorsWithStatus2) {
  const std::vector<ErrorCase> cases = {
      {Cast({"--birth", "1984-02-30", "--sex", "male"}), "日期输入错误，请检查！"},
      {Cast({"--birth", "84-3-1", "--sex", "male"}), "日期输入错误，请检查！"},
      {Cast({"--birth", "1984-3-1x", "--sex", "male"}), "日期输入错误，请检查！"},
      {Cast({"--birth", "1900-12-31", "--sex", "male"}), "日期必须在1901-2050年范围内"},
      {Cast({"--birth", "2051-01-01", "--sex", "female"}), "日期必须在1901-2050年范围内"},
      {Cast({"--birth", "1984-03-01"}), "--sex"},
      {Cast({"--sex", "male"}), "--birth"},
      {Cast({"--birth", "1984-03-01", "--sex", "man"}), "--sex"},
      {Cast({"--benming", "甲丑"}), "干支数输入错误！"},
      {Cast({"--benming", "甲"}), "干支数输入错误！"},
      {Cast({"--xingnian", "甲"}), "甲"},
  };
  for (const ErrorCase& c : cases) {
    std::string options;
    // Skips the three words Cast adds, cast, --at and the moment, so the trace shows only the
    // options under test.
    for (std::size_t i = 3; i < c.args.size(); ++i) options += c.args[i] + " ";
    SCOPED_TRACE(options);
    const RunResult r = RunDlr(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The boundaries of the range are accepted.
  EXPECT_EQ(RunDlr(Cast({"--birth", "1901-01-01", "--sex", "male"})).status, 0);
  EXPECT_EQ(RunDlr(Cast({"--birth", "2050-12-31", "--sex", "female"})).status, 0);
}

TEST(CastNatalOptionsTest, BatchLinesOverrideTheCommandLinesNatalOptions) {
  // No --at is given on the command line: each batch line gives its own and inherits --birth and
  // --sex unless it sets them. The third line's impossible date becomes an error object and makes
  // the status 1. The first two lines are still written.
  const RunResult r = RunDlr({"cast", "--batch", "--birth", "1984-03-01", "--sex", "male"},
                             "--at 2020-06-01T10:00\n"
                             "--at 2020-06-01T10:00 --sex female\n"
                             "--at 2020-06-01T10:00 --birth 1984-02-30\n");
  EXPECT_EQ(r.status, 1);
  std::istringstream lines(r.out);
  std::vector<json> out;
  for (std::string line; std::getline(lines, line);) out.push_back(json::parse(line));
  ASSERT_EQ(out.size(), 3u);
  EXPECT_NE(out[0]["text"].get<std::string>().find("年命：甲子命寅年\r\n"), std::string::npos);
  EXPECT_NE(out[1]["text"].get<std::string>().find("年命：甲子命申年\r\n"), std::string::npos);
  EXPECT_EQ(out[2], json({{"error", "日期输入错误，请检查！"}}));
}

}  // namespace
}  // namespace dlr::cli::testing
