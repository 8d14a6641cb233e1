// Lookup of the solar-term moments of 1900-2051 (China Standard Time) as TDateTime values.
//
// A year outside the table is never read: SolarTerm throws CalendarRangeError, which callers
// (the moment object, the command line) turn into a clear "out of range" report. Pure functions
// over constant data; safe from any thread.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "calendar/date_time.h"

namespace dlr::calendar {

// Raised for a moment or year that the calendar tables do not cover.
class CalendarRangeError : public std::out_of_range {
 public:
  explicit CalendarRangeError(const std::string& message) : std::out_of_range(message) {}
};

// Names of the 24 terms in table order, 小寒 (0) ... 冬至 (23).
extern const char* const kSolarTermNames[24];

bool HasSolarTerms(int year);
// Term k (0..23) of year as milliseconds since 1899-12-30 00:00; throws CalendarRangeError.
std::int64_t SolarTermMilliseconds(int year, int k);
TDateTime SolarTerm(int year, int k);

}  // namespace dlr::calendar
