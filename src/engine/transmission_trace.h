// What the choice of the three transmissions did for one chart, recorded by the selection itself
// while it decides (see SelectTransmissions in transmissions.h), so that an explanation can never
// drift from the rules it explains: the four lessons as the rules saw them, the counts the rules
// read, every rule whose condition held in the order applied, every candidate the selection
// procedures weighed and why it was kept or passed over, how each transmission was reached, and
// the course code with any fixed override.
//
// A trace is filled only when the caller asks for one; it is cleared at the start of every
// selection that records into it, keeping its storage, so one trace can serve a whole batch.
// Plain data, no invariants beyond those stated at the fields; not shared between threads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "calendar/ganzhi.h"

namespace dlr::engine {

using calendar::TGanzhiBase;

// One lesson: lower element (the day stem for lesson 1), upper element and their relations.
struct LessonTrace {
  TGanzhiBase lower;
  TGanzhiBase upper;
  TGanzhiBase stands_on;  // the earth branch beneath the upper: the stem's lodging in lesson 1
  int cls = 0;            // 孟仲季 class of the lower element: 0 孟, 1 仲, 2 季
  int R = 0;  // 2 the lower controls the upper (贼), -2 the upper the lower (克), else none
  int Y = 0;  // -2 the upper controls the day stem (神克日), 2 the stem the upper (日克神)
  bool bi = false;  // the upper shares the day stem's yin/yang (比)
};

// The counts the rules read, under the names the rules use.
struct TraceCounts {
  int nZei = 0;
  int nZeiBi = 0;
  int nKe = 0;
  int nKeBi = 0;
  int nShenKe = 0;
  int nRiKe = 0;
  int CountZhiKinds = 0;     // distinct upper branches, 1..4
  int SameZei = 0;           // Same(2): most 贼 lessons sharing one upper branch
  int SameKe = 0;            // Same(-2)
  bool FuYinPlate = false;   // 子 stands over 子
  bool FanYinPlate = false;  // 子 stands over 午
};

// Rule numbers in the order they are tested: 1-11 choose a lesson, 12-16 write the three
// transmissions themselves.
enum class Rule : std::uint8_t {
  kZei = 1,           // one 贼
  kKe = 2,            // no 贼, one 克
  kZeiBi = 3,         // several 贼, one of them 比
  kKeBi = 4,          // several 克, one of them 比
  kShehaiZei = 5,     // several 贼, not exactly one 比
  kShehaiKe = 6,      // several 克, not exactly one 比
  kSameZei = 7,       // two 贼 under one upper branch
  kSameKe = 8,        // two 克 under one upper branch
  kShenKeRi = 9,      // remote: an upper controls the day stem
  kRiKeShen = 10,     // remote: the day stem controls an upper
  kTwoKindsZei = 11,  // two distinct uppers, two 贼 under one of them
  kMaoXing = 12,
  kBieZe = 13,
  kBaZhuan = 14,
  kFuYin = 15,
  kFanYin = 16,
};
inline constexpr int kRuleCount = 16;

// Why a selection procedure kept or passed over a candidate, in the order it weighed them.
enum class Reason : std::uint8_t {
  kFirst,       // the first candidate: taken until another displaces it
  kBi,          // of the other yin/yang than the choice, but the day stem's: taken
  kNotBi,       // of the other yin/yang, and not the day stem's: passed over
  kClass,       // same yin/yang; its lower element ranks higher (孟 before 仲 before 季): taken
  kClassLower,  // same yin/yang; its lower element ranks lower: passed over
  kClassTie,    // same yin/yang and class (Pick): the earlier one stays
  kDeeper,      // (PickDeep) goes deeper than the choice: taken
  kShallower,   // (PickDeep) goes less deep: passed over
  kFuDeng,      // (PickDeep) equal depth and class: the choice moves to lesson 1 or 3 (复等)
};

// One place on a lesson's way home (涉害) where the upper element met control: the earth branch
// and the stems lodged there that count.
struct DepthStep {
  TGanzhiBase at;
  std::vector<TGanzhiBase> by;
};

// One candidate weighed by Pick or PickDeep.
struct CandidateTrace {
  Rule rule = Rule::kZei;  // the rule whose procedure weighed it (16 for 反吟's own choice)
  bool deep = false;       // weighed by PickDeep
  int lesson = 0;
  TGanzhiBase upper;
  int cls = 0;                         // 孟仲季 class of the lower element: 0 孟, 1 仲, 2 季
  int depth = 0;                       // PickDeep only
  std::vector<DepthStep> depth_steps;  // PickDeep only: the controls counted on the way home
  int previous = 0;                    // the choice before it was weighed, 0 for none
  std::vector<Reason> why;             // the decisions in the order taken
  int choice = 0;                      // the choice after it was weighed
  std::uint16_t code = 40;             // the course code the procedure held after it
};

// How one transmission was reached.
enum class Source : std::uint8_t {
  kChosenUpper,  // the upper element of the chosen lesson
  kLessonUpper,  // the upper element of a given lesson
  kAbove,        // the heaven-plate branch over earth branch `from`
  kBelow,        // the earth branch beneath heaven-plate branch `from`
  kTrineNext,    // the next branch of `from`'s three-harmony group
  kForward2,     // two branches forward of `from`
  kBack2,        // two branches back from `from`
  kPunish,       // the branch `from` punishes (刑)
  kClash,        // the clash (冲) of `from`
  kPostHorse,    // the post horse (驿马) of `from`
  kFixed,        // fixed by the day (戊辰 and 戊戌 反吟 start from 巳)
  kRepeat,       // the same branch as `from` again
};
// Why a 伏吟 transmission left the punishment: the branch before it punishes itself, or (yin
// day) it is 子 or 卯.
enum class StepNote : std::uint8_t { kNone, kSelfPunished, kZiMao };

// Branches and stems by number (DiZhi, TianGan), so that recording a step costs nothing.
struct TransmissionStep {
  int branch = 0;
  Source source = Source::kChosenUpper;
  int lesson = 0;  // kChosenUpper, kLessonUpper
  int from = 0;    // the branch it was reached from, where there is one
  int stem = 0;    // 别责 on a yang day: the combining stem whose lodging `from` is
  StepNote note = StepNote::kNone;
};

// A rule whose condition held.
struct RuleTrace {
  Rule rule = Rule::kZei;
  int lesson = 0;                         // rules 1-11 and 反吟 with 贼克: the lesson chosen
  TGanzhiBase chosen;                     // the branch chosen for 初传
  std::uint16_t code = 0;                 // the code the rule set
  bool overwritten = false;               // a later rule replaced its choice and code
  bool writes = false;                    // rules 12-16: `steps` hold its three transmissions
  std::array<TransmissionStep, 3> steps;  // 初, 中, 末
};

// The fixed code of six day/upper combinations.
struct CodeOverrideTrace {
  std::uint16_t from = 0;
  std::uint16_t to = 0;
};

struct TransmissionTrace {
  std::uint8_t shType = 0;  // the 涉害 rule in force: 0 by class, 1 by depth
  bool yang = false;        // a yang day
  TGanzhiBase day_stem;
  TGanzhiBase day_branch;
  std::array<LessonTrace, 5> lessons;  // 1..4
  TraceCounts counts;
  std::vector<RuleTrace> rules;  // in the order applied
  std::vector<CandidateTrace> candidates;
  // Rules 1-11 chose a lesson: 初 is its upper element, 中 and 末 the branches above.
  bool chained = false;
  std::array<TransmissionStep, 3> chain;
  std::optional<CodeOverrideTrace> override_code;
  std::uint16_t code = 0;
  std::array<TGanzhiBase, 3> transmissions;  // 初, 中, 末

  void Clear() {
    rules.clear();
    candidates.clear();
    chained = false;
    override_code.reset();
  }
};

}  // namespace dlr::engine
