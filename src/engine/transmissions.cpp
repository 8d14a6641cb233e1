/*
 * Chooses the three transmissions of a Da Liu Ren chart from its four lessons and heaven plate,
 * and answers the plate lookups and course-name questions the engine asks. SelectTransmissions
 * first reads each lesson's relations: R between upper and lower, Y between upper and day stem. It
 * then tests rules 1-11, each of which may replace the lesson and code an earlier one chose, and
 * chains 中 and 末 above the chosen upper. Rules 12-16 follow; each rewrites all three transmissions
 * outright, and a fixed table may then replace the code. Pick and PickDeep choose among tied
 * lessons, and their traced forms log every candidate into an optional TransmissionTrace.
 */
#include "engine/transmissions.h"

#include <vector>

namespace dlr::engine {
namespace {

using calendar::DiZhi;
using calendar::GetWuxingRelation;
using calendar::TianGan;

// Returned by reference for any lookup that finds nothing, and used to blank the transmissions; as
// a namespace-scope object the references stay valid.
const TGanzhiBase kNone{};

// Branch numbers are the valid Pan columns and DiZhi indexes; 0 and stem numbers fall outside.
bool IsBranchNumber(int n) {
  return n >= 1 && n <= 12;
}

// Lodging branch number of each stem, index 1..10, taken once from the calendar's relation.
const std::array<int, 11>& LodgingNumbers() {
  // Built on the first call only; index 0 stays zero and is never read, since the loops over stems
  // start at 1.
  static const std::array<int, 11> numbers = [] {
    std::array<int, 11> a{};
    for (std::size_t s = 1; s < TianGan.size(); ++s) a[s] = calendar::GetJiGong(TianGan[s]).Number;
    return a;
  }();
  return numbers;
}

// Row 2 of SiKe holds the upper elements and row 1 the lower ones; k must be 1..4.
const TGanzhiBase& Upper(const TKeBase& ke, int k) {
  return ke.SiKe[2][static_cast<std::size_t>(k)];
}
const TGanzhiBase& Lower(const TKeBase& ke, int k) {
  return ke.SiKe[1][static_cast<std::size_t>(k)];
}
// Lesson 1's lower element is the day stem, so its yin/yang is the day's.
bool DayIsYang(const TKeBase& ke) {
  return ke.SiKe[1][1].Yinyang;
}

// Only lessons 1..4 are counted; index 0 of the table is ignored.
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

// The three branches handed to Write, in the order 初, 中, 末.
struct Transmissions {
  TGanzhiBase chu;
  TGanzhiBase zhong;
  TGanzhiBase mo;
};

// Only row 2 of Chuan is written; the rows for the earth branch beneath, the general and the
// hidden stem are not touched here.
void Write(TKeBase& ke, const Transmissions& t) {
  ke.Chuan[2][1] = t.chu;
  ke.Chuan[2][2] = t.zhong;
  ke.Chuan[2][3] = t.mo;
}

// A 伏吟 chart's middle and last transmission from its first: the punished branch, except where
// the branch punishes itself, or, with clash_kind 1, where it is 子 or 卯.
void FuYinRest(const TKeBase& ke, std::array<TransmissionStep, 3>& t, int self_punished_next,
               std::uint8_t clash_kind) {
  // t[0] must already hold 初; the caller sets it before calling.
  const TGanzhiBase& chu = DiZhi[static_cast<std::size_t>(t[0].branch)];
  // Kind 2 is the self-punishing case: 中 is then taken from lesson self_punished_next (3 on the
  // yang and 贼克 paths, 1 on the yin path) instead of the punished branch.
  if (calendar::GetXingKind(chu, 0) == 2) {
    t[1] = {Upper(ke, self_punished_next).Number,
            Source::kLessonUpper,
            self_punished_next,
            chu.Number,
            0,
            StepNote::kSelfPunished};
  } else {
    t[1] = {calendar::GetXing(chu).Number, Source::kPunish, 0, chu.Number, 0, StepNote::kNone};
  }
  const TGanzhiBase& zhong = DiZhi[static_cast<std::size_t>(t[1].branch)];
  // With clash_kind 2 the clash replaces the punishment for a self-punishing 中; with 1 it does so
  // for the 子/卯 case, and the note records which.
  if (calendar::GetXingKind(zhong, 0) == clash_kind) {
    t[2] = {calendar::GetChong(zhong).Number,
            Source::kClash,
            0,
            zhong.Number,
            0,
            clash_kind == 2 ? StepNote::kSelfPunished : StepNote::kZiMao};
  } else {
    t[2] = {calendar::GetXing(zhong).Number, Source::kPunish, 0, zhong.Number, 0, StepNote::kNone};
  }
}

// Day pillar and the branch over the day stem whose course code the tradition fixes by hand.
struct CodeOverride {
  int gan;
  int zhi;
  int upper;
  std::uint16_t code;
};
// Checked after every rule has run, and only the code is replaced, never the transmissions; e.g. a
// 甲寅 day with 丑 over the stem reports 30 whatever rule decided. No two entries share gan, zhi and
// upper, so at most one applies.
constexpr CodeOverride kCodeOverrides[] = {
    {1, 3, 2, 30},   // 甲寅, 丑
    {1, 3, 8, 30},   // 甲寅, 未
    {6, 8, 12, 20},  // 己未, 亥
    {7, 9, 5, 20},   // 庚申, 辰
    {7, 9, 11, 20},  // 庚申, 戌
    {1, 7, 5, 43},   // 甲午, 辰
};

// How deep upper element u goes on its way home from where it stands: the controls (by `key`) of
// the earth branches passed and of the stems lodged there, both ends counted. Records each place
// that counted when `steps` is given.
int DepthHome(const TKeBase& ke, const TGanzhiBase& u, int key, std::vector<DepthStep>* steps) {
  // Starts at the earth branch beneath u and walks forward until it reaches the earth branch of
  // u's own number. For u standing over branch 3 with number 5 it visits places 3, 4 and 5. If u
  // is not on the heaven plate, the depth is 0.
  const auto& lodging = LodgingNumbers();
  int p = XiaShenColumn(ke, u);
  if (p == 0) return 0;
  int d = 0;
  // Twelve places cover the whole circle, so the walk reaches u's own place for any branch u; a u
  // standing on itself counts only that one place.
  for (int step = 0; step < 12; ++step) {
    DepthStep* here = nullptr;
    const auto count = [&](const TGanzhiBase& by) {
      ++d;
      if (steps == nullptr) return;
      // The DepthStep is created only when the first control at this place is counted, so places
      // without one leave no record.
      if (here == nullptr)
        here = &steps->emplace_back(DepthStep{DiZhi[static_cast<std::size_t>(p)], {}});
      here->by.push_back(by);
    };
    if (GetWuxingRelation(u, DiZhi[static_cast<std::size_t>(p)]) == key)
      count(DiZhi[static_cast<std::size_t>(p)]);
    for (std::size_t s = 1; s < TianGan.size(); ++s)
      if (lodging[s] == p && GetWuxingRelation(u, TianGan[s]) == key) count(TianGan[s]);
    if (u.Number == p) break;
    // Wraps from 12 back to 1.
    p = p % 12 + 1;
  }
  return d;
}

// The record of one candidate as a procedure starts to weigh it; null without a trace.
CandidateTrace* BeginCandidate(TransmissionTrace* trace, const TKeBase& ke, Rule rule, bool deep,
                               int k, int previous) {
  // The pointer into candidates is used only until EndCandidate, and no other candidate is added
  // in between, so the growth of the vector cannot invalidate it while in use.
  if (trace == nullptr) return nullptr;
  CandidateTrace& c = trace->candidates.emplace_back();
  c.rule = rule;
  c.deep = deep;
  c.lesson = k;
  c.upper = Upper(ke, k);
  c.cls = GetMengZhongJi(Lower(ke, k));
  c.previous = previous;
  return &c;
}

void EndCandidate(CandidateTrace* c, const PickResult& res) {
  if (c == nullptr) return;
  c->choice = res.lesson;
  c->code = res.code;
}

void Because(CandidateTrace* c, Reason why) {
  if (c != nullptr) c->why.push_back(why);
}

// Lessons with table value key are weighed in order 1..4, and the first is taken. A later one
// whose upper shares the current choice's yin/yang wins on a lower class number, and a tie keeps
// the earlier one with code 43. One of the other yin/yang wins only if it matches the day's.
// Example: 贼 in lessons 2 and 4 with lower classes 1 and 0 gives lesson 4 and code 41.
PickResult PickTraced(const TKeBase& ke, const LessonTable& table, int key,
                      TransmissionTrace* trace, Rule rule) {
  PickResult res;
  int& c = res.lesson;
  for (int k = 1; k <= 4; ++k) {
    if (table[static_cast<std::size_t>(k)] != key) continue;
    CandidateTrace* log = BeginCandidate(trace, ke, rule, false, k, c);
    if (c == 0) {
      c = k;
      Because(log, Reason::kFirst);
    } else if (Upper(ke, k).Yinyang == Upper(ke, c).Yinyang) {
      const int a = GetMengZhongJi(Lower(ke, k));
      const int b = GetMengZhongJi(Lower(ke, c));
      if (a == b) res.code = 43;
      if (a < b) c = k;
      Because(log, a == b ? Reason::kClassTie : a < b ? Reason::kClass : Reason::kClassLower);
      // A tie on a 孟 or 仲 lower element is still named after that class.
      const int chosen = GetMengZhongJi(Lower(ke, c));
      if (chosen == 0) res.code = 41;
      if (chosen == 1) res.code = 42;
    } else if (Upper(ke, k).Yinyang == DayIsYang(ke)) {
      c = k;
      Because(log, Reason::kBi);
    } else {
      Because(log, Reason::kNotBi);
    }
    EndCandidate(log, res);
  }
  return res;
}

// Same order and yin/yang test as PickTraced, but among same yin/yang candidates depth decides
// first; class decides only at equal depth.
PickResult PickDeepTraced(const TKeBase& ke, const LessonTable& r, int key,
                          TransmissionTrace* trace, Rule rule) {
  // Depths come only from ShehaiDepths; the traced depth below is recomputed with the same key to
  // record its places and does not steer the choice.
  const LessonTable depth = ShehaiDepths(ke, r, key);
  const auto depth_of = [&depth](int k) { return depth[static_cast<std::size_t>(k)]; };
  PickResult res;
  int& c = res.lesson;
  for (int k = 1; k <= 4; ++k) {
    if (r[static_cast<std::size_t>(k)] != key) continue;
    CandidateTrace* log = BeginCandidate(trace, ke, rule, true, k, c);
    if (log != nullptr) log->depth = DepthHome(ke, Upper(ke, k), key, &log->depth_steps);
    if (c == 0) {
      c = k;
      Because(log, Reason::kFirst);
    } else if (Upper(ke, k).Yinyang == Upper(ke, c).Yinyang) {
      // At equal depth and class the choice jumps to lesson 1 (yang day) or 3 (yin day), and the
      // class and depth comparisons that follow use that new choice.
      if (depth_of(k) == depth_of(c)) {
        if (GetMengZhongJi(Lower(ke, k)) == GetMengZhongJi(Lower(ke, c))) {
          // 复等: equal depth and class; the day's own side decides.
          res.code = 43;
          c = DayIsYang(ke) ? 1 : 3;
          Because(log, Reason::kFuDeng);
        }
        if (GetMengZhongJi(Lower(ke, k)) < GetMengZhongJi(Lower(ke, c))) {
          c = k;
          const int chosen = GetMengZhongJi(Lower(ke, c));
          if (chosen == 0) res.code = 41;
          if (chosen == 1) res.code = 42;
          Because(log, Reason::kClass);
        } else if (GetMengZhongJi(Lower(ke, k)) > GetMengZhongJi(Lower(ke, c))) {
          Because(log, Reason::kClassLower);
        }
      }
      // A deeper candidate takes over without changing the code, so the code keeps whatever class
      // comparisons set earlier.
      if (depth_of(k) > depth_of(c)) {
        c = k;
        Because(log, Reason::kDeeper);
      } else if (depth_of(k) < depth_of(c)) {
        Because(log, Reason::kShallower);
      }
    } else if (Upper(ke, k).Yinyang == DayIsYang(ke)) {
      c = k;
      Because(log, Reason::kBi);
    } else {
      Because(log, Reason::kNotBi);
    }
    EndCandidate(log, res);
  }
  return res;
}

}  // namespace

// Over earth branch n stands Pan[2][n]; a stem or kNone gives kNone.
const TGanzhiBase& ShangShen(const TKeBase& ke, const TGanzhiBase& value) {
  if (!IsBranchNumber(value.Number)) return kNone;
  return ke.Pan[2][static_cast<std::size_t>(value.Number)];
}

// Linear search of the heaven plate; the column found is the earth branch beneath x. Returns 0
// when x is not a branch or not on the plate.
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

// The general belongs to the column where x stands, not the column numbered x.
const TGanzhiBase& JiangOn(const TKeBase& ke, const TGanzhiBase& x) {
  const int c = XiaShenColumn(ke, x);
  return c == 0 ? kNone : ke.Pan[3][static_cast<std::size_t>(c)];
}

// By the trace's reading, R[k] = 2 means the lower controls the upper (贼) and -2 the reverse (克);
// Y[k] relates the upper to the day stem the same way.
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

// Stems are classed by the number of their lodging branch. Branch 3 gives 0 (孟), 1 gives 1 (仲) and
// 5 gives 2 (季); lower values rank first in the picks.
int GetMengZhongJi(const TGanzhiBase& x) {
  int n = x.Number;
  if (calendar::GetGanzhiKind(x) == 0) n = calendar::GetJiGong(x).Number;
  return n % 3;
}

// An upper is counted only at its first lesson, giving 1..4.
int CountZhiKinds(const TKeBase& ke) {
  int kinds = 0;
  for (int k = 1; k <= 4; ++k) {
    bool seen = false;
    for (int j = 1; j < k; ++j) seen = seen || Upper(ke, j).Number == Upper(ke, k).Number;
    if (!seen) ++kinds;
  }
  return kinds;
}

// Example: 贼 in lessons 1 and 3 with the same upper and none elsewhere gives 2. No lesson with key
// gives 0.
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

// Untraced; the rule argument only labels records, and none are made without a trace.
PickResult Pick(const TKeBase& ke, const LessonTable& table, int key) {
  return PickTraced(ke, table, key, nullptr, Rule::kZei);
}

// Lessons whose table value is not key keep depth 0.
LessonTable ShehaiDepths(const TKeBase& ke, const LessonTable& r, int key) {
  LessonTable depth{};
  for (int i = 1; i <= 4; ++i)
    if (r[static_cast<std::size_t>(i)] == key)
      depth[static_cast<std::size_t>(i)] = DepthHome(ke, Upper(ke, i), key, nullptr);
  return depth;
}

PickResult PickDeep(const TKeBase& ke, const LessonTable& r, int key) {
  return PickDeepTraced(ke, r, key, nullptr, Rule::kShehaiZei);
}

std::uint16_t SelectTransmissions(TKeBase& ke, std::uint8_t shType, TransmissionTrace* trace) {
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
  // Lesson 3's lower element is the day branch.
  const TGanzhiBase& day_branch = Lower(ke, 3);
  if (trace != nullptr) {
    trace->Clear();
    trace->shType = by_depth ? 1 : 0;
    trace->yang = yang;
    trace->day_stem = ke.SiKe[1][1];
    trace->day_branch = day_branch;
    for (int k = 1; k <= 4; ++k) {
      LessonTrace& l = trace->lessons[static_cast<std::size_t>(k)];
      l.lower = Lower(ke, k);
      l.upper = Upper(ke, k);
      l.stands_on = XiaShen(ke, l.upper);
      l.cls = GetMengZhongJi(l.lower);
      l.R = R[static_cast<std::size_t>(k)];
      l.Y = Y[static_cast<std::size_t>(k)];
      l.bi = l.upper.Yinyang == yang;
    }
    TraceCounts& n = trace->counts;
    n.nZei = nZei;
    n.nZeiBi = nZeiBi;
    n.nKe = nKe;
    n.nKeBi = nKeBi;
    n.nShenKe = nShenKe;
    n.nRiKe = nRiKe;
    n.CountZhiKinds = kinds;
    n.SameZei = Same(ke, R, 2);
    n.SameKe = Same(ke, R, -2);
    n.FuYinPlate = ke.Pan[2][1].Number == 1;
    n.FanYinPlate = ke.Pan[2][7].Number == 1;
  }

  // Nothing of the previous chart may survive a chart that no rule would cover.
  ke.Chuan[2][1] = ke.Chuan[2][2] = ke.Chuan[2][3] = kNone;

  // chosen stays 0 when none of rules 1-11 holds, and then no chain is written.
  int chosen = 0;
  std::uint16_t code = 0;
  // A rule whose condition held: everything recorded before it is overwritten.
  const auto applied = [&](Rule rule) -> RuleTrace* {
    if (trace == nullptr) return nullptr;
    for (RuleTrace& earlier : trace->rules) earlier.overwritten = true;
    RuleTrace& r = trace->rules.emplace_back();
    r.rule = rule;
    return &r;
  };
  // fixed_code -1 keeps the procedure's own code; e.g. rule 5 ending in a class tie reports 43.
  const auto take = [&](Rule rule, const PickResult& p, int fixed_code) {
    chosen = p.lesson;
    code = fixed_code < 0 ? p.code : static_cast<std::uint16_t>(fixed_code);
    if (RuleTrace* r = applied(rule)) {
      r->lesson = chosen;
      r->chosen = chosen == 0 ? kNone : Upper(ke, chosen);
      r->code = code;
    }
  };
  const auto pick = [&](Rule rule, const LessonTable& table, int key) {
    return PickTraced(ke, table, key, trace, rule);
  };
  const auto shehai = [&](Rule rule, int key) {
    return by_depth ? PickDeepTraced(ke, R, key, trace, rule) : pick(rule, R, key);
  };

  // Rules run in order and a later one that holds replaces the earlier one. Example: two 贼 under
  // one upper share yin/yang, so nZeiBi is 0 or 2; rule 5 fires, rule 7 then overrides with 20,
  // and rule 11 may override again when only two distinct uppers exist.
  if (nZei == 1) take(Rule::kZei, pick(Rule::kZei, R, 2), 20);
  if (nZei == 0 && nKe == 1) take(Rule::kKe, pick(Rule::kKe, R, -2), 10);
  if (nZei > 1 && nZeiBi == 1) take(Rule::kZeiBi, pick(Rule::kZeiBi, R, 2), 30);
  if (nZei == 0 && nKe > 1 && nKeBi == 1) take(Rule::kKeBi, pick(Rule::kKeBi, R, -2), 30);
  if (nZei > 1 && nZeiBi != 1) take(Rule::kShehaiZei, shehai(Rule::kShehaiZei, 2), -1);
  if (nZei == 0 && nKe > 1 && nKeBi != 1) take(Rule::kShehaiKe, shehai(Rule::kShehaiKe, -2), -1);
  // Two 贼 (or two 克) under one upper branch count as a single one.
  if (nZei == 2 && Same(ke, R, 2) == 2) take(Rule::kSameZei, pick(Rule::kSameZei, R, 2), 20);
  if (nZei == 0 && nKe == 2 && Same(ke, R, -2) == 2)
    take(Rule::kSameKe, pick(Rule::kSameKe, R, -2), 10);
  // The remote rules need no 贼 or 克 and three or more distinct uppers; an upper controlling the
  // day stem (51) excludes rule 10.
  if (kinds >= 3 && nZei == 0 && nKe == 0 && nShenKe > 0)
    take(Rule::kShenKeRi, pick(Rule::kShenKeRi, Y, -2), 51);
  if (kinds >= 3 && nZei == 0 && nKe == 0 && nShenKe == 0 && nRiKe > 0)
    take(Rule::kRiKeShen, pick(Rule::kRiKeShen, Y, 2), 52);
  if (kinds == 2 && nZei > 0 && Same(ke, R, 2) == 2)
    take(Rule::kTwoKindsZei, pick(Rule::kTwoKindsZei, R, 2), -1);

  // 中 stands over 初 and 末 over 中; a non-branch 初 yields kNone for both.
  if (chosen != 0) {
    const TGanzhiBase& chu = Upper(ke, chosen);
    const TGanzhiBase& zhong = ShangShen(ke, chu);
    const TGanzhiBase& mo = ShangShen(ke, zhong);
    Write(ke, {chu, zhong, mo});
    if (trace != nullptr) {
      trace->chained = true;
      trace->chain[0] = {chu.Number, Source::kChosenUpper, chosen, 0, 0, StepNote::kNone};
      trace->chain[1] = {zhong.Number, Source::kAbove, 0, chu.Number, 0, StepNote::kNone};
      trace->chain[2] = {mo.Number, Source::kAbove, 0, zhong.Number, 0, StepNote::kNone};
    }
  }

  const bool no_relation = nZei + nKe + nRiKe + nShenKe == 0;
  // 昴星 starts from what stands over branch 10 on a yang day, or what lies beneath it on a yin day.
  const TGanzhiBase& you = DiZhi[10];
  // Rules 12-16 write all three transmissions; the steps say how each was reached.
  const auto write = [&](Rule rule, const std::array<TransmissionStep, 3>& steps) {
    for (std::size_t t = 0; t < 3; ++t)
      ke.Chuan[2][t + 1] = DiZhi[static_cast<std::size_t>(steps[t].branch)];
    if (RuleTrace* r = applied(rule)) {
      r->chosen = ke.Chuan[2][1];
      r->code = code;
      r->writes = true;
      r->steps = steps;
      if (steps[0].source == Source::kChosenUpper) r->lesson = steps[0].lesson;
    }
  };
  const auto lesson_upper = [&](int k) {
    return TransmissionStep{Upper(ke, k).Number, Source::kLessonUpper, k, 0, 0, StepNote::kNone};
  };
  const auto step = [](const TGanzhiBase& branch, Source source, const TGanzhiBase& from) {
    return TransmissionStep{branch.Number, source, 0, from.Number, 0, StepNote::kNone};
  };

  // 昴星
  if (kinds == 4 && no_relation) {
    if (yang) {
      code = 61;
      write(Rule::kMaoXing,
            {step(ShangShen(ke, you), Source::kAbove, you), lesson_upper(3), lesson_upper(1)});
    } else {
      code = 62;
      write(Rule::kMaoXing,
            {step(XiaShen(ke, you), Source::kBelow, you), lesson_upper(1), lesson_upper(3)});
    }
  }
  // 别责
  if (kinds == 3 && no_relation) {
    // The yang path takes what stands over the lodging of the stem combining with the day stem,
    // and records that stem; the yin path steps from the day branch. 中 and 末 are both lesson 1's
    // upper.
    code = 70;
    TransmissionStep chu;
    if (yang) {
      const TGanzhiBase he = calendar::GetGanHe(ke.SiKe[1][1]);
      const TGanzhiBase lodging = calendar::GetJiGong(he);
      chu = step(ShangShen(ke, lodging), Source::kAbove, lodging);
      chu.stem = he.Number;
    } else {
      chu = step(calendar::ShiftZhi(day_branch, 4), Source::kTrineNext, day_branch);
    }
    write(Rule::kBieZe, {chu, lesson_upper(1), lesson_upper(1)});
  }
  // 八专: the remote relations are not consulted.
  if (kinds == 2 && nZei == 0 && nKe == 0) {
    // Yang days go forward from lesson 1's upper and yin days back from lesson 4's; 中 and 末 are
    // both lesson 1's upper.
    code = 80;
    const TransmissionStep chu =
        yang ? step(calendar::ShiftZhi(Upper(ke, 1), 2), Source::kForward2, Upper(ke, 1))
             : step(calendar::ShiftZhiBack(Upper(ke, 4), 2), Source::kBack2, Upper(ke, 4));
    write(Rule::kBaZhuan, {chu, lesson_upper(1), lesson_upper(1)});
  }
  // 伏吟
  if (ke.Pan[2][1].Number == 1) {
    // Code 90 when lesson 1 holds 贼 or 克, and otherwise 91 (yang) or 92 (yin). Either becomes 93
    // when 初 punishes itself; a yang day starts from lesson 1 and a yin day from lesson 3.
    code = 90;
    std::array<TransmissionStep, 3> t;
    if (R[1] == 2 || R[1] == -2) {
      t[0] = lesson_upper(1);
      FuYinRest(ke, t, 3, 2);
    } else if (yang) {
      code = 91;
      t[0] = lesson_upper(1);
      if (calendar::GetXingKind(DiZhi[static_cast<std::size_t>(t[0].branch)], 0) == 2) code = 93;
      FuYinRest(ke, t, 3, 2);
    } else {
      code = 92;
      t[0] = lesson_upper(3);
      if (calendar::GetXingKind(DiZhi[static_cast<std::size_t>(t[0].branch)], 0) == 2) code = 93;
      // On the yin path the clash is taken for 子 and 卯 rather than for the self-punishing.
      FuYinRest(ke, t, 1, 1);
    }
    write(Rule::kFuYin, t);
  }
  // 反吟
  if (ke.Pan[2][7].Number == 1) {
    // The code 100 set here is always replaced: 102 when 贼 or 克 exist, otherwise 101.
    code = 100;
    std::array<TransmissionStep, 3> t;
    if (nZei > 0 || nKe > 0) {
      // 贼 are preferred over 克, and the pick's own code is discarded; at least one lesson
      // qualifies, so p.lesson is nonzero.
      const PickResult p = nZei > 0 ? pick(Rule::kFanYin, R, 2) : pick(Rule::kFanYin, R, -2);
      const bool wu_chen_or_wu_xu =
          ke.SiKe[1][1].Number == 5 && (day_branch.Number == 5 || day_branch.Number == 11);
      t[0] = wu_chen_or_wu_xu ? step(DiZhi[6], Source::kFixed, kNone)
                              : step(Upper(ke, p.lesson), Source::kChosenUpper, kNone);
      t[0].lesson = wu_chen_or_wu_xu ? 0 : p.lesson;
      const TGanzhiBase& chu = DiZhi[static_cast<std::size_t>(t[0].branch)];
      t[1] = step(calendar::GetChong(chu), Source::kClash, chu);
      t[2] = step(chu, Source::kRepeat, chu);
      code = 102;
    } else {
      // Without 贼 or 克, the post horse of the day branch starts, followed by the uppers of lessons
      // 3 and 1.
      t[0] = step(calendar::GetYiMa(day_branch), Source::kPostHorse, day_branch);
      t[1] = lesson_upper(3);
      t[2] = lesson_upper(1);
      code = 101;
    }
    write(Rule::kFanYin, t);
  }

  for (const CodeOverride& o : kCodeOverrides)
    if (ke.SiKe[1][1].Number == o.gan && day_branch.Number == o.zhi &&
        Upper(ke, 1).Number == o.upper) {
      if (trace != nullptr) trace->override_code = CodeOverrideTrace{code, o.code};
      code = o.code;
    }
  // The trace takes the final code after any override, and the branches actually written.
  if (trace != nullptr) {
    trace->code = code;
    for (std::size_t t = 0; t < 3; ++t) trace->transmissions[t] = ke.Chuan[2][t + 1];
  }
  return code;
}

// Counts back from the lodging of the day stem to the upper element of lesson 1. Lodging 3 and
// upper 1 step 3→2→1, giving 3; equal values give 1. An upper that is not a branch stops the loop
// at 13.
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

// Groups codes by tens: 10 and 20 are both 贼克, and 41-43 fall under 涉害. Unknown codes give an
// empty name.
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

// Exact code to sub-pattern name; any code not listed, 0 included, yields an empty view.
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
