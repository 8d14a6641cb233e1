/*
 * Builds the chart text that the memo and clipboard show, and the solar-term line that ends its
 * header. BuildKeText checks the layout and hands the body template, the natal text and the header
 * style to T6r::OutputKeText. ChartTextWithJieqi then finds the next solar term, using the
 * moment's own 节 and 中气 times or, past both, the solar-term table. It splices that term's line in
 * front of the first empty line, which follows the header.
 */
#include "engine/chart_display.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include "calendar/lunar.h"
#include "calendar/solar_terms.h"
#include "engine/body_templates.h"

namespace dlr::engine {
namespace {

constexpr std::string_view kLineBreak = "\r\n";
constexpr std::string_view kIdeographicSpace = "\u3000";

bool IsChosen(std::string_view choice) {
  // An empty text and kNoChoice both mean nothing is chosen.
  return !choice.empty() && choice != kNoChoice;
}

}  // namespace

const std::array<std::string_view, 26> JieqiNames = {
    "",     "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
    "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑", "白露",
    "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至", "小寒",
};

std::string NatalText(std::string_view BenMing, std::string_view XingNian) {
  std::string text;
  if (IsChosen(BenMing)) {
    text.append(BenMing);
    text.append("命");
  }
  if (IsChosen(XingNian)) {
    text.append(XingNian);
    text.append("年");
  }
  return text;
}

std::string BuildKeText(const T6r& ke, int Layout, const ChartTextOptions& options) {
  if (Layout < 0 || Layout >= kBodyLayoutCount)
    throw std::out_of_range("chart layout " + std::to_string(Layout) + " is not 0-5");
  // Every header line except the mode is asked for; a nonzero StyleHeadID selects the concise
  // header.
  return ke.OutputKeText(BodyTemplates[static_cast<std::size_t>(Layout)],
                         NatalText(options.BenMing, options.XingNian), "", true, true, true, true,
                         options.StyleHeadID != 0, false);
}

int MemoLayout(int StyleBodyID) {
  // Layouts 4 and 5 map to 0; layouts 0 to 3 pass through.
  return StyleBodyID <= 3 ? StyleBodyID : 0;
}

std::optional<NextJieqi> FindNextJieqi(const calendar::TSSObject& moment) {
  const std::int64_t now = calendar::ToMilliseconds(moment.DateTime());
  const calendar::CivilDateTime civil = calendar::DecodeDateTime(moment.DateTime());
  NextJieqi next;
  // Civil month m holds 节 2m-1 and 中气 2m. For example, February gives 3 (立春) and then 4 (雨水).
  next.NextJieqiIndex = 2 * civil.month - 1;
  if (now < calendar::ToMilliseconds(moment.Jie())) {
    next.NextJieqiTime = moment.Jie();
  } else if (now < calendar::ToMilliseconds(moment.Qi())) {
    next.NextJieqiIndex += 1;
    next.NextJieqiTime = moment.Qi();
  } else {
    next.NextJieqiIndex += 2;
    // Index 25 is the following year's 小寒, which the table may not hold.
    const int year = next.NextJieqiIndex == 25 ? civil.year + 1 : civil.year;
    // The table is counted from 0 at 小寒. After 春分 in March the index becomes 7 (清明), which is
    // table entry 6 of the same year.
    const int k = next.NextJieqiIndex == 25 ? 0 : next.NextJieqiIndex - 1;
    if (!calendar::HasSolarTerms(year)) return std::nullopt;
    next.NextJieqiTime = calendar::SolarTerm(year, k);
  }
  return next;
}

std::string JieqiTimeText(calendar::TDateTime time) {
  const calendar::CivilDateTime t = calendar::DecodeDateTime(time);
  return std::to_string(t.month) + "月" + std::to_string(t.day) + "日" + std::to_string(t.hour) +
         "时" + std::to_string(t.minute) + "分";
}

std::string JieqiLine(const NextJieqi& next, int StyleHeadID) {
  std::string line(JieqiNames.at(static_cast<std::size_t>(next.NextJieqiIndex)));
  // YinliText always passes 0 here, so the calendar line uses "：" whatever header is chosen.
  line.append(StyleHeadID == 0 ? std::string_view("：") : kIdeographicSpace);
  line += JieqiTimeText(next.NextJieqiTime);
  return line;
}

std::string YinliText(const calendar::TSSObject& moment, const std::optional<NextJieqi>& next) {
  std::string text = calendar::GetLunarText(moment.DateTime());
  if (next) {
    text.append(kIdeographicSpace);
    text += JieqiLine(*next, 0);
  }
  return text;
}

std::string InsertBeforeFirstEmptyLine(std::string_view text, std::string_view line) {
  // A line break at the very end closes the last line; it does not open an empty one.
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::size_t content_end = end == std::string_view::npos ? text.size() : end;
    std::string_view content = text.substr(start, content_end - start);
    // A trailing CR is dropped, so a CR LF line with no text counts as empty.
    if (!content.empty() && content.back() == '\r') content.remove_suffix(1);
    if (content.empty()) {
      // "A\r\nB\r\n\r\nbody" becomes "A\r\nB\r\nLINE\r\n\r\nbody".
      std::string out;
      out.reserve(text.size() + line.size() + kLineBreak.size());
      out.append(text.substr(0, start));
      out.append(line);
      out.append(kLineBreak);
      out.append(text.substr(start));
      return out;
    }
    // A last line without a line break that still has text ends the search, and the text is
    // returned unchanged.
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return std::string(text);
}

std::string ChartTextWithJieqi(const T6r& ke, int Layout, const ChartTextOptions& options,
                               bool DisplayJieqi) {
  std::string text = BuildKeText(ke, Layout, options);
  if (!DisplayJieqi) return text;
  const std::optional<NextJieqi> next = FindNextJieqi(ke);
  if (!next) return text;
  return InsertBeforeFirstEmptyLine(text, JieqiLine(*next, options.StyleHeadID));
}

}  // namespace dlr::engine
