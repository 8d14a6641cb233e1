// The shared vocabulary of the whole program: the ten heavenly stems, the twelve earthly
// branches, the twelve heavenly generals of Da Liu Ren and the sixty-pair cycle, with the
// modular arithmetic on their numbers and the fixed relations between them.
//
// Numbers are 1-based everywhere (甲 = 1, 子 = 1, 贵 = 1, 甲子 = 1); position 0 means the last
// entry. Records are small values copied out of the constant tables. Everything is a pure
// function over constant data and safe from any thread. The only error is GanzhiError, raised by
// MakeJiazi for a stem and branch that form no pair.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dlr::calendar {

// One stem, branch or general. Wuxing: 1 wood, 2 fire, 3 earth, 4 metal, 5 water; phase p
// generates p + 1 and controls p + 2 (modulo 5).
struct TGanzhiBase {
  std::string Name;
  int Number = 0;
  bool Yinyang = false;  // true = yang
  int Wuxing = 0;
  friend bool operator==(const TGanzhiBase&, const TGanzhiBase&) = default;
};

// One sexagenary pair. Its cycle position is not stored; JiaziNumber computes it.
struct TJiazi {
  TGanzhiBase Gan;
  TGanzhiBase Zhi;
  friend bool operator==(const TJiazi&, const TJiazi&) = default;
};

// Raised for a stem/branch pair outside the cycle; the message is the program's own text.
class GanzhiError : public std::invalid_argument {
 public:
  GanzhiError() : std::invalid_argument(kMessage) {}
  static constexpr const char* kMessage = "干支数输入错误！";
};

// The constant tables, indexed 1..n (index 0 is an empty record).
extern const std::array<TGanzhiBase, 11> TianGan;
extern const std::array<TGanzhiBase, 13> DiZhi;
extern const std::array<TGanzhiBase, 13> TianJiang;

// Lookups with wrapping: any integer selects an entry (0 the last).
TGanzhiBase GetGan(int n);
TGanzhiBase GetZhi(int n);
TJiazi GetJiazi(int n);
// The pair of stem gan_num and branch zhi_num; throws GanzhiError unless both are in range and
// have the same parity.
TJiazi MakeJiazi(int gan_num, int zhi_num);
// Cycle position 1..60, or 61 for a pair of mismatched parity.
int JiaziNumber(const TJiazi& j);
std::string JiaziText(const TJiazi& j);

// The pair whose text is "甲子" etc.; throws GanzhiError for an unknown or mismatched text.
TJiazi JiaziFromText(std::string_view text);
// The stem, branch or general named by one character; Number 0 when the name is unknown.
TGanzhiBase GanFromName(std::string_view name);
TGanzhiBase ZhiFromName(std::string_view name);

// In-place number stepping into 1..10, 1..12, 1..60.
void StepGan(int& n, int k);
void StepZhi(int& n, int k);
void StepJiazi(int& n, int k);

TGanzhiBase ShiftGan(const TGanzhiBase& g, int k);
TGanzhiBase ShiftZhi(const TGanzhiBase& z, int k);
TGanzhiBase ShiftZhiBack(const TGanzhiBase& z, int k);
TJiazi ShiftJiazi(const TJiazi& j, int k);
TJiazi ShiftJiaziBack(const TJiazi& j, int k);

// Fixed relations.
TGanzhiBase GetJiGong(const TGanzhiBase& gan);  // the lodging branch; an empty record otherwise
TGanzhiBase GetChong(const TGanzhiBase& zhi);
TGanzhiBase GetXing(const TGanzhiBase& zhi);
std::uint8_t GetXingKind(const TGanzhiBase& zhi, std::uint8_t default_kind);
TGanzhiBase GetYiMa(const TGanzhiBase& zhi);
TGanzhiBase GetGanHe(const TGanzhiBase& gan);
TGanzhiBase GetZhiHe(const TGanzhiBase& zhi);
int GetWuxingRelation(const TGanzhiBase& a, const TGanzhiBase& b);
std::string GetLiuQinName(const TGanzhiBase& me, const TGanzhiBase& other, bool short_form);
// 0 stem, 1 branch, 2 general, 3 none, by the name alone.
std::uint8_t GetGanzhiKind(const TGanzhiBase& r);
std::string GetXunKong(const TJiazi& xun);
bool IsXunKong(const TJiazi& xun, const TGanzhiBase& zhi);

// Every occurrence of old_text in s replaced by new_text, comparing without regard to letter
// case (ASCII letters; other characters compare exactly).
std::string ReplaceText(std::string_view s, std::string_view old_text, std::string_view new_text);

}  // namespace dlr::calendar
