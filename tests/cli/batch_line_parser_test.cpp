/*
 * Checks BatchLineParser, a quick path that applies one batch line's words to a CLI11 app's bound
 * options, against CLI11's own full parse. Quick and Full each bind a copy of the same base
 * Options on a fresh app that keeps the last value of a repeated option, and the tests compare
 * their errors and results. A line the parser declines must leave every bound value as it was, and
 * each line starts from the bound values alone.
 */
#include "cli/batch_line_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"

namespace dlr::cli {
namespace {

// Options of each kind the parser meets: a string, an int with two names, a flag and a vector
// option.
struct Options {
  std::string at;
  int layout = 0;
  bool json = false;
  std::vector<std::string> select;
};

void Bind(CLI::App& app, Options& o) {
  app.add_option("--at", o.at);
  app.add_option("--layout,--style", o.layout);
  app.add_flag("--json", o.json);
  app.add_option("--select", o.select);
}

// What a line gives through the quick path, or nullopt when the quick path declines it; and
// what the full parse gives. Both start from the same base options.
struct Outcome {
  bool taken = false;
  Options options;
  std::string error;
};

Outcome Quick(const Options& base, const std::vector<std::string>& words) {
  Outcome r;
  r.options = base;
  CLI::App app;
  UseLastValueOfRepeatedOptions(app);
  Bind(app, r.options);
  BatchLineParser parser(app);
  try {
    // TryApply returns false when it declines; a ParseError thrown instead means the quick path
    // took the line and found the error itself.
    r.taken = parser.TryApply(words);
  } catch (const CLI::ParseError& e) {
    r.taken = true;
    r.error = e.what();
  }
  return r;
}

Outcome Full(const Options& base, std::vector<std::string> words) {
  Outcome r;
  r.options = base;
  CLI::App app;
  UseLastValueOfRepeatedOptions(app);
  // Extras are refused, so the full parse fails on any word it does not know.
  app.allow_extras(false);
  Bind(app, r.options);
  // CLI11's parse of a vector takes the words last first, so they are reversed before the call.
  std::reverse(words.begin(), words.end());
  try {
    app.parse(words);
  } catch (const CLI::ParseError& e) {
    r.error = e.what();
  }
  return r;
}

TEST(BatchLineParserTest, PlainLinesGiveWhatTheFullParseGives) {
  const Options base{"2020-01-01T00:00", 3, false, {}};
  const std::vector<std::vector<std::string>> lines = {
      {},
      {"--at", "2021-05-06T07:08"},
      {"--json"},
      {"--layout", "5", "--json", "--at", "x"},
      {"--style", "2"},
      {"--layout", "1", "--layout", "4"},  // the last value counts
      {"--layout", "1", "--style", "2"},   // two names of one option
      {"--layout", "abc"},                 // CLI11's own conversion error
      {"--layout", "abc", "--at", "y"},
  };
  for (const auto& words : lines) {
    SCOPED_TRACE(::testing::PrintToString(words));
    const Outcome quick = Quick(base, words);
    const Outcome full = Full(base, words);
    ASSERT_TRUE(quick.taken);
    // The error texts must match exactly, so the quick path has to raise CLI11's own errors.
    EXPECT_EQ(quick.error, full.error);
    // Values are compared only where the full parse succeeded.
    if (full.error.empty()) {
      EXPECT_EQ(quick.options.at, full.options.at);
      EXPECT_EQ(quick.options.layout, full.options.layout);
      EXPECT_EQ(quick.options.json, full.options.json);
    }
  }
}

TEST(BatchLineParserTest, DeclinesEveryOtherFormAndChangesNothing) {
  const Options base{"base", 3, false, {}};
  // Forms left to the full parse: the = syntax, unknown options, a missing, dash-led or empty
  // value, help, positional words, several values for one option, and extra words.
  const std::vector<std::vector<std::string>> lines = {
      {"--at=2021-01-01"},
      {"--frob", "1"},
      {"--at"},
      {"--layout", "-1"},
      {"--at", ""},
      {"--help"},
      {"-h"},
      {"positional"},
      {"--select", "a", "b"},
      {"--json", "--unknown"},
      {"--at", "x", "extra"},
  };
  for (const auto& words : lines) {
    SCOPED_TRACE(::testing::PrintToString(words));
    const Outcome quick = Quick(base, words);
    EXPECT_FALSE(quick.taken);
    EXPECT_EQ(quick.options.at, "base");
    EXPECT_EQ(quick.options.layout, 3);
    EXPECT_FALSE(quick.options.json);
  }
}

TEST(BatchLineParserTest, StartsEachLineFromTheBoundValuesAlone) {
  // An option given on one line is not carried into the next: its results are cleared.
  Options o;
  CLI::App app;
  UseLastValueOfRepeatedOptions(app);
  Bind(app, o);
  BatchLineParser parser(app);
  ASSERT_TRUE(parser.TryApply({"--layout", "4", "--json"}));
  EXPECT_EQ(o.layout, 4);
  EXPECT_TRUE(o.json);
  // The bound struct is reset by hand; TryApply must not apply the previous line's options again.
  o = Options{};
  ASSERT_TRUE(parser.TryApply({"--at", "t"}));
  EXPECT_EQ(o.layout, 0);
  EXPECT_FALSE(o.json);
  EXPECT_EQ(o.at, "t");
}

TEST(BatchLineParserTest, NeverTakesAParserWhoseOptionsDependOnEachOther) {
  Options o;
  CLI::App app;
  CLI::Option* at = app.add_option("--at", o.at);
  // needs makes one option depend on another, and the parser then refuses to work with this app at
  // all.
  app.add_option("--layout", o.layout)->needs(at);
  BatchLineParser parser(app);
  EXPECT_FALSE(parser.TryApply({"--at", "x"}));
}

}  // namespace
}  // namespace dlr::cli
