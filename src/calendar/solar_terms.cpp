/*
 * Guards every read of the generated solar-term table with a year and index check, then converts
 * the stored seconds to milliseconds or to TDateTime.
 */
#include "calendar/solar_terms.h"

#include "calendar/solar_term_table.h"

namespace dlr::calendar {

const char* const kSolarTermNames[24] = {
    "小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨", "立夏", "小满", "芒种", "夏至",
    "小暑", "大暑", "立秋", "处暑", "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};

bool HasSolarTerms(int year) {
  return year >= kSolarTermFirstYear && year <= kSolarTermLastYear;
}

std::int64_t SolarTermMilliseconds(int year, int k) {
  // Both the year and k are checked, so an invalid read throws instead of indexing the table. The
  // message names the covered years.
  if (!HasSolarTerms(year) || k < 0 || k >= kSolarTermsPerYear)
    throw CalendarRangeError("日期超出节气表范围（" + std::to_string(kSolarTermFirstYear) + "-" +
                             std::to_string(kSolarTermLastYear) + "年）");
  return kSolarTermSeconds[year - kSolarTermFirstYear][k] * 1000;
}

TDateTime SolarTerm(int year, int k) {
  return FromMilliseconds(SolarTermMilliseconds(year, k));
}

}  // namespace dlr::calendar
