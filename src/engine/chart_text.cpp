#include "engine/chart_text.h"

#include <array>
#include <cstddef>
#include <cstdint>

#include "calendar/date_time.h"
#include "calendar/lunar.h"

namespace dlr::engine {
namespace {

using calendar::TGanzhiBase;

constexpr std::string_view kLineBreak = "\r\n";
// The month-general line body "%s将%s旬%s空" is assembled from these pieces.
constexpr std::string_view kJiang = "将";
constexpr std::string_view kXun = "旬";
constexpr std::string_view kKong = "空";

// Every value a marker can take, as views into the chart, the settings and constant text. Index
// 0 of every dimension is unused so that rows and columns read as the markers write them.
struct MarkerValues {
  std::array<std::array<std::string_view, 13>, 4> P{};  // rows 2, 3
  std::array<std::array<std::string_view, 5>, 4> K{};   // rows 1..3
  std::array<std::array<std::string_view, 4>, 7> C{};   // rows 2..6
  std::array<std::string, 4> liu_qin;                   // storage behind row C6

  // The value of marker (letter, row, column), or nullptr for a marker that does not exist.
  const std::string_view* Find(char letter, int row, int column) const {
    switch (letter) {
      case 'P':
        if (row >= 2 && row <= 3 && column >= 1 && column <= 12)
          return &P[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        return nullptr;
      case 'K':
        if (row >= 1 && row <= 3 && column >= 1 && column <= 4)
          return &K[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        return nullptr;
      case 'C':
        if (row >= 2 && row <= 6 && column >= 1 && column <= 3)
          return &C[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
        return nullptr;
      default:
        return nullptr;
    }
  }
};

std::string_view GeneralName(const TGanzhiBase& general, const EngineSettings& settings,
                             MarkerStyle style) {
  if (style == MarkerStyle::kDisplay && general.Number >= 1 && general.Number <= 12)
    return settings.JiangName[static_cast<std::size_t>(general.Number)];
  return general.Name;
}

std::string_view EmptyMarks(bool branch_empty, bool beneath_empty) {
  if (branch_empty) return beneath_empty ? "◎⊙" : "◎";
  return beneath_empty ? "⊙" : "";
}

void CollectValues(const T6r& ke, MarkerStyle style, MarkerValues& v) {
  const TKeBase& k = ke.Ke();
  const EngineSettings& s = ke.settings();
  for (std::size_t c = 1; c <= 12; ++c) {
    v.P[2][c] = k.Pan[2][c].Name;
    v.P[3][c] = GeneralName(k.Pan[3][c], s, style);
  }
  const bool mirrored = style == MarkerStyle::kDisplay && s.Left2Right;
  for (std::size_t n = 1; n <= 4; ++n) {
    const std::size_t lesson = mirrored ? 5 - n : n;
    v.K[1][n] = k.SiKe[1][lesson].Name;
    v.K[2][n] = k.SiKe[2][lesson].Name;
    v.K[3][n] = GeneralName(k.SiKe[3][lesson], s, style);
  }
  const TGanzhiBase& day_stem = ke.RiZhu().Gan;
  for (std::size_t t = 1; t <= 3; ++t) {
    v.C[2][t] = k.Chuan[2][t].Name;
    v.C[3][t] = GeneralName(k.Chuan[3][t], s, style);
    v.C[4][t] = k.Chuan[4][t].Name;
    v.C[5][t] = EmptyMarks(calendar::IsXunKong(ke.Xun(), k.Chuan[2][t]),
                           calendar::IsXunKong(ke.Xun(), k.Chuan[1][t]));
    v.liu_qin[t] = calendar::GetLiuQinName(day_stem, k.Chuan[2][t], true);
    v.C[6][t] = v.liu_qin[t];
  }
}

// A character that can be part of a marker. A value holding none of them cannot join the text
// around it into a marker, so replacing markers in one scan gives the same text as replacing them
// one after another.
bool IsMarkerCharacter(char c) {
  switch (c) {
    case '<':
    case '>':
    case '|':
    case 'P':
    case 'p':
    case 'K':
    case 'k':
    case 'C':
    case 'c':
      return true;
    default:
      return c >= '0' && c <= '9';
  }
}

bool SingleScanIsExact(const T6r& ke, MarkerStyle style) {
  // Only the display names come from the user; every other value is a fixed Chinese text.
  if (style != MarkerStyle::kDisplay) return true;
  for (std::size_t n = 1; n <= 12; ++n)
    for (const char c : ke.settings().JiangName[n])
      if (IsMarkerCharacter(c)) return false;
  return true;
}

char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads a decimal number written without leading zeros at text[i...]; advances i. Returns -1
// when there is none.
int ReadNumber(std::string_view text, std::size_t& i) {
  if (i >= text.size() || text[i] < '1' || text[i] > '9') return -1;
  int value = 0;
  // Two digits are enough for every row and column; a longer number names no marker.
  for (int digits = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    if (digits == 2) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The marker starting at text[i] (which is '<'): its value and its length, or nullptr.
const std::string_view* MatchMarker(std::string_view text, std::size_t i, const MarkerValues& v,
                                    std::size_t& length) {
  std::size_t j = i + 1;
  if (j >= text.size()) return nullptr;
  const char letter = UpperAscii(text[j++]);
  const int row = ReadNumber(text, j);
  if (row < 0 || j >= text.size() || text[j++] != '|') return nullptr;
  const int column = ReadNumber(text, j);
  if (column < 0 || j >= text.size() || text[j++] != '>') return nullptr;
  const std::string_view* value = v.Find(letter, row, column);
  if (value != nullptr) length = j - i;
  return value;
}

std::string FillInOneScan(std::string_view tmpl, const MarkerValues& v, bool line_breaks) {
  std::string out;
  out.reserve(tmpl.size() + tmpl.size() / 2);
  std::size_t i = 0;
  while (i < tmpl.size()) {
    const char c = tmpl[i];
    if (c == '<') {
      std::size_t length = 0;
      if (const std::string_view* value = MatchMarker(tmpl, i, v, length)) {
        out.append(*value);
        i += length;
        continue;
      }
    } else if (c == '^' && line_breaks) {
      out.append(kLineBreak);
      ++i;
      continue;
    }
    out.push_back(c);
    ++i;
  }
  return out;
}

std::string MarkerText(char letter, std::size_t row, std::size_t column) {
  std::string m = "<";
  m.push_back(letter);
  m += std::to_string(row);
  m.push_back('|');
  m += std::to_string(column);
  m.push_back('>');
  return m;
}

// Each marker replaced everywhere, one after another in the fixed order; a value may then form a
// marker with the text around it, which a later step fills in.
std::string FillInOrder(std::string_view tmpl, const MarkerValues& v, bool line_breaks) {
  std::string out = line_breaks ? calendar::ReplaceText(tmpl, "^", kLineBreak) : std::string(tmpl);
  const auto replace = [&out](char letter, std::size_t row, std::size_t column,
                              std::string_view value) {
    out = calendar::ReplaceText(out, MarkerText(letter, row, column), value);
  };
  for (std::size_t row = 2; row <= 3; ++row)
    for (std::size_t c = 1; c <= 12; ++c) replace('P', row, c, v.P[row][c]);
  for (std::size_t row = 1; row <= 3; ++row)
    for (std::size_t k = 1; k <= 4; ++k) replace('K', row, k, v.K[row][k]);
  for (std::size_t row = 2; row <= 6; ++row)
    for (std::size_t t = 1; t <= 3; ++t) replace('C', row, t, v.C[row][t]);
  return out;
}

std::string Fill(const T6r& ke, std::string_view tmpl, MarkerStyle style, bool line_breaks) {
  MarkerValues values;
  CollectValues(ke, style, values);
  return SingleScanIsExact(ke, style) ? FillInOneScan(tmpl, values, line_breaks)
                                      : FillInOrder(tmpl, values, line_breaks);
}

void AppendLine(std::string& out, std::string_view line) {
  out.append(line);
  out.append(kLineBreak);
}

std::string DateText(std::string_view separator, const calendar::CivilDateTime& d) {
  std::string s = "公历";
  s.append(separator);
  s +=
      std::to_string(d.year) + "年" + std::to_string(d.month) + "月" + std::to_string(d.day) + "日";
  return s;
}

std::string YueJiangText(std::string_view general, const calendar::TJiazi& xun) {
  std::string s(general);
  s.append(kJiang);
  s += calendar::JiaziText(xun);
  s.append(kXun);
  s += calendar::GetXunKong(xun);
  s.append(kKong);
  return s;
}

}  // namespace

std::string FillChartTemplate(const T6r& ke, std::string_view Template, MarkerStyle style) {
  return Fill(ke, Template, style, false);
}

std::string T6r::OutputKeText(std::string_view Template, std::string_view SNianMing,
                              std::string_view SMode, bool HDateTime, bool HCnDate, bool HSiZhu,
                              bool HYueJiang, bool HJianJie, bool HMode) const {
  const std::string body = Fill(*this, Template, MarkerStyle::kDisplay, true);

  // A chart cast at 23:xx already has the next day's day pillar, so it is dated that day too.
  constexpr std::int64_t kHourMs = 3'600'000;
  const calendar::CivilDateTime dated = calendar::DecodeDateTime(
      calendar::FromMilliseconds(calendar::ToMilliseconds(FDateTime) + kHourMs));

  std::string out;
  out.reserve(body.size() + 256);
  if (!HJianJie) {
    if (HDateTime) AppendLine(out, DateText("：", dated));
    if (HCnDate) AppendLine(out, "阴历：" + CnDate());
    if (HSiZhu) AppendLine(out, "四柱：" + SizhuString());
    if (HYueJiang) AppendLine(out, "月将：" + YueJiangText(FYueJiang.Name, FXun));
    if (!SNianMing.empty()) AppendLine(out, "年命：" + std::string(SNianMing));
    if (HMode && !SMode.empty()) AppendLine(out, SMode);
  } else {
    if (!SNianMing.empty()) AppendLine(out, "占人" + std::string(SNianMing));
    AppendLine(out, DateText(" ", dated));
    AppendLine(out, SizhuString());
    // The lunar month of the moment itself, unlike the date line.
    AppendLine(out, YueJiangText(calendar::GetLunarMonthText(FDateTime) + FYueJiang.Name, FXun));
  }
  out.append(kLineBreak);
  out += body;
  return out;
}

std::string T6r::OutputKeText1(std::string_view Template) const {
  return Fill(*this, Template, MarkerStyle::kStock, false);
}

std::string T6r::Test() const {
  return FKe.Chuan[2][1].Name + FKe.Chuan[2][2].Name + FKe.Chuan[2][3].Name;
}

}  // namespace dlr::engine
