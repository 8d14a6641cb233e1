/*
 * Tests the helpers behind the program's usage messages directly. These are the edit distance and
 * closest-name choice behind did-you-mean hints, the search for an unknown verb among the
 * arguments, and the rewriting of CLI11 exceptions into the program's own texts. The fixture
 * builds a small CLI11 App for these helpers to read. It has a top-level option, the verbs cast
 * and db, and db's own verbs info and dump.
 */
#include "cli/usage_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace dlr::cli {
namespace {

// A swap of neighbours costs one, as does one insertion or substitution. For example, xyz to cast
// is three substitutions and one insertion, 4.
TEST(UsageMessagesTest, EditDistanceCountsASwapOfNeighboursAsOneSlip) {
  const struct {
    const char* a;
    const char* b;
    std::size_t distance;
  } cases[] = {{"cast", "cast", 0},      {"csat", "cast", 1}, {"cats", "cast", 1},
               {"cas", "cast", 1},       {"", "db", 2},       {"calender", "calendar", 1},
               {"shensa", "shensha", 1}, {"xyz", "cast", 4}};
  for (const auto& c : cases) EXPECT_EQ(EditDistance(c.a, c.b), c.distance) << c.a << " " << c.b;
}

// A prefix counts only when it begins exactly one name: cal begins only calendar, while c and ca
// begin both calendar and cast.
TEST(UsageMessagesTest, ClosestNameIsOfferedOnlyWhenItIsLikelyASlip) {
  const std::vector<std::string> verbs = {"calendar", "cast", "db", "shensha"};
  const struct {
    const char* word;
    std::optional<std::string> closest;
  } cases[] = {{"csat", "cast"},       {"calender", "calendar"}, {"cal", "calendar"},
               {"shenhsa", "shensha"}, {"xyz", std::nullopt},    {"c", std::nullopt},
               {"ca", std::nullopt}};  // "ca" begins two verbs
  for (const auto& c : cases) EXPECT_EQ(ClosestName(c.word, verbs), c.closest) << c.word;
}

class UsageMessagesAppTest : public ::testing::Test {
 protected:
  UsageMessagesAppTest() {
    app_.add_option("--data-dir", data_dir_);
    CLI::App* cast = app_.add_subcommand("cast");
    cast->add_option("--layout", layout_);
    cast->add_option("--at", at_);
    CLI::App* db = app_.add_subcommand("db");
    // NonNegativeNumber turns a negative --offset into a ValidationError.
    db->add_subcommand("info")->add_option("--offset", offset_)->check(CLI::NonNegativeNumber);
    db->add_subcommand("dump");
  }

  CLI::App app_;
  std::string data_dir_, at_;
  int layout_ = 0;
  long long offset_ = 0;
};

TEST_F(UsageMessagesAppTest, FindsTheWordThatStandsWhereAVerbIsExpected) {
  const struct {
    std::vector<std::string> args;
    std::optional<std::string> message;
  } cases[] = {
      {{"csat"}, "unknown verb 'csat'; did you mean 'cast'?"},
      {{"--data-dir", "x", "zzz"}, "unknown verb 'zzz'; the verbs are cast, db"},
      {{"db", "--data-dir", "somewhere", "ifno"},
       "unknown verb 'ifno' for 'dlr db'; did you mean 'info'?"},
      {{"cast", "--layout", "3"}, std::nullopt},
      {{"cast", "positional"}, std::nullopt},  // a verb's own words are its business
      {{"--data-dir=cast", "db", "dump"}, std::nullopt},
      {{}, std::nullopt},
  };
  // Values of top-level options are skipped, so x and somewhere are not taken for verbs, nor is
  // cast when joined by =. Words after a known verb are left to that verb. With no close match the
  // message lists the verbs.
  for (const auto& c : cases)
    EXPECT_EQ(FindUnknownVerb(c.args, app_), c.message) << ::testing::PrintToString(c.args);
}

TEST_F(UsageMessagesAppTest, RewritesCli11sOwnTextsIntoTheProgramsForm) {
  const CLI::App& cast = *app_.get_subcommand("cast");
  const CLI::App& info = *app_.get_subcommand("db")->get_subcommand("info");
  using Words = std::vector<std::string>;
  // One line per kind of CLI11 error; each must keep its own type, so no table of copies.
  EXPECT_EQ(ParseErrorMessage(CLI::ConversionError("--layout", Words{"abc"}), cast, "dlr cast"),
            "--layout: 'abc' is not a whole number");
  EXPECT_EQ(ParseErrorMessage(CLI::ConversionError("--layout", Words{"99999999999999999999"}), cast,
                              "dlr cast"),
            "--layout: 99999999999999999999 is out of range");
  EXPECT_EQ(
      ParseErrorMessage(CLI::ArgumentMismatch::TypedAtLeast("--at", 1, "TEXT"), cast, "dlr cast"),
      "--at needs a value");
  EXPECT_EQ(ParseErrorMessage(CLI::ExtrasError(Words{"--lyout"}), cast, "dlr cast"),
            "unknown option '--lyout' for 'dlr cast'; did you mean '--layout'?");
  EXPECT_EQ(ParseErrorMessage(CLI::ExtrasError(Words{"--frob"}), cast, ""),
            "unknown option '--frob'");
  // A word without dashes is reported as an unexpected word rather than an unknown option.
  EXPECT_EQ(ParseErrorMessage(CLI::ExtrasError(Words{"word"}), cast, "dlr cast"),
            "unexpected word 'word' for 'dlr cast'");
  EXPECT_EQ(
      ParseErrorMessage(CLI::RequiredError::Subcommand(1), *app_.get_subcommand("db"), "dlr db"),
      "'dlr db' needs a verb: dump, info");
  EXPECT_EQ(ParseErrorMessage(CLI::CallForHelp(), cast, ""),
            "--help is not available in a batch line");
  EXPECT_EQ(ParseErrorMessage(CLI::RequiresError("--level", "--compress"), cast, "dlr cast"),
            "--level requires --compress");

  // A range check over doubles names its bound in full: never print it.
  try {
    // CLI11's parse of a vector takes the words last first, so this is db info --offset -5.
    app_.parse(std::vector<std::string>{"-5", "--offset", "info", "db"});
    ADD_FAILURE() << "a negative offset was taken";
  } catch (const CLI::ValidationError& e) {
    EXPECT_EQ(ParseErrorMessage(e, info, "dlr db info"), "--offset: must be 0 or more, not -5");
  }
}

}  // namespace
}  // namespace dlr::cli
