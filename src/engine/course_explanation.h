// Why a chart has its three transmissions, told as a teacher's note in Chinese, and what the
// other 涉害 rule and the other noble table would give.
//
// The note is composed only from a TransmissionTrace that the selection itself recorded (see
// transmission_trace.h): every clause restates a recorded decision, so the note cannot say
// anything the engine did not do. The names used for rules, methods and reasons are the ones the
// command line's JSON uses too.
//
// Pure functions over their arguments except VariantCaster, which owns one engine; one owner,
// one thread. Nothing here throws except std::bad_alloc.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/t6r.h"
#include "engine/transmission_trace.h"

namespace dlr::engine {

// The method a rule belongs to: 贼克, 比用, 涉害, 遥克, 昴星, 别责, 八专, 伏吟, 反吟.
std::string_view MethodName(Rule rule);
// The rule's condition over the counts of TraceCounts, e.g. "nZei > 1 and nZeiBi = 1".
std::string_view RuleCondition(Rule rule);
// The tie-breaking order a rule's procedure used: "孟仲季" or "深浅" for rules that weigh
// candidates, "" for the others.
std::string_view ProcedureName(Rule rule, std::uint8_t shType);
// "first", "bi", "not_bi", "class", "class_lower", "class_tie", "deeper", "shallower", "fudeng".
std::string_view ReasonName(Reason why);
// 孟, 仲, 季 for class 0, 1, 2.
std::string_view ClassName(int cls);
// The captions of the settings: "按孟仲季" / "按涉害深浅", "甲戊庚牛羊" / "甲羊戊庚牛".
std::string_view ShehaiRuleName(std::uint8_t shType);
std::string_view NobleTableName(TGuiRenType grType);

// The note on the transmissions: the four lessons, the decision, the transmissions and the course,
// one sentence per line, lines ended by "\n".
std::string ExplainTransmissions(const TransmissionTrace& trace);

// What a chart's course comes to: the code, the three transmissions and the generals riding on
// them.
struct CourseOutcome {
  std::uint16_t code = 0;
  std::array<TGanzhiBase, 3> transmissions;
  std::array<TGanzhiBase, 3> generals;
};
CourseOutcome OutcomeOf(const T6r& chart);
// Equal transmissions and course names (the generals aside).
bool SameCourse(const CourseOutcome& a, const CourseOutcome& b);

// The chart's outcome beside the outcomes under the other 涉害 rule and the other noble table.
struct CourseVariants {
  std::uint8_t shType = 0;  // the rule in force
  TGuiRenType grType = TGuiRenType::grJwg;
  CourseOutcome chart;
  CourseOutcome shehai;  // under the other 涉害 rule
  CourseOutcome noble;   // under the other noble table
};
// The lines on the variants, each "同" where the course is the same.
std::string ExplainVariants(const CourseVariants& variants);

// Casts a chart's plate again under other settings: same day pillar, same branch over the day
// stem, same day/night, so the plates and lessons are the chart's own.
class VariantCaster {
 public:
  VariantCaster();
  CourseVariants Variants(const T6r& chart);

 private:
  CourseOutcome Under(const T6r& chart, std::uint8_t shType, TGuiRenType grType);

  std::shared_ptr<EngineSettings> settings_;
  T6r ke_;
};

}  // namespace dlr::engine
