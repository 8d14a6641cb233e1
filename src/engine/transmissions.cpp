#include "engine/transmissions.h"

namespace dlr::engine {
namespace {

using calendar::DiZhi;
using calendar::GetWuxingRelation;
using calendar::TianGan;

const TGanzhiBase kNone{};

bool IsBranchNumber(int n) {
  return n >= 1 && n <= 12;
}

// Lodging branch number of each stem, index 1..10, taken once from the calendar's relation.
const std::array<int, 11>& LodgingNumbers() {
  static const std::array<int, 11> numbers = [] {
    std::array<int, 11> a{};
    for (std::size_t s = 1; s < TianGan.size(); ++s) a[s] = calendar::GetJiGong(TianGan[s]).Number;
    return a;
  }();
  return numbers;
}

const TGanzhiBase& Upper(const TKeBase& ke, int k) {
  return ke.SiKe[2][static_cast<std::size_t>(k)];
}
const TGanzhiBase& Lower(const TKeBase& ke, int k) {
  return ke.SiKe[1][static_cast<std::size_t>(k)];
}
bool DayIsYang(const TKeBase& ke) {
  return ke.SiKe[1][1].Yinyang;
}

int CountWhere(const LessonTable& table, int key) {
  int n = 0;
  for (int k = 1; k <= 4; ++k) n += table[static_cast<std::size_t>(k)] == key ? 1 : 0;
  return n;
}

// Lessons with table value `key` whose upper element has the day stem's yin/yang (比).
int CountBi(const TKeBase& ke, const LessonTable& table, int key) {
  int n = 0;
  for (int k = 1; k <= 4; ++k)
    if (table[static_cast<std::size_t>(k)] == key && Upper(ke, k).Yinyang == DayIsYang(ke)) ++n;
  return n;
}

struct Transmissions {
  TGanzhiBase chu;
  TGanzhiBase zhong;
  TGanzhiBase mo;
};

void Write(TKeBase& ke, const Transmissions& t) {
  ke.Chuan[2][1] = t.chu;
  ke.Chuan[2][2] = t.zhong;
  ke.Chuan[2][3] = t.mo;
}

// A 伏吟 chart's middle and last transmission from its first: the punished branch, except where
// the branch punishes itself.
void FuYinRest(const TKeBase& ke, Transmissions& t, int self_punished_next,
               std::uint8_t clash_kind) {
  t.zhong = calendar::GetXingKind(t.chu, 0) == 2 ? Upper(ke, self_punished_next)
                                                 : calendar::GetXing(t.chu);
  t.mo = calendar::GetXingKind(t.zhong, 0) == clash_kind ? calendar::GetChong(t.zhong)
                                                         : calendar::GetXing(t.zhong);
}

// Day pillar and the branch over the day stem whose course code the tradition fixes by hand.
struct CodeOverride {
  int gan;
  int zhi;
  int upper;
  std::uint16_t code;
};
constexpr CodeOverride kCodeOverrides[] = {
    {1, 3, 2, 30},   // 甲寅, 丑
    {1, 3, 8, 30},   // 甲寅, 未
    {6, 8, 12, 20},  // 己未, 亥
    {7, 9, 5, 20},   // 庚申, 辰
    {7, 9, 11, 20},  // 庚申, 戌
    {1, 7, 5, 43},   // 甲午, 辰
};

}  // namespace

const TGanzhiBase& ShangShen(const TKeBase& ke, const TGanzhiBase& value) {
  if (!IsBranchNumber(value.Number)) return kNone;
  return ke.Pan[2][static_cast<std::size_t>(value.Number)];
}

int XiaShenColumn(const TKeBase& ke, const TGanzhiBase& x) {
  if (!IsBranchNumber(x.Number)) return 0;
  for (std::size_t c = 1; c <= 12; ++c)
    if (ke.Pan[2][c].Number == x.Number) return static_cast<int>(c);
  return 0;
}

const TGanzhiBase& XiaShen(const TKeBase& ke, const TGanzhiBase& x) {
  const int c = XiaShenColumn(ke, x);
  return c == 0 ? kNone : DiZhi[static_cast<std::size_t>(c)];
}

const TGanzhiBase& JiangOn(const TKeBase& ke, const TGanzhiBase& x) {
  const int c = XiaShenColumn(ke, x);
  return c == 0 ? kNone : ke.Pan[3][static_cast<std::size_t>(c)];
}

LessonRelations GetLessonRelations(const TKeBase& ke) {
  LessonRelations rel;
  const TGanzhiBase& day = ke.SiKe[1][1];
  for (int k = 1; k <= 4; ++k) {
    const auto i = static_cast<std::size_t>(k);
    rel.R[i] = GetWuxingRelation(Upper(ke, k), Lower(ke, k));
    rel.Y[i] = GetWuxingRelation(Upper(ke, k), day);
  }
  return rel;
}

int GetMengZhongJi(const TGanzhiBase& x) {
  int n = x.Number;
  if (calendar::GetGanzhiKind(x) == 0) n = calendar::GetJiGong(x).Number;
  return n % 3;
}

int CountZhiKinds(const TKeBase& ke) {
  int kinds = 0;
  for (int k = 1; k <= 4; ++k) {
    bool seen = false;
    for (int j = 1; j < k; ++j) seen = seen || Upper(ke, j).Number == Upper(ke, k).Number;
    if (!seen) ++kinds;
  }
  return kinds;
}

int Same(const TKeBase& ke, const LessonTable& table, int key) {
  int best = 0;
  for (int i = 1; i <= 4; ++i) {
    if (table[static_cast<std::size_t>(i)] != key) continue;
    int n = 0;
    for (int j = 1; j <= 4; ++j)
      if (table[static_cast<std::size_t>(j)] == key && Upper(ke, j).Number == Upper(ke, i).Number)
        ++n;
    if (n > best) best = n;
  }
  return best;
}

PickResult Pick(const TKeBase& ke, const LessonTable& table, int key) {
  PickResult res;
  int& c = res.lesson;
  for (int k = 1; k <= 4; ++k) {
    if (table[static_cast<std::size_t>(k)] != key) continue;
    if (c == 0) {
      c = k;
    } else if (Upper(ke, k).Yinyang == Upper(ke, c).Yinyang) {
      const int a = GetMengZhongJi(Lower(ke, k));
      const int b = GetMengZhongJi(Lower(ke, c));
      if (a == b) res.code = 43;
      if (a < b) c = k;
      // A tie on a 孟 or 仲 lower element is still named after that class.
      const int chosen = GetMengZhongJi(Lower(ke, c));
      if (chosen == 0) res.code = 41;
      if (chosen == 1) res.code = 42;
    } else if (Upper(ke, k).Yinyang == DayIsYang(ke)) {
      c = k;
    }
  }
  return res;
}

LessonTable ShehaiDepths(const TKeBase& ke, const LessonTable& r, int key) {
  const auto& lodging = LodgingNumbers();
  LessonTable depth{};
  for (int i = 1; i <= 4; ++i) {
    if (r[static_cast<std::size_t>(i)] != key) continue;
    const TGanzhiBase& u = Upper(ke, i);
    int p = XiaShenColumn(ke, u);
    if (p == 0) continue;
    int d = 0;
    // Both the starting place and the home place count.
    for (int step = 0; step < 12; ++step) {
      if (GetWuxingRelation(u, DiZhi[static_cast<std::size_t>(p)]) == key) ++d;
      for (std::size_t s = 1; s < TianGan.size(); ++s)
        if (lodging[s] == p && GetWuxingRelation(u, TianGan[s]) == key) ++d;
      if (u.Number == p) break;
      p = p % 12 + 1;
    }
    depth[static_cast<std::size_t>(i)] = d;
  }
  return depth;
}

PickResult PickDeep(const TKeBase& ke, const LessonTable& r, int key) {
  const LessonTable depth = ShehaiDepths(ke, r, key);
  const auto depth_of = [&depth](int k) { return depth[static_cast<std::size_t>(k)]; };
  PickResult res;
  int& c = res.lesson;
  for (int k = 1; k <= 4; ++k) {
    if (r[static_cast<std::size_t>(k)] != key) continue;
    if (c == 0) {
      c = k;
    } else if (Upper(ke, k).Yinyang == Upper(ke, c).Yinyang) {
      if (depth_of(k) == depth_of(c)) {
        if (GetMengZhongJi(Lower(ke, k)) == GetMengZhongJi(Lower(ke, c))) {
          // 复等: equal depth and class; the day's own side decides.
          res.code = 43;
          c = DayIsYang(ke) ? 1 : 3;
        }
        if (GetMengZhongJi(Lower(ke, k)) < GetMengZhongJi(Lower(ke, c))) {
          c = k;
          const int chosen = GetMengZhongJi(Lower(ke, c));
          if (chosen == 0) res.code = 41;
          if (chosen == 1) res.code = 42;
        }
      }
      if (depth_of(k) > depth_of(c)) c = k;
    } else if (Upper(ke, k).Yinyang == DayIsYang(ke)) {
      c = k;
    }
  }
  return res;
}

std::uint16_t SelectTransmissions(TKeBase& ke, std::uint8_t shType) {
  const LessonRelations rel = GetLessonRelations(ke);
  const LessonTable& R = rel.R;
  const LessonTable& Y = rel.Y;
  const int nZei = CountWhere(R, 2);
  const int nZeiBi = CountBi(ke, R, 2);
  const int nKe = CountWhere(R, -2);
  const int nKeBi = CountBi(ke, R, -2);
  const int nRiKe = CountWhere(Y, 2);
  const int nShenKe = CountWhere(Y, -2);
  const int kinds = CountZhiKinds(ke);
  const bool yang = DayIsYang(ke);
  // Only 1 selects the depth rule; any other stored value falls back to the default rule, so a
  // damaged setting can never leave 涉害 without a choice.
  const bool by_depth = shType == 1;
  const auto shehai = [&](int key) { return by_depth ? PickDeep(ke, R, key) : Pick(ke, R, key); };

  // Nothing of the previous chart may survive a chart that no rule would cover.
  ke.Chuan[2][1] = ke.Chuan[2][2] = ke.Chuan[2][3] = kNone;

  int chosen = 0;
  std::uint16_t code = 0;
  const auto take = [&](const PickResult& p, int fixed_code) {
    chosen = p.lesson;
    code = fixed_code < 0 ? p.code : static_cast<std::uint16_t>(fixed_code);
  };

  if (nZei == 1) take(Pick(ke, R, 2), 20);
  if (nZei == 0 && nKe == 1) take(Pick(ke, R, -2), 10);
  if (nZei > 1 && nZeiBi == 1) take(Pick(ke, R, 2), 30);
  if (nZei == 0 && nKe > 1 && nKeBi == 1) take(Pick(ke, R, -2), 30);
  if (nZei > 1 && nZeiBi != 1) take(shehai(2), -1);
  if (nZei == 0 && nKe > 1 && nKeBi != 1) take(shehai(-2), -1);
  // Two 贼 (or two 克) under one upper branch count as a single one.
  if (nZei == 2 && Same(ke, R, 2) == 2) take(Pick(ke, R, 2), 20);
  if (nZei == 0 && nKe == 2 && Same(ke, R, -2) == 2) take(Pick(ke, R, -2), 10);
  if (kinds >= 3 && nZei == 0 && nKe == 0 && nShenKe > 0) take(Pick(ke, Y, -2), 51);
  if (kinds >= 3 && nZei == 0 && nKe == 0 && nShenKe == 0 && nRiKe > 0) take(Pick(ke, Y, 2), 52);
  if (kinds == 2 && nZei > 0 && Same(ke, R, 2) == 2) take(Pick(ke, R, 2), -1);

  if (chosen != 0) {
    const TGanzhiBase& chu = Upper(ke, chosen);
    const TGanzhiBase& zhong = ShangShen(ke, chu);
    Write(ke, {chu, zhong, ShangShen(ke, zhong)});
  }

  const bool no_relation = nZei + nKe + nRiKe + nShenKe == 0;
  const TGanzhiBase& day_branch = Lower(ke, 3);
  const TGanzhiBase& you = DiZhi[10];

  // 昴星
  if (kinds == 4 && no_relation) {
    if (yang) {
      code = 61;
      Write(ke, {ShangShen(ke, you), Upper(ke, 3), Upper(ke, 1)});
    } else {
      code = 62;
      Write(ke, {XiaShen(ke, you), Upper(ke, 1), Upper(ke, 3)});
    }
  }
  // 别责
  if (kinds == 3 && no_relation) {
    code = 70;
    const TGanzhiBase chu =
        yang ? ShangShen(ke, calendar::GetJiGong(calendar::GetGanHe(ke.SiKe[1][1])))
             : calendar::ShiftZhi(day_branch, 4);
    Write(ke, {chu, Upper(ke, 1), Upper(ke, 1)});
  }
  // 八专: the remote relations are not consulted.
  if (kinds == 2 && nZei == 0 && nKe == 0) {
    code = 80;
    const TGanzhiBase chu =
        yang ? calendar::ShiftZhi(Upper(ke, 1), 2) : calendar::ShiftZhiBack(Upper(ke, 4), 2);
    Write(ke, {chu, Upper(ke, 1), Upper(ke, 1)});
  }
  // 伏吟
  if (ke.Pan[2][1].Number == 1) {
    code = 90;
    Transmissions t;
    if (R[1] == 2 || R[1] == -2) {
      t.chu = Upper(ke, 1);
      FuYinRest(ke, t, 3, 2);
    } else if (yang) {
      code = 91;
      t.chu = Upper(ke, 1);
      if (calendar::GetXingKind(t.chu, 0) == 2) code = 93;
      FuYinRest(ke, t, 3, 2);
    } else {
      code = 92;
      t.chu = Upper(ke, 3);
      if (calendar::GetXingKind(t.chu, 0) == 2) code = 93;
      // On the yin path the clash is taken for 子 and 卯 rather than for the self-punishing.
      FuYinRest(ke, t, 1, 1);
    }
    Write(ke, t);
  }
  // 反吟
  if (ke.Pan[2][7].Number == 1) {
    code = 100;
    Transmissions t;
    if (nZei > 0 || nKe > 0) {
      const PickResult p = nZei > 0 ? Pick(ke, R, 2) : Pick(ke, R, -2);
      const bool wu_chen_or_wu_xu =
          ke.SiKe[1][1].Number == 5 && (day_branch.Number == 5 || day_branch.Number == 11);
      t.chu = wu_chen_or_wu_xu ? DiZhi[6] : Upper(ke, p.lesson);
      t.zhong = calendar::GetChong(t.chu);
      t.mo = t.chu;
      code = 102;
    } else {
      t.chu = calendar::GetYiMa(day_branch);
      t.zhong = Upper(ke, 3);
      t.mo = Upper(ke, 1);
      code = 101;
    }
    Write(ke, t);
  }

  for (const CodeOverride& o : kCodeOverrides)
    if (ke.SiKe[1][1].Number == o.gan && day_branch.Number == o.zhi &&
        Upper(ke, 1).Number == o.upper)
      code = o.code;
  return code;
}

int CourseNumber(const TKeBase& ke) {
  int j = calendar::GetJiGong(ke.SiKe[1][1]).Number;
  const int u = ke.SiKe[2][1].Number;
  int i = 1;
  while (u != j && i <= 12) {
    j = j == 1 ? 12 : j - 1;
    ++i;
  }
  return i;
}

std::string_view KegeNameZhu(std::uint16_t code) {
  switch (code / 10) {
    case 1:
    case 2:
      return "贼克";
    case 3:
      return "知一";
    case 4:
      return "涉害";
    case 5:
      return "遥克";
    case 6:
      return "昴星";
    case 7:
      return "别责";
    case 8:
      return "八专";
    case 9:
      return "伏吟";
    case 10:
      return "反吟";
    default:
      return "";
  }
}

std::string_view KegeNameCong(std::uint16_t code) {
  switch (code) {
    case 10:
      return "元首";
    case 20:
      return "重审";
    case 30:
      return "知一";
    case 40:
      return "涉害";
    case 41:
      return "见机";
    case 42:
      return "察微";
    case 43:
      return "复等";
    case 50:
      return "遥克";
    case 51:
      return "蒿矢";
    case 52:
      return "弹射";
    case 53:
      return "error";
    case 60:
      return "昴星";
    case 61:
      return "虎视转蓬";
    case 62:
      return "冬蛇掩目";
    case 70:
      return "别责";
    case 80:
      return "八专";
    case 90:
      return "伏吟";
    case 91:
      return "自任格";
    case 92:
      return "自信格";
    case 93:
      return "杜传格";
    case 100:
      return "反吟";
    case 101:
      return "无亲格";
    case 102:
      return "无依格";
    default:
      return "";
  }
}

}  // namespace dlr::engine
