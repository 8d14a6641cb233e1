// The choice of the three transmissions (初传, 中传, 末传) by the nine classical methods, the
// course code that records which method and sub-pattern produced them, the names of the codes,
// and the course number Ju. Also the plate lookups (what stands over or beneath a branch, which
// general rides on it) that the selection and the engine share.
//
// Everything works on a chart whose plates (Pan rows 1 and 2) and lessons (SiKe rows 1 and 2)
// are laid: the day stem is the lower element of lesson 1 and the day branch the lower element
// of lesson 3. The rules are applied in their traditional order, a later rule overwriting what an
// earlier one chose, including the quirks practitioners' books rely on (PickDeep's 复等 moving the
// choice to lesson 1 or 3, the yin-day 伏吟 taking the clash for 子 and 卯).
//
// When the caller passes a TransmissionTrace, the selection records each decision into it as it
// takes it (transmission_trace.h); without one it records nothing and costs nothing more.
//
// Pure functions over the chart passed in, no state; safe from any thread for distinct charts.
// Nothing here throws, except std::bad_alloc while filling a trace. Records that are not stems or
// branches of the calendar tables give empty records or a zero index, never a read outside the
// chart.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "calendar/ganzhi.h"
#include "engine/t6r.h"
#include "engine/transmission_trace.h"

namespace dlr::engine {

// The heaven-plate branch standing over earth branch `value`; an empty record for a non-branch.
const TGanzhiBase& ShangShen(const TKeBase& ke, const TGanzhiBase& value);
// The earth branch beneath heaven-plate branch x; an empty record when x is not on the plate.
const TGanzhiBase& XiaShen(const TKeBase& ke, const TGanzhiBase& x);
// The earth column (1..12) beneath heaven-plate branch x; 0 when x is not on the plate.
int XiaShenColumn(const TKeBase& ke, const TGanzhiBase& x);
// The general riding on heaven-plate branch x; an empty record when x is not on the plate.
const TGanzhiBase& JiangOn(const TKeBase& ke, const TGanzhiBase& x);

// Relations of the four lessons, index 1..4 (0 unused):
// R[k] = GetWuxingRelation(U_k, L_k): 2 the lower controls the upper (贼), -2 the upper controls
// the lower (克). Y[k] = GetWuxingRelation(U_k, day stem): 2 the stem controls the upper, -2 the
// upper controls the stem.
using LessonTable = std::array<int, 5>;
struct LessonRelations {
  LessonTable R{};
  LessonTable Y{};
};
LessonRelations GetLessonRelations(const TKeBase& ke);

// 孟 0 (寅巳申亥), 仲 1 (子卯午酉), 季 2 (丑辰未戌); a stem counts as its lodging branch.
int GetMengZhongJi(const TGanzhiBase& x);
// Distinct branches among the four upper elements (1..4).
int CountZhiKinds(const TKeBase& ke);
// The largest number of lessons with table value `key` sharing one upper branch; 0 for none.
int Same(const TKeBase& ke, const LessonTable& table, int key);

// The lesson a selection procedure chose (1..4, 0 for none) and the course code it left.
struct PickResult {
  int lesson = 0;
  std::uint16_t code = 40;
};
// The choice among the lessons whose `table` value is `key`: the first, replaced by a later one of
// the same yin/yang whose lower element ranks higher (孟 before 仲 before 季), or by one of the
// other yin/yang that matches the day stem. Leaves 41/42 by the class of the chosen lower
// element, 43 for a tie of classes on a 季 lower element, 40 otherwise.
PickResult Pick(const TKeBase& ke, const LessonTable& table, int key);
// How deep each lesson with R = key goes on the way home: the controls it suffers from the earth
// branches (and the stems lodged there) from where it stands up to its own place. Index 1..4.
LessonTable ShehaiDepths(const TKeBase& ke, const LessonTable& r, int key);
// The choice by depth (涉害深浅) among the lessons with R = key.
PickResult PickDeep(const TKeBase& ke, const LessonTable& r, int key);

// Writes Chuan[2][1..3] and returns the course code, by every rule in order. shType 0 decides
// 涉害 by the class of the lower elements, 1 by depth. The other rows of Chuan are left alone.
// A non-null trace is cleared and filled with what the selection did.
std::uint16_t SelectTransmissions(TKeBase& ke, std::uint8_t shType,
                                  TransmissionTrace* trace = nullptr);

// The course number: 1 + the backward steps from the day stem's lodging branch to the branch
// standing over it (1 the 伏吟 plate, 7 the 反吟 plate).
int CourseNumber(const TKeBase& ke);

// Names of a course code: the method ("贼克" for 10 and 20, ... "" for an unknown method) and the
// pattern ("元首", "重审", ... "" for a code that is not a course).
std::string_view KegeNameZhu(std::uint16_t code);
std::string_view KegeNameCong(std::uint16_t code);

}  // namespace dlr::engine
