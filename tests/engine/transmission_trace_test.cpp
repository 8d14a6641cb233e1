/*
 * Checks that a TransmissionTrace attached to an engine records a cast faithfully. The tests
 * recompute the counts from the traced lessons, re-derive from those counts which rules must fire
 * and which lessons each selection procedure must weigh, and replay each candidate's recorded
 * reasons to its choice. The sweep casts every chart twice, traced and plain, to show that
 * recording changes nothing. The trace is owned by the test and registered by pointer; each cast
 * refills it, and registering nullptr stops recording.
 */
#include "engine/transmission_trace.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cast_fixture.h"
#include "engine/transmissions.h"

namespace dlr::engine {
namespace {

using testing::Cast;
using testing::CastByJu;
using testing::MakeSettings;

// The rules' conditions as the selection states them, evaluated on the trace's own counts.
struct RuleCondition {
  Rule rule;
  // The predicate over a trace's counts that must hold for the rule to be listed.
  std::function<bool(const TraceCounts&)> holds;
};
const std::vector<RuleCondition>& Conditions() {
  // Order matters: the listed rules must appear in this order, and since later rules overwrite
  // earlier ones, the last that holds decides the course. 伏吟 and 反吟 come last and override the
  // rest.
  static const std::vector<RuleCondition> conditions = {
      {Rule::kZei, [](const TraceCounts& n) { return n.nZei == 1; }},
      {Rule::kKe, [](const TraceCounts& n) { return n.nZei == 0 && n.nKe == 1; }},
      {Rule::kZeiBi, [](const TraceCounts& n) { return n.nZei > 1 && n.nZeiBi == 1; }},
      {Rule::kKeBi, [](const TraceCounts& n) { return n.nZei == 0 && n.nKe > 1 && n.nKeBi == 1; }},
      {Rule::kShehaiZei, [](const TraceCounts& n) { return n.nZei > 1 && n.nZeiBi != 1; }},
      {Rule::kShehaiKe,
       [](const TraceCounts& n) { return n.nZei == 0 && n.nKe > 1 && n.nKeBi != 1; }},
      {Rule::kSameZei, [](const TraceCounts& n) { return n.nZei == 2 && n.SameZei == 2; }},
      {Rule::kSameKe,
       [](const TraceCounts& n) { return n.nZei == 0 && n.nKe == 2 && n.SameKe == 2; }},
      {Rule::kShenKeRi,
       [](const TraceCounts& n) {
         // 遥克 needs at least three distinct uppers, no 贼 or 克 in the lessons, and a remote control
         // (Y == -2).
         return n.CountZhiKinds >= 3 && n.nZei == 0 && n.nKe == 0 && n.nShenKe > 0;
       }},
      {Rule::kRiKeShen,
       [](const TraceCounts& n) {
         return n.CountZhiKinds >= 3 && n.nZei == 0 && n.nKe == 0 && n.nShenKe == 0 && n.nRiKe > 0;
       }},
      {Rule::kTwoKindsZei,
       [](const TraceCounts& n) { return n.CountZhiKinds == 2 && n.nZei > 0 && n.SameZei == 2; }},
      {Rule::kMaoXing,
       [](const TraceCounts& n) {
         // With no relation of any kind, four distinct uppers give 昴星 and three give 别责.
         return n.CountZhiKinds == 4 && n.nZei + n.nKe + n.nRiKe + n.nShenKe == 0;
       }},
      {Rule::kBieZe,
       [](const TraceCounts& n) {
         return n.CountZhiKinds == 3 && n.nZei + n.nKe + n.nRiKe + n.nShenKe == 0;
       }},
      {Rule::kBaZhuan,
       [](const TraceCounts& n) { return n.CountZhiKinds == 2 && n.nZei == 0 && n.nKe == 0; }},
      {Rule::kFuYin, [](const TraceCounts& n) { return n.FuYinPlate; }},
      {Rule::kFanYin, [](const TraceCounts& n) { return n.FanYinPlate; }},
  };
  return conditions;
}

// The counts recomputed from the trace's lessons and the chart's plate.
TraceCounts CountsOf(const TransmissionTrace& t, const TKeBase& ke) {
  // R == 2 counts a 贼 and R == -2 a 克; Y == -2 and Y == 2 count the remote relations.
  TraceCounts n;
  std::vector<int> uppers;
  for (int k = 1; k <= 4; ++k) {
    const LessonTrace& l = t.lessons[static_cast<std::size_t>(k)];
    n.nZei += l.R == 2;
    n.nZeiBi += l.R == 2 && l.bi;
    n.nKe += l.R == -2;
    n.nKeBi += l.R == -2 && l.bi;
    n.nShenKe += l.Y == -2;
    n.nRiKe += l.Y == 2;
    bool seen = false;
    for (const int u : uppers) seen = seen || u == l.upper.Number;
    if (!seen) uppers.push_back(l.upper.Number);
    // SameZei and SameKe keep the largest number of lessons sharing one upper branch under that
    // relation. For example, 贼 in lessons 2 and 4, both under 子, gives SameZei 2.
    for (const int key : {2, -2}) {
      if (l.R != key) continue;
      int same = 0;
      for (int j = 1; j <= 4; ++j) {
        const LessonTrace& o = t.lessons[static_cast<std::size_t>(j)];
        same += o.R == key && o.upper.Number == l.upper.Number;
      }
      int& best = key == 2 ? n.SameZei : n.SameKe;
      if (same > best) best = same;
    }
  }
  n.CountZhiKinds = static_cast<int>(uppers.size());
  // The 伏吟 plate has 子 over column 1, and the 反吟 plate has 子 over column 7.
  n.FuYinPlate = ke.Pan[2][1].Number == 1;
  n.FanYinPlate = ke.Pan[2][7].Number == 1;
  return n;
}

bool SameCounts(const TraceCounts& a, const TraceCounts& b) {
  return a.nZei == b.nZei && a.nZeiBi == b.nZeiBi && a.nKe == b.nKe && a.nKeBi == b.nKeBi &&
         a.nShenKe == b.nShenKe && a.nRiKe == b.nRiKe && a.CountZhiKinds == b.CountZhiKinds &&
         a.SameZei == b.SameZei && a.SameKe == b.SameKe && a.FuYinPlate == b.FuYinPlate &&
         a.FanYinPlate == b.FanYinPlate;
}

// Which lessons a rule's procedure weighs: the table and the key it reads.
std::vector<int> CandidateLessons(const TransmissionTrace& t, Rule rule) {
  // Remote rules test Y instead of R. 反吟 weighs the 贼 lessons if there are any, otherwise the 克
  // lessons. Every other rule weighs the 贼 lessons.
  bool remote = false;
  int key = 2;
  switch (rule) {
    case Rule::kKe:
    case Rule::kKeBi:
    case Rule::kShehaiKe:
    case Rule::kSameKe:
      key = -2;
      break;
    case Rule::kShenKeRi:
      remote = true;
      key = -2;
      break;
    case Rule::kRiKeShen:
      remote = true;
      break;
    case Rule::kFanYin:
      key = t.counts.nZei > 0 ? 2 : -2;
      break;
    default:
      break;
  }
  std::vector<int> lessons;
  for (int k = 1; k <= 4; ++k) {
    const LessonTrace& l = t.lessons[static_cast<std::size_t>(k)];
    if ((remote ? l.Y : l.R) == key) lessons.push_back(k);
  }
  return lessons;
}

// Follows the choice through a candidate's recorded decisions.
int Replay(const CandidateTrace& c, bool yang) {
  // The choice starts from the previous candidate's choice. kFirst, kBi, kClass and kDeeper move
  // it to this lesson, and kFuDeng moves it to lesson 1 on a yang day or lesson 3 on a yin day;
  // any other reason keeps it.
  int cur = c.previous;
  for (const Reason why : c.why) {
    if (why == Reason::kFirst || why == Reason::kBi || why == Reason::kClass ||
        why == Reason::kDeeper)
      cur = c.lesson;
    if (why == Reason::kFuDeng) cur = yang ? 1 : 3;
  }
  return cur;
}

std::string Branches(const std::array<TGanzhiBase, 3>& t) {
  return t[0].Name + t[1].Name + t[2].Name;
}

std::string Chuan(const TKeBase& ke) {
  return ke.Chuan[2][1].Name + ke.Chuan[2][2].Name + ke.Chuan[2][3].Name;
}

std::string StepBranches(const std::array<TransmissionStep, 3>& s) {
  std::string out;
  // Steps store branches by number, so GetZhi turns each back into a record for its name.
  for (const TransmissionStep& step : s) out += calendar::GetZhi(step.branch).Name;
  return out;
}

// Checks one traced chart against the same chart cast without a trace and against the rules.
void ExpectFaithfulTrace(const T6r& traced, const T6r& plain, const TransmissionTrace& t,
                         const std::string& at) {
  const TKeBase& ke = traced.Ke();
  // Recording changes nothing, and the trace ends where the engine ends.
  ASSERT_EQ(Chuan(ke), Chuan(plain.Ke())) << at;
  ASSERT_EQ(traced.ZongMen9Ke(), plain.ZongMen9Ke()) << at;
  EXPECT_EQ(Branches(t.transmissions), Chuan(ke)) << at;
  EXPECT_EQ(t.code, traced.ZongMen9Ke()) << at;

  for (std::size_t k = 1; k <= 4; ++k) {
    EXPECT_EQ(t.lessons[k].lower, ke.SiKe[1][k]) << at;
    EXPECT_EQ(t.lessons[k].upper, ke.SiKe[2][k]) << at;
  }
  // The recorded counts must match those rebuilt from the recorded lessons and the plate.
  EXPECT_TRUE(SameCounts(t.counts, CountsOf(t, ke))) << at;

  // Exactly the rules whose condition holds, in order; only the last one stands.
  std::vector<Rule> expected;
  for (const RuleCondition& c : Conditions())
    if (c.holds(t.counts)) expected.push_back(c.rule);
  std::vector<Rule> listed;
  for (const RuleTrace& r : t.rules) listed.push_back(r.rule);
  ASSERT_EQ(listed, expected) << at;
  ASSERT_FALSE(t.rules.empty()) << at;
  // Every rule but the last is marked overwritten.
  for (std::size_t i = 0; i < t.rules.size(); ++i)
    EXPECT_EQ(t.rules[i].overwritten, i + 1 < t.rules.size()) << at;

  const RuleTrace& last = t.rules.back();
  // A rule that writes lists its own steps. Otherwise the transmissions come from the chain that
  // starts at the lesson the last rule chose.
  if (last.writes) {
    EXPECT_EQ(StepBranches(last.steps), Chuan(ke)) << at;
  } else {
    ASSERT_TRUE(t.chained) << at;
    EXPECT_EQ(StepBranches(t.chain), Chuan(ke)) << at;
    EXPECT_EQ(t.chain[0].lesson, last.lesson) << at;
  }
  // An override code, as in the renamed courses, replaces the last rule's code.
  EXPECT_EQ(t.override_code.has_value() ? t.override_code->to : last.code, t.code) << at;

  // Each procedure weighed exactly its candidates, in order, and its decisions lead to its choice.
  const LessonTable depths = ShehaiDepths(ke, GetLessonRelations(ke).R, t.counts.nZei > 0 ? 2 : -2);
  for (const RuleTrace& r : t.rules) {
    std::vector<const CandidateTrace*> cands;
    for (const CandidateTrace& c : t.candidates)
      if (c.rule == r.rule) cands.push_back(&c);
    // Rules that write directly weigh no candidates, except 反吟, which weighs none only when there
    // are no 贼 or 克.
    if (r.writes && r.rule != Rule::kFanYin) {
      EXPECT_TRUE(cands.empty()) << at;
      continue;
    }
    if (r.rule == Rule::kFanYin && t.counts.nZei + t.counts.nKe == 0) {
      EXPECT_TRUE(cands.empty()) << at;
      continue;
    }
    std::vector<int> lessons;
    for (const CandidateTrace* c : cands) lessons.push_back(c->lesson);
    ASSERT_EQ(lessons, CandidateLessons(t, r.rule)) << at << " rule " << static_cast<int>(r.rule);
    for (std::size_t i = 0; i < cands.size(); ++i) {
      const CandidateTrace& c = *cands[i];
      // Each candidate starts from the previous candidate's choice, and the first starts from 0.
      EXPECT_EQ(c.previous, i == 0 ? 0 : cands[i - 1]->choice) << at;
      EXPECT_EQ(Replay(c, t.yang), c.choice) << at << " lesson " << c.lesson;
      if (c.deep) {
        int counted = 0;
        // A deep candidate's depth equals the number of controls it recorded across all steps, and
        // also equals ShehaiDepths for its lesson.
        for (const DepthStep& s : c.depth_steps) counted += static_cast<int>(s.by.size());
        EXPECT_EQ(c.depth, counted) << at;
        EXPECT_EQ(c.depth, depths[static_cast<std::size_t>(c.lesson)]) << at;
      }
    }
    const int chosen = r.writes ? r.steps[0].lesson : r.lesson;
    // The final candidate's choice must be the rule's lesson, except where a writing rule's first
    // step comes from some source other than the chosen upper.
    if (!r.writes || r.steps[0].source == Source::kChosenUpper) {
      EXPECT_EQ(cands.back()->choice, chosen) << at;
    }
  }
}

TEST(TransmissionTraceTest, EveryChartIsTracedAsCastAndEveryRuleThatHoldsIsListed) {
  TransmissionTrace trace;
  for (const std::uint8_t shType : {0, 1}) {
    for (const TGuiRenType grType : {TGuiRenType::grJwg, TGuiRenType::grJyw}) {
      T6r traced(MakeSettings(shType, grType));
      // The plain engine gets equal settings but its own object, and no trace.
      T6r plain(MakeSettings(shType, grType));
      traced.SetTransmissionTrace(&trace);
      for (int day = 1; day <= 60; ++day) {
        const std::string pillar = calendar::JiaziText(calendar::GetJiazi(day));
        for (int hour = 1; hour <= 12; ++hour) {
          for (int general = 1; general <= 12; ++general) {
            Cast(traced, pillar, hour, general);
            Cast(plain, pillar, hour, general);
            const std::string at = pillar + " hour " + std::to_string(hour) + " general " +
                                   std::to_string(general) + " shType " + std::to_string(shType);
            ExpectFaithfulTrace(traced, plain, trace, at);
            // Stop at the first fatal failure rather than repeat it across thousands of charts.
            if (::testing::Test::HasFatalFailure()) return;
          }
        }
      }
    }
  }
}

// With shType 1, each entry is "place:control" for every control met from where the lesson's upper
// stands to its home. Both ends count, and stems lodged at a place count there. 丁卯 lesson 4 at
// depth 6 beats lesson 3 at depth 2.
TEST(TransmissionTraceTest, DepthsRecordEveryControlOnTheWayHome) {
  // 丁卯 Ju 3 and 庚午 Ju 3 by depth: the lesson that goes deeper wins.
  struct Case {
    const char* day;
    int lesson;
    const char* stands_on;
    int depth;
    std::vector<std::string> by;  // the controls met, place by place
  };
  const std::vector<Case> cases = {
      {"丁卯", 3, "卯", 2, {"卯:卯", "辰:乙"}},
      {"丁卯", 4, "丑", 6, {"丑:丑", "辰:辰", "巳:戊", "未:未", "未:己", "戌:戌"}},
      {"庚午", 1, "申", 4, {"申:申", "申:庚", "酉:酉", "戌:辛"}},
      {"庚午", 4, "辰", 6, {"辰:辰", "巳:戊", "未:未", "未:己", "戌:戌", "丑:丑"}},
  };
  TransmissionTrace trace;
  T6r ke(MakeSettings(1));
  ke.SetTransmissionTrace(&trace);
  for (const Case& c : cases) {
    CastByJu(ke, c.day, 3);
    const CandidateTrace* found = nullptr;
    for (const CandidateTrace& cand : trace.candidates)
      if (cand.deep && cand.lesson == c.lesson) found = &cand;
    ASSERT_NE(found, nullptr) << c.day << " lesson " << c.lesson;
    EXPECT_EQ(trace.lessons[static_cast<std::size_t>(c.lesson)].stands_on.Name, c.stands_on);
    EXPECT_EQ(found->depth, c.depth) << c.day << " lesson " << c.lesson;
    std::vector<std::string> by;
    for (const DepthStep& s : found->depth_steps)
      for (const TGanzhiBase& b : s.by) by.push_back(s.at.Name + ":" + b.Name);
    EXPECT_EQ(by, c.by) << c.day << " lesson " << c.lesson;
  }
}

TEST(TransmissionTraceTest, ATraceIsClearedByTheNextCastAndIgnoredOnceUnset) {
  TransmissionTrace trace;
  T6r ke(MakeSettings());
  ke.SetTransmissionTrace(&trace);
  CastByJu(ke, "甲子", 7);  // 反吟: many rules and candidates
  // This cast must clear the many rules and candidates left by the 反吟 cast.
  CastByJu(ke, "甲子", 5);  // one 贼
  ASSERT_EQ(trace.rules.size(), 1u);
  EXPECT_EQ(trace.rules[0].rule, Rule::kZei);
  EXPECT_EQ(trace.candidates.size(), 1u);
  EXPECT_FALSE(trace.override_code.has_value());

  // After unsetting, the next cast leaves the trace as the 甲子 Ju 5 cast filled it: one rule and
  // transmissions 戌午寅.
  ke.SetTransmissionTrace(nullptr);
  CastByJu(ke, "甲寅", 2);
  EXPECT_EQ(trace.rules.size(), 1u);
  EXPECT_EQ(Branches(trace.transmissions), "戌午寅");
}

}  // namespace
}  // namespace dlr::engine
