/*
 * Tests the text copied from a chart. WithLineEnds rewrites CR LF, LF and lone CR to one chosen
 * line end. CopyText returns engine::BuildKeText's text for the given layout in that line end.
 * When asked, it adds the next solar term's line as the last line of the header. The fixture fixes
 * the chart's moment so that line has known text. Layouts run from 0 to 5, and any other index
 * throws std::out_of_range.
 */
#include "ui/model/copy_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/date_time.h"

namespace dlr::ui {
namespace {

// Splits on LF only. A trailing LF gives a final empty element, so texts split this way can be
// compared line for line and counted.
std::vector<std::string> SplitLf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at = text.find('\n'); at != std::string::npos;
       start = at + 1, at = text.find('\n', start))
    lines.push_back(text.substr(start, at - start));
  lines.push_back(text.substr(start));
  return lines;
}

TEST(WithLineEndsTest, EveryKindOfLineEndBecomesTheChosenOne) {
  struct Case {
    const char* text;
    LineEnd end;
    const char* expected;
  };
  // Mixed line ends all come out as the chosen one; a lone "\r" becomes "\n".
  for (const Case& c : std::vector<Case>{{"a\r\nb\r\n", LineEnd::kLf, "a\nb\n"},
                                         {"a\nb\rc", LineEnd::kCrLf, "a\r\nb\r\nc"},
                                         {"a\r\n\r\nb", LineEnd::kLf, "a\n\nb"},
                                         {"", LineEnd::kCrLf, ""},
                                         {"\r", LineEnd::kLf, "\n"}})
    EXPECT_EQ(WithLineEnds(c.text, c.end), c.expected) << c.text;
}

// 2020-02-04 17:04, just after 立春: the next term is 雨水 on 19 February at 12:57.
class CopyTextTest : public ::testing::Test {
 protected:
  CopyTextTest() { ke_.SetDateTime(calendar::EncodeDateTime(2020, 2, 4, 17, 4)); }
  // The chart every text in these tests is built from, fixed at the moment set above.
  engine::T6r ke_;
};

TEST_F(CopyTextTest, EachLayoutIsTheBuiltTextWithTheSolarTermLineEndingTheHeaderWhenWanted) {
  // The expected number of lines after the header's blank line, for layouts 0 to 5.
  const std::vector<std::size_t> body_lines = {14, 14, 14, 15, 7, 8};
  for (int head = 0; head < 2; ++head) {
    engine::ChartTextOptions options;
    options.StyleHeadID = head;
    for (int layout = 0; layout < 6; ++layout) {
      const std::string built = engine::BuildKeText(ke_, layout, options);
      // Without the term line and in CR LF, the copy equals the built text exactly.
      const std::string plain = CopyText(ke_, layout, options, false, LineEnd::kCrLf);
      EXPECT_EQ(plain, built) << layout;

      const std::vector<std::string> with =
          SplitLf(CopyText(ke_, layout, options, true, LineEnd::kLf));
      const std::vector<std::string> without = SplitLf(WithLineEnds(built, LineEnd::kLf));
      ASSERT_EQ(with.size(), without.size() + 1) << layout;
      // The header ends at the first empty line of the built text. With the term line, the copy
      // has exactly one line more: the term line sits at the header's index and everything from
      // the blank line on moves down by one.
      const auto blank = std::find(without.begin(), without.end(), std::string());
      ASSERT_NE(blank, without.end()) << layout;
      const std::size_t header = static_cast<std::size_t>(blank - without.begin());
      EXPECT_EQ(without.size() - header - 1, body_lines[static_cast<std::size_t>(layout)])
          << layout;
      EXPECT_EQ(std::vector<std::string>(with.begin(), with.begin() + header),
                std::vector<std::string>(without.begin(), blank))
          << layout;
      // The term line's form follows StyleHeadID: a full-width colon for 0 and an ideographic
      // space for 1.
      EXPECT_EQ(with[header], head == 0 ? "雨水：2月19日12时57分" : "雨水\u30002月19日12时57分")
          << layout;
      EXPECT_EQ(std::vector<std::string>(with.begin() + header + 1, with.end()),
                std::vector<std::string>(blank, without.end()))
          << layout;
    }
  }
}

TEST_F(CopyTextTest, AWideLayoutIsCopiedAlthoughTheMemoShowsTheFirstLayout) {
  // Layout 4 is shown in the memo as layout 0, but the copy still uses layout 4's own text. With
  // LF it contains no CR.
  EXPECT_EQ(engine::MemoLayout(4), 0);
  const std::string copied = CopyText(ke_, 4, {}, false, LineEnd::kLf);
  EXPECT_EQ(copied, WithLineEnds(engine::BuildKeText(ke_, 4, {}), LineEnd::kLf));
  EXPECT_NE(copied, WithLineEnds(engine::BuildKeText(ke_, 0, {}), LineEnd::kLf));
  EXPECT_EQ(copied.find('\r'), std::string::npos);
}

TEST_F(CopyTextTest, ALayoutOutsideTheSixIsRefused) {
  // Both 6 and -1 are outside 0 to 5 and throw, whether or not the term line is wanted.
  EXPECT_THROW(CopyText(ke_, 6, {}, false, LineEnd::kLf), std::out_of_range);
  EXPECT_THROW(CopyText(ke_, -1, {}, true, LineEnd::kLf), std::out_of_range);
}

}  // namespace
}  // namespace dlr::ui
