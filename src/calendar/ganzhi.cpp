/*
 * Holds tables of the ten stems, twelve branches and twelve generals; each entry has a name, its
 * number, a flag and a Wuxing group. An empty entry at index 0 is what lookups return for anything
 * out of range. Every number is reduced with Wrap, so stepping forward or back by any distance
 * stays in range. The sixty-pair cycle is handled through numbers, so shifts pass through
 * JiaziNumber, StepJiazi and GetJiazi. Lookups by name compare the exact UTF-8 text.
 */
#include "calendar/ganzhi.h"

#include "base/ascii.h"

namespace dlr::calendar {

const std::array<TGanzhiBase, 11> TianGan = {{
    {},
    {"甲", 1, true, 1},
    {"乙", 2, false, 1},
    {"丙", 3, true, 2},
    {"丁", 4, false, 2},
    {"戊", 5, true, 3},
    {"己", 6, false, 3},
    {"庚", 7, true, 4},
    {"辛", 8, false, 4},
    {"壬", 9, true, 5},
    {"癸", 10, false, 5},
}};

const std::array<TGanzhiBase, 13> DiZhi = {{
    {},
    {"子", 1, true, 5},
    {"丑", 2, false, 3},
    {"寅", 3, true, 1},
    {"卯", 4, false, 1},
    {"辰", 5, true, 3},
    {"巳", 6, false, 2},
    {"午", 7, true, 2},
    {"未", 8, false, 3},
    {"申", 9, true, 4},
    {"酉", 10, false, 4},
    {"戌", 11, true, 3},
    {"亥", 12, false, 5},
}};

const std::array<TGanzhiBase, 13> TianJiang = {{
    {},
    {"贵", 1, true, 3},
    {"蛇", 2, false, 2},
    {"朱", 3, true, 2},
    {"合", 4, false, 1},
    {"勾", 5, true, 3},
    {"青", 6, false, 1},
    {"空", 7, true, 3},
    {"虎", 8, false, 4},
    {"常", 9, true, 3},
    {"玄", 10, false, 5},
    {"阴", 11, true, 4},
    {"后", 12, false, 5},
}};

namespace {

// n reduced into 1..len, 0 read as len; any integer is accepted.
int Wrap(int n, int len) {
  // C++ % keeps the sign of n, so a remainder of 0 or below is lifted by len: Wrap(0, 12) = 12 and
  // Wrap(-13, 12) = 11.
  int r = n % len;
  if (r <= 0) r += len;
  return r;
}

}  // namespace

TGanzhiBase GetGan(int n) {
  return TianGan[static_cast<std::size_t>(Wrap(n, 10))];
}
TGanzhiBase GetZhi(int n) {
  return DiZhi[static_cast<std::size_t>(Wrap(n, 12))];
}

TJiazi GetJiazi(int n) {
  // Both n % 10 and n % 12 may be 0 or negative; GetGan and GetZhi wrap them, so n = 60 gives stem
  // 10 and branch 12.
  return TJiazi{GetGan(n % 10), GetZhi(n % 12)};
}

TJiazi MakeJiazi(int gan_num, int zhi_num) {
  // The stem and branch must share parity, since only those 60 of the 120 pairs have a place in
  // the cycle.
  if (gan_num < 1 || gan_num > 10 || zhi_num < 1 || zhi_num > 12 || (gan_num - zhi_num) % 2 != 0)
    throw GanzhiError();
  return TJiazi{GetGan(gan_num), GetZhi(zhi_num)};
}

// Example: g = 1 and z = 11 give Wrap(-49, 60) = 11, and 11 is 1 mod 10 and 11 mod 12.
int JiaziNumber(const TJiazi& j) {
  const int g = j.Gan.Number;
  const int z = j.Zhi.Number;
  // 61 lies outside 1 ... 60 and marks an impossible pair.
  if (g < 1 || g > 10 || z < 1 || z > 12 || (g - z) % 2 != 0) return 61;
  // The n with n = g (mod 10) and n = z (mod 12).
  return Wrap(6 * g - 5 * z, 60);
}

std::string JiaziText(const TJiazi& j) {
  return j.Gan.Name + j.Zhi.Name;
}

TGanzhiBase GanFromName(std::string_view name) {
  for (std::size_t i = 1; i < TianGan.size(); ++i)
    if (TianGan[i].Name == name) return TianGan[i];
  return {};
}

TGanzhiBase ZhiFromName(std::string_view name) {
  for (std::size_t i = 1; i < DiZhi.size(); ++i)
    if (DiZhi[i].Name == name) return DiZhi[i];
  return {};
}

TJiazi JiaziFromText(std::string_view text) {
  // Both names are three-byte UTF-8 characters.
  if (text.size() != 6) throw GanzhiError();
  const TGanzhiBase gan = GanFromName(text.substr(0, 3));
  const TGanzhiBase zhi = ZhiFromName(text.substr(3, 3));
  return MakeJiazi(gan.Number, zhi.Number);
}

void StepGan(int& n, int k) {
  n = Wrap(n + k, 10);
}
void StepZhi(int& n, int k) {
  n = Wrap(n + k, 12);
}
void StepJiazi(int& n, int k) {
  n = Wrap(n + k, 60);
}

TGanzhiBase ShiftGan(const TGanzhiBase& g, int k) {
  int n = g.Number;
  StepGan(n, k);
  return GetGan(n);
}

TGanzhiBase ShiftZhi(const TGanzhiBase& z, int k) {
  int n = z.Number;
  StepZhi(n, k);
  return GetZhi(n);
}

TGanzhiBase ShiftZhiBack(const TGanzhiBase& z, int k) {
  // Stepping 12 - k forward equals stepping k back; a k above 12 still works, because StepZhi
  // wraps.
  return ShiftZhi(z, 12 - k);
}

TJiazi ShiftJiazi(const TJiazi& j, int k) {
  // An impossible pair gives 61, which StepJiazi wraps like any other number, so the result is
  // always a valid pair.
  int n = JiaziNumber(j);
  StepJiazi(n, k);
  return GetJiazi(n);
}

TJiazi ShiftJiaziBack(const TJiazi& j, int k) {
  return ShiftJiazi(j, 60 - k);
}

TGanzhiBase GetJiGong(const TGanzhiBase& gan) {
  // Indexed by stem number; entry 0 is never read because of the range check.
  static constexpr int kLodging[11] = {0, 3, 5, 6, 8, 6, 8, 9, 11, 12, 2};
  if (gan.Number < 1 || gan.Number > 10) return {};
  return GetZhi(kLodging[gan.Number]);
}

TGanzhiBase GetChong(const TGanzhiBase& zhi) {
  return ShiftZhi(zhi, 6);
}

TGanzhiBase GetXing(const TGanzhiBase& zhi) {
  static constexpr int kPunished[13] = {0, 4, 11, 6, 1, 5, 9, 7, 2, 3, 10, 8, 12};
  if (zhi.Number < 1 || zhi.Number > 12) return {};
  return GetZhi(kPunished[zhi.Number]);
}

std::uint8_t GetXingKind(const TGanzhiBase& zhi, std::uint8_t default_kind) {
  static constexpr std::uint8_t kKind[13] = {0, 1, 0, 0, 1, 2, 0, 2, 0, 0, 2, 0, 2};
  if (zhi.Number < 1 || zhi.Number > 12) return default_kind;
  return kKind[zhi.Number];
}

TGanzhiBase GetYiMa(const TGanzhiBase& zhi) {
  if (zhi.Number < 1 || zhi.Number > 12) return {};
  // The trines 申子辰, 巳酉丑, 寅午戌 and 亥卯未 share their number modulo 4.
  static constexpr int kHorse[4] = {6, 3, 12,
                                    9};  // 亥卯未 → 巳, 申子辰 → 寅, 巳酉丑 → 亥, 寅午戌 → 申
  // Example: 子 is 1, and 1 % 4 = 1 selects 3.
  return GetZhi(kHorse[zhi.Number % 4]);
}

TGanzhiBase GetGanHe(const TGanzhiBase& gan) {
  // Five steps on: 甲 (1) gives 己 (6), and 己 gives 甲 because 11 wraps to 1.
  return ShiftGan(gan, 5);
}

TGanzhiBase GetZhiHe(const TGanzhiBase& zhi) {
  // The numbers of a pair sum to 3 modulo 12: 子 (1) gives 丑 (2), and 寅 (3) gives 0, which is read
  // as 亥 (12).
  return GetZhi(3 - zhi.Number);
}

int GetWuxingRelation(const TGanzhiBase& a, const TGanzhiBase& b) {
  static constexpr int kMap[5] = {0, 1, 2, -2, -1};
  // The difference of the Wuxing values is reduced to 0 ... 4. The map negates under a swap, so
  // swapping a and b negates every nonzero result: 1 and 4 give 1 and -1, and 2 and 3 give 2 and
  // -2.
  int d = (a.Wuxing - b.Wuxing) % 5;
  if (d < 0) d += 5;
  return kMap[d];
}

std::string GetLiuQinName(const TGanzhiBase& me, const TGanzhiBase& other, bool short_form) {
  switch (GetWuxingRelation(me, other)) {
    case 0:
      return short_form ? "兄" : "兄弟";
    case 1:
      return short_form ? "父" : "父母";
    case 2:
      return short_form ? "官" : "官鬼";
    case -2:
      return short_form ? "财" : "妻财";
    case -1:
      return short_form ? "子" : "子孙";
    default:
      return {};
  }
}

// Matched by name rather than number, because the three tables reuse the same numbers; a name
// found in none of them, the empty entry included, gives 3.
std::uint8_t GetGanzhiKind(const TGanzhiBase& r) {
  for (std::size_t i = 1; i < TianGan.size(); ++i)
    if (TianGan[i].Name == r.Name) return 0;
  for (std::size_t i = 1; i < DiZhi.size(); ++i)
    if (DiZhi[i].Name == r.Name) return 1;
  for (std::size_t i = 1; i < TianJiang.size(); ++i)
    if (TianJiang[i].Name == r.Name) return 2;
  return 3;
}

std::string GetXunKong(const TJiazi& xun) {
  // The two branches just before the head's branch, the earlier one first: for 甲子 these are 戌 then
  // 亥.
  return ShiftZhiBack(xun.Zhi, 2).Name + ShiftZhiBack(xun.Zhi, 1).Name;
}

bool IsXunKong(const TJiazi& xun, const TGanzhiBase& zhi) {
  // Compares numbers; since both shifted branches are in 1 ... 12, a zhi numbered 0 never matches.
  return zhi.Number == ShiftZhiBack(xun.Zhi, 2).Number ||
         zhi.Number == ShiftZhiBack(xun.Zhi, 1).Number;
}

std::string ReplaceText(std::string_view s, std::string_view old_text, std::string_view new_text) {
  // An empty pattern would match at every position, so the text is returned unchanged.
  if (old_text.empty()) return std::string(s);
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    // Scans left to right and skips past each match, so matches never overlap. Bytes above 127
    // match only exactly, because AsciiLower leaves them alone.
    bool match = i + old_text.size() <= s.size();
    for (std::size_t k = 0; match && k < old_text.size(); ++k)
      match = base::AsciiLower(s[i + k]) == base::AsciiLower(old_text[k]);
    if (match) {
      out.append(new_text);
      i += old_text.size();
    } else {
      out.push_back(s[i++]);
    }
  }
  return out;
}

}  // namespace dlr::calendar
