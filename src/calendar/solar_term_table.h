// The moments of the 24 solar terms of 1900-2051 in China Standard Time, to the second.
//
// The data are generated (tools/solar_terms) from the Sun's apparent geocentric longitude and
// committed as solar_term_table.cpp; nothing astronomical is computed at run time. Index k of a
// year runs 小寒 (0), 大寒 (1), 立春 (2) ... 冬至 (23); the term of Gregorian month m is index
// 2(m - 1) and its 中气 index 2(m - 1) + 1.
#pragma once

#include <cstdint>

namespace dlr::calendar {

inline constexpr int kSolarTermFirstYear = 1900;
inline constexpr int kSolarTermLastYear = 2051;
inline constexpr int kSolarTermsPerYear = 24;

// Seconds since 1899-12-30 00:00:00 China Standard Time, [year - 1900][k].
extern const std::int64_t kSolarTermSeconds[kSolarTermLastYear - kSolarTermFirstYear + 1]
                                           [kSolarTermsPerYear];

}  // namespace dlr::calendar
