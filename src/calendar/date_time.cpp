/*
 * Converts between TDateTime doubles and civil dates and times by working in whole milliseconds
 * and days as integers. The shared civil-day functions do the calendar arithmetic, and
 * kDateTimeEpochDay shifts their 1970 count to the 1899-12-30 scale. EncodeDateTime builds a
 * millisecond count and passes it to FromMilliseconds. DecodeDateTime, and through it both
 * formatters, rounds with ToMilliseconds and splits the result with floor division. ParseIsoMoment
 * validates its text and then calls EncodeDateTime, and Now passes the local clock fields to the
 * same function.
 */
#include "calendar/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <stdexcept>

namespace dlr::calendar {
namespace {

// Day 0 of the date-time scale, 30 December 1899, counted as the civil-day functions count
// (from 1 January 1970).
constexpr std::int64_t kDateTimeEpochDay = base::DaysFromCivil(1899, 12, 30);

using base::FloorDiv;

}  // namespace

bool IsLeapYear(int year) {
  return base::IsLeapYear(year);
}

int DaysInMonth(int year, int month) {
  return base::DaysInMonth(year, month);
}

// Only years 1 to 9999 pass; an invalid month makes DaysInMonth 0, so no day passes.
bool IsValidDate(int year, int month, int day) {
  return year >= 1 && year <= 9999 && day >= 1 && day <= DaysInMonth(year, month);
}

// Example: 1899-12-30 gives 0 and 1900-01-01 gives 2.
std::int64_t DayNumber(int year, int month, int day) {
  return base::DaysFromCivil(year, month, day) - kDateTimeEpochDay;
}

CivilDate CivilFromDayNumber(std::int64_t day_number) {
  const base::CivilDay civil = base::CivilFromDays(day_number + kDateTimeEpochDay);
  return CivilDate{static_cast<int>(civil.year), civil.month, civil.day};
}

std::int64_t ToMilliseconds(TDateTime moment) {
  // Rounded to the nearest millisecond, halves away from zero.
  return static_cast<std::int64_t>(std::llround(moment * static_cast<double>(kMsPerDay)));
}

TDateTime FromMilliseconds(std::int64_t ms) {
  // Day and fraction separately, so whole days stay exact in the double.
  const std::int64_t day = FloorDiv(ms, kMsPerDay);
  const std::int64_t rest = ms - day * kMsPerDay;
  return static_cast<double>(day) + static_cast<double>(rest) / static_cast<double>(kMsPerDay);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  const std::int64_t ms =
      ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
  return FromMilliseconds(DayNumber(year, month, day) * kMsPerDay + ms);
}

CivilDateTime DecodeDateTime(TDateTime moment) {
  const std::int64_t ms = ToMilliseconds(moment);
  // Flooring keeps every field nonnegative before 1899-12-30 too. Example: -0.25 gives -21,600,000
  // ms, day -1 and rest 64,800,000, which decodes as 1899-12-29 18:00.
  const std::int64_t day = FloorDiv(ms, kMsPerDay);
  std::int64_t rest = ms - day * kMsPerDay;
  const CivilDate date = CivilFromDayNumber(day);
  CivilDateTime out;
  out.year = date.year;
  out.month = date.month;
  out.day = date.day;
  out.millisecond = static_cast<int>(rest % 1000);
  rest /= 1000;
  out.second = static_cast<int>(rest % 60);
  rest /= 60;
  out.minute = static_cast<int>(rest % 60);
  // The hour is what remains after seconds and minutes are removed, and it stays below 24 because
  // rest is below one day.
  out.hour = static_cast<int>(rest / 60);
  return out;
}

namespace {

// Appends n as exactly `width` decimal digits (formatting by hand: these run once per line of a
// batch, where snprintf took a tenth of the time). Callers pass years 0-9999.
void AppendDigits(std::string& out, int n, int width) {
  // Holds up to 8 digits; only the last width digits of n are written.
  char digits[8];
  for (int i = width - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  out.append(digits, static_cast<std::size_t>(width));
}

void AppendIsoDate(std::string& out, const CivilDateTime& t) {
  AppendDigits(out, t.year, 4);
  out.push_back('-');
  AppendDigits(out, t.month, 2);
  out.push_back('-');
  AppendDigits(out, t.day, 2);
}

}  // namespace

std::string FormatIsoMoment(TDateTime moment) {
  const CivilDateTime t = DecodeDateTime(moment);
  std::string out;
  // Exactly 19 characters for a four-digit year.
  out.reserve(19);
  AppendIsoDate(out, t);
  out.push_back('T');
  AppendDigits(out, t.hour, 2);
  out.push_back(':');
  AppendDigits(out, t.minute, 2);
  out.push_back(':');
  AppendDigits(out, t.second, 2);
  return out;
}

std::string FormatIsoDate(TDateTime moment) {
  std::string out;
  out.reserve(10);
  AppendIsoDate(out, DecodeDateTime(moment));
  return out;
}

TDateTime ParseIsoMoment(std::string_view text) {
  // It is declared to return TDateTime so that return fail() compiles in every branch; it always
  // throws.
  const auto fail = [&]() -> TDateTime {
    throw std::invalid_argument("无效的时间：" + std::string(text) +
                                "（应为 YYYY-MM-DD[THH:MM[:SS]]）");
  };
  const auto digits = [&](std::size_t pos, std::size_t n, int& out) {
    if (pos + n > text.size()) return false;
    int v = 0;
    for (std::size_t i = pos; i < pos + n; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      v = v * 10 + (text[i] - '0');
    }
    out = v;
    return true;
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  // The digits(0, 4) call and the size check come before each index, so text[4] and text[7] are
  // read only when the text is long enough.
  if (!digits(0, 4, y) || text.size() < 10 || text[4] != '-' || !digits(5, 2, mo) ||
      text[7] != '-' || !digits(8, 2, d))
    return fail();
  // Any length beyond 10 needs a separator, two hour digits, a colon and two minute digits: 16
  // characters, as in 2020-01-02 10:30.
  if (text.size() > 10) {
    if ((text[10] != 'T' && text[10] != 't' && text[10] != ' ') || !digits(11, 2, h) ||
        text.size() < 16 || text[13] != ':' || !digits(14, 2, mi))
      return fail();
    if (text.size() > 16) {
      // With seconds the text must be exactly 19 characters, so a fraction or a zone suffix fails.
      if (text.size() != 19 || text[16] != ':' || !digits(17, 2, s)) return fail();
    }
  }
  // Fields the text omitted stay 0; the ranges are checked only after all the digits have been
  // read.
  if (!IsValidDate(y, mo, d) || h > 23 || mi > 59 || s > 59) return fail();
  return EncodeDateTime(y, mo, d, h, mi, s);
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&t, &local);
  // The milliseconds come from the epoch count, because std::tm has no field finer than seconds.
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, static_cast<int>(ms));
}

}  // namespace dlr::calendar
