// The texts of the reference library 002.dat, written from the chart engine: for each day
// pillar (甲子 = 1 … 癸亥 = 60) and course number (1 … 12) the chart those two fix — heading,
// void branches of the day's xun, the nobles under both noble tables, the four lessons, the
// three transmissions with their relation to the day stem (六亲) and hidden stem (遁干) and the
// course name, under both 涉害 rules where they differ — then a description of each course
// type named, from one table of descriptions.
//
// Pure functions; every text ends its lines with CR LF as the windows store text. Throws
// std::out_of_range for a pillar or course number out of range, and std::logic_error when the
// engine names a course type the table does not describe (so a new name cannot slip into the
// library undescribed).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/t6r.h"

namespace dlr::reference {

inline constexpr int kPillarCount = 60;
inline constexpr int kCourseCount = 12;

// Casts ke to the chart of the pillar and course number: the day pillar set, the branch that
// makes that course number placed over the day stem's lodging, a day chart.
void CastCourse(engine::T6r& ke, int ri, int ju);

// The course-type names the text describes, and their descriptions.
struct CourseDescription {
  std::string_view Name;
  std::string_view Text;
};
const std::vector<CourseDescription>& CourseDescriptions();

// The library text of one pillar and course.
std::string ReferenceText(int ri, int ju);

}  // namespace dlr::reference
