/*
 * Tests the line handling behind the chat paste, with no timers. ChatLineText turns one line into
 * what is sent, and ChatLines splits a text into lines and applies it to each. ChatPaste schedules
 * the lines by explicit millisecond times. Start takes the lines, a chat speed in seconds and the
 * current time. Tick(now) returns a line once it is due, and NextDueMs gives when the next one is.
 * The tests step a fake clock instead of waiting.
 */
#include "ui/model/chat_paste.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace dlr::ui {
namespace {

TEST(ChatLineTextTest, FillBlankMakesBlanksVisibleAndOtherwiseLinesGoAsTheyAre) {
  struct Case {
    const char* line;
    bool fill;
    const char* expected;
  };
  // Filling turns each U+3000 into two dots and each ASCII space into one, and an empty line into
  // a dot. Unfilled, an empty line still sends one space. Other text, full-width colon included,
  // is left alone.
  for (const Case& c : std::vector<Case>{
           {"\u3000\u3000\u3000巳 午 未 申", true, "......巳.午.未.申"},
           {"\u3000\u3000\u3000巳 午 未 申", false, "\u3000\u3000\u3000巳 午 未 申"},
           {"", true, "."},
           {"", false, " "},
           {"  ", true, ".."},
           {"甲子日\u3000寅时", true, "甲子日..寅时"},
           {"公历：2020年2月4日", true, "公历：2020年2月4日"},
       })
    EXPECT_EQ(ChatLineText(c.line, c.fill), c.expected) << c.line << " fill=" << c.fill;
}

TEST(ChatLinesTest, SplitsOnEveryLineEndAndAFinalLineEndStartsNoLine) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // CR LF, LF and lone CR each end a line. "a\nb\n" gives two lines, not three, and an empty text
  // gives none. "\r\n" gives one empty line, which fill turns into a dot.
  for (const Case& c : std::vector<Case>{
           {"a\r\n\r\nb c", {"a", ".", "b.c"}},
           {"a\nb\n", {"a", "b"}},
           {"a\rb", {"a", "b"}},
           {"", {}},
           {"\r\n", {"."}},
       })
    EXPECT_EQ(ChatLines(c.text, true), c.expected) << c.text;
  EXPECT_EQ(ChatLines("a\r\n\r\nb c", false), (std::vector<std::string>{"a", " ", "b c"}));
}

// Runs a paste by a fake clock stepped 100 ms at a time and records when each line went out.
std::vector<std::pair<std::int64_t, std::string>> RunPaste(ChatPaste& paste, std::int64_t from,
                                                           std::int64_t until) {
  std::vector<std::pair<std::int64_t, std::string>> sent;
  // Times go up by 100, so a line due between steps is reported at the next step.
  for (std::int64_t t = from; t <= until; t += 100)
    if (std::optional<std::string> line = paste.Tick(t)) sent.emplace_back(t, *line);
  return sent;
}

TEST(ChatPasteTest, EachLineGoesOutChatSpeedSecondsAfterThePreviousOneTheFirstIncluded) {
  ChatPaste paste;
  // Speed 2 started at 1000: the first line is due at 1000 + 2000 = 3000, then one every 2000 ms.
  ASSERT_TRUE(paste.Start({"一", "二", "三"}, 2, 1000));
  EXPECT_TRUE(paste.Running());
  EXPECT_EQ(paste.NextDueMs(), 3000);
  const auto sent = RunPaste(paste, 1000, 20000);
  EXPECT_EQ(sent, (std::vector<std::pair<std::int64_t, std::string>>{
                      {3000, "一"}, {5000, "二"}, {7000, "三"}}));
  EXPECT_FALSE(paste.Running());
}

TEST(ChatPasteTest, ALateTickStartsTheNextPauseWhenTheLineWasSent) {
  ChatPaste paste;
  ASSERT_TRUE(paste.Start({"a", "b"}, 1, 0));
  EXPECT_EQ(paste.Tick(999), std::nullopt);
  // Sent late at 1500, so the next pause runs from 1500 and b falls due at 2500, not at 2000.
  EXPECT_EQ(paste.Tick(1500), "a");
  EXPECT_EQ(paste.Tick(2400), std::nullopt);
  EXPECT_EQ(paste.Tick(2500), "b");
  EXPECT_EQ(paste.Tick(9000), std::nullopt);
}

TEST(ChatPasteTest, ASecondStartDuringAPasteIsIgnoredAndLeavesItsLinesInOrder) {
  ChatPaste paste;
  ASSERT_TRUE(paste.Start({"1", "2", "3"}, 1, 0));
  EXPECT_EQ(paste.Tick(1000), "1");
  // The refused start at 1200 keeps the running schedule; 2 is still due at 2000.
  EXPECT_FALSE(paste.Start({"x", "y"}, 1, 1200));
  EXPECT_EQ(paste.NextDueMs(), 2000);
  const auto sent = RunPaste(paste, 1300, 10000);
  EXPECT_EQ(sent, (std::vector<std::pair<std::int64_t, std::string>>{{2000, "2"}, {3000, "3"}}));
  // Once the last line is out, a start at 10000 works, and its line is due at 11000.
  EXPECT_TRUE(paste.Start({"x"}, 1, 10000)) << "a new paste starts once the last one is over";
  EXPECT_EQ(paste.Tick(11000), "x");
}

TEST(ChatPasteTest, ChatSpeedIsKeptWithinOneToNineSecondsAndAnEmptyTextSendsNothing) {
  struct Case {
    int speed;
    std::int64_t due;
  };
  // The speed is clamped to 1 to 9 seconds: 0 and -5 give 1000 ms, and 30 gives 9000.
  for (const Case& c : std::vector<Case>{{0, 1000}, {-5, 1000}, {1, 1000}, {9, 9000}, {30, 9000}}) {
    ChatPaste paste;
    ASSERT_TRUE(paste.Start({"a"}, c.speed, 0));
    EXPECT_EQ(paste.NextDueMs(), c.due) << c.speed;
  }
  ChatPaste paste;
  // An empty line list is accepted but never runs and never yields a line.
  EXPECT_TRUE(paste.Start({}, 3, 0));
  EXPECT_FALSE(paste.Running());
  EXPECT_EQ(paste.Tick(5000), std::nullopt);
}

}  // namespace
}  // namespace dlr::ui
