/*
 * Runs dlr calendar as a child process and checks its JSON for a moment and for a year's solar
 * terms. It also checks the label the present moment gets under different TZ settings and exit
 * status 2 for bad input. In batch mode each stdin line is parsed on top of the command line's
 * options.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>
#include <sstream>

#include "run_dlr.h"

namespace dlr::cli::testing {
namespace {

using nlohmann::json;

TEST(CalendarCommandTest, JsonOfAMoment) {
  const RunResult r = RunDlr({"calendar", "--at", "2020-02-04T17:04", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  // A moment given without seconds is printed with :00.
  EXPECT_EQ(j["moment"], "2020-02-04T17:04:00");
  EXPECT_EQ(j["date"], "2020-02-04");
  EXPECT_EQ(j["lunar_code"], 111);
  EXPECT_EQ(j["lunar"], "正月十一");
  EXPECT_EQ(j["pillars"], json({"庚子", "戊寅", "丁丑", "己酉"}));
  EXPECT_EQ(j["sizhu"], "庚子 戊寅 丁丑 己酉");
  // The term's moment falls 40 seconds before the given time on the same day.
  EXPECT_EQ(j["jie"], "2020-02-04T17:03:20");
  EXPECT_EQ(j["xun"], "甲戌");
  EXPECT_EQ(j["kong"], "申酉");
}

TEST(CalendarCommandTest, SpaceMayReplaceTheTAndDataDirMayFollowTheVerb) {
  const RunResult r =
      RunDlr({"calendar", "--at", "2020-02-04 17:04:30", "--json", "--data-dir", "/tmp"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["moment"], "2020-02-04T17:04:30");
}

TEST(CalendarCommandTest, TermsOfAYear) {
  const RunResult r = RunDlr({"calendar", "--terms", "2000", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const json j = json::parse(r.out);
  EXPECT_EQ(j["year"], 2000);
  // A year has 24 terms.
  ASSERT_EQ(j["terms"].size(), 24u);
  EXPECT_EQ(j["terms"][3], "2000-02-19T16:33:18");  // 立春
}

TEST(CalendarCommandTest, TermsWithoutAYearTakeTheYearOfTheMoment) {
  const RunResult r = RunDlr({"calendar", "--terms", "--at", "2030-06-01T00:00", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out)["year"], 2030);
  // The moment beside --terms is checked, not passed over.
  const RunResult bad = RunDlr({"calendar", "--terms", "2030", "--at", "bogus"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("bogus"), std::string::npos) << bad.err;
}

TEST(CalendarCommandTest, ThePresentMomentIsCalledBeijingTimeOnlyOnAClockThatKeepsIt) {
  const struct {
    const char* tz;  // POSIX rules, so that no time-zone database is needed
    std::vector<std::string> args;
    const char* label;
  } cases[] = {
      {"CST-8", {"calendar"}, "（北京时间）"},
      {"UTC0", {"calendar"}, "（本机时钟，按北京时间计）"},
      {"UTC0", {"calendar", "--at", "2020-01-01T10:00"}, "（北京时间）"},
  };
  // TZ is saved and restored after the loop, so later tests in this process see the environment as
  // it was.
  const char* saved = std::getenv("TZ");
  const std::string before = saved ? saved : "";
  for (const auto& c : cases) {
    ::setenv("TZ", c.tz, 1);
    const RunResult r = RunDlr(c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    // Only the first line of output carries the label.
    const std::string first = r.out.substr(0, r.out.find('\n'));
    EXPECT_NE(first.find(c.label), std::string::npos) << c.tz << ": " << first;
  }
  if (saved) {
    ::setenv("TZ", before.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
}

TEST(CalendarCommandTest, BadInputOutsideABatchExitsWithStatusTwo) {
  // Moments and years the command rejects, and an unknown option.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{"calendar", "--at", "2020-13-01"},
                                             {"calendar", "--at", "2052-01-01T00:00"},
                                             {"calendar", "--terms", "1899"},
                                             {"calendar", "--terms", "abc"},
                                             {"calendar", "--no-such-option"}}) {
    const RunResult r = RunDlr(args);
    EXPECT_EQ(r.status, 2) << args[2];
    EXPECT_FALSE(r.err.empty());
  }
}

TEST(CalendarCommandTest, BatchPrintsOneObjectPerLineAndGoesOnAfterABadLine) {
  const RunResult r = RunDlr({"calendar", "--batch", "--at", "2000-01-01T00:00"},
                             "\n--at 2020-02-04T17:03\n--at nonsense\n\n--terms 2030\n"
                             "--json\n--at \"2020-02-04 17:04\"\n");
  // Status 1 marks that some line failed, yet the run still goes on to the last line.
  EXPECT_EQ(r.status, 1);
  std::istringstream lines(r.out);
  std::vector<json> out;
  // Blank lines print nothing, so seven input lines give five objects.
  for (std::string line; std::getline(lines, line);) out.push_back(json::parse(line));
  ASSERT_EQ(out.size(), 5u);
  // 17:03 comes before the term at 17:03:20, so the year pillar is still 己亥, while 17:04 on the
  // last line gives 庚子.
  EXPECT_EQ(out[0]["pillars"][0], "己亥");
  EXPECT_TRUE(out[1].contains("error"));
  EXPECT_EQ(out[2]["terms"].size(), 24u);
  EXPECT_EQ(out[3]["moment"], "2000-01-01T00:00:00");  // the command line's option applies
  // The quotes keep a moment that contains a space together as one value.
  EXPECT_EQ(out[4]["pillars"][0], "庚子");
}

}  // namespace
}  // namespace dlr::cli::testing
