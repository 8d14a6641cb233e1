// How the built program answers a call it cannot take: the message on standard error, in the
// program's form, and status 2; or, inside a batch, an {"error": …} line and status 1.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "run_dlr.h"

namespace dlr::cli::testing {
namespace {

// Only the first line of standard error is compared, or the whole text if it has no newline. Each
// message starts with dlr:, quotes the word and offers a close name when there is one.
TEST(UsageErrorsTest, MessagesNameTheWordAndStartWithTheProgramsName) {
  const struct {
    std::vector<std::string> args;
    std::string first_line;
  } cases[] = {
      {{"csat"}, "dlr: unknown verb 'csat'; did you mean 'cast'?"},
      {{"db", "dmup", "x.dat"}, "dlr: unknown verb 'dmup' for 'dlr db'; did you mean 'dump'?"},
      {{"cast", "--layuot", "1"},
       "dlr: unknown option '--layuot' for 'dlr cast'; did you mean '--layout'?"},
      {{"cast", "--layout", "abc"}, "dlr: --layout: 'abc' is not a whole number"},
      {{"cast", "--layout", "123456789012345678901234567890"},
       "dlr: --layout: 123456789012345678901234567890 is out of range"},
      {{"db", "info", "x.dat", "--offset", "-1"}, "dlr: --offset: must be 0 or more, not -1"},
      {{"cast", "--at"}, "dlr: --at needs a value"},
  };
  for (const auto& c : cases) {
    const RunResult r = RunDlr(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), c.first_line) << r.err;
    EXPECT_EQ(r.out, "");
  }
}

TEST(UsageErrorsTest, NoVerbListsTheVerbs) {
  const RunResult r = RunDlr({});
  EXPECT_EQ(r.status, 2);
  // rfind from position 0 is a starts-with test. The verbs that follow appear in the order
  // calendar, cast, db.
  EXPECT_EQ(r.err.rfind("dlr: 'dlr' needs a verb: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find("calendar, cast, db"), std::string::npos) << r.err;
}

TEST(UsageErrorsTest, VersionIsPrinted) {
  // --version needs no verb and succeeds with status 0.
  const RunResult r = RunDlr({"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.rfind("dlr ", 0), 0u) << r.out;
}

// Inside a batch the same texts come as error objects, without the dlr: prefix or the verb's name.
// --help is refused there, and any bad line makes the status 1.
TEST(UsageErrorsTest, BatchLinesGetTheSameMessagesAsErrorObjects) {
  const RunResult r =
      RunDlr({"cast", "--batch", "--at", "2020-01-01T00:00"}, "--help\n--layuot 1\n--layout x\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "{\"error\":\"--help is not available in a batch line\"}\n"
            "{\"error\":\"unknown option '--layuot'; did you mean '--layout'?\"}\n"
            "{\"error\":\"--layout: 'x' is not a whole number\"}\n");
}

}  // namespace
}  // namespace dlr::cli::testing
