/*
 * Converts between day numbers, milliseconds of the day and the double date-time scale, writes
 * them as ISO text and reads ISO text back. Calendar arithmetic goes through base::DaysFromCivil
 * and base::CivilFromDays, shifted by kUnixEpochDayNumber. ReadIsoTemporal trims the text and
 * decides between a time and a date by whether ':' or '-' comes first. It then moves one shared
 * position through ReadIsoDate and ReadIsoTime, and each reader fails on the first unexpected
 * character.
 */
#include "tablestore/value/date.h"

#include <unicode/timezone.h>
#include <unicode/ucal.h>

#include <cmath>
#include <memory>

namespace dlr::store {
namespace {

// Larger magnitudes would overflow the era arithmetic below.
constexpr std::int64_t kMaxDayMagnitude = std::int64_t{1} << 62;

using base::FloorDiv;

// Every byte from 0 to 32 counts as a blank, so tabs, line breaks and other control characters are
// trimmed along with spaces.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
  return s;
}

// Reads between min_digits and max_digits decimal digits at pos.
std::optional<int> ReadDigits(std::string_view s, std::size_t& pos, int min_digits,
                              int max_digits) {
  int value = 0;
  int count = 0;
  while (pos < s.size() && count < max_digits && s[pos] >= '0' && s[pos] <= '9') {
    value = value * 10 + (s[pos] - '0');
    ++pos;
    ++count;
  }
  // Digits beyond max_digits stay at pos for the caller, which then fails on them: the year of
  // "20201-01-01" reads as 2020, and the next '1' is not the expected '-'.
  if (count < min_digits) return std::nullopt;
  return value;
}

std::optional<std::int64_t> ReadIsoDate(std::string_view s, std::size_t& pos) {
  const auto year = ReadDigits(s, pos, 4, 4);
  if (!year || pos >= s.size() || s[pos++] != '-') return std::nullopt;
  const auto month = ReadDigits(s, pos, 1, 2);
  if (!month || pos >= s.size() || s[pos++] != '-') return std::nullopt;
  const auto day = ReadDigits(s, pos, 1, 2);
  if (!day || !IsValidCivilDate(*year, *month, *day)) return std::nullopt;
  return DayNumberFromCivil(*year, *month, *day);
}

std::optional<std::int64_t> ReadIsoTime(std::string_view s, std::size_t& pos) {
  const auto hour = ReadDigits(s, pos, 1, 2);
  if (!hour || pos >= s.size() || s[pos++] != ':') return std::nullopt;
  const auto minute = ReadDigits(s, pos, 2, 2);
  if (!minute) return std::nullopt;
  int second = 0;
  int millisecond = 0;
  if (pos < s.size() && s[pos] == ':') {
    ++pos;
    const auto sec = ReadDigits(s, pos, 2, 2);
    if (!sec) return std::nullopt;
    second = *sec;
    if (pos < s.size() && s[pos] == '.') {
      ++pos;
      const std::size_t start = pos;
      const auto fraction = ReadDigits(s, pos, 1, 3);
      if (!fraction) return std::nullopt;
      millisecond = *fraction;
      // Scales a short fraction to milliseconds: ".25" reads 25 from two digits and is multiplied
      // by 10 once, giving 250; ".5" gives 500.
      for (std::size_t n = pos - start; n < 3; ++n) millisecond *= 10;
    }
  }
  if (*hour > 23 || *minute > 59 || second > 59) return std::nullopt;
  return ((*hour * 60 + *minute) * 60 + second) * std::int64_t{1000} + millisecond;
}

}  // namespace

// A year must stay under a 400th of kMaxDayMagnitude, so its day count, about 365 times the year,
// stays inside that magnitude too.
bool IsValidCivilDate(std::int64_t year, int month, int day) {
  return month >= 1 && month <= 12 && day >= 1 && day <= base::DaysInMonth(year, month) &&
         year > -kMaxDayMagnitude / 400 && year < kMaxDayMagnitude / 400;
}

std::int64_t DayNumberFromCivil(std::int64_t year, int month, int day) {
  return base::DaysFromCivil(year, month, day) + kUnixEpochDayNumber;
}

std::optional<TCivilDate> CivilFromDayNumber(std::int64_t day_number) {
  if (day_number > kMaxDayMagnitude || day_number < -kMaxDayMagnitude) return std::nullopt;
  const base::CivilDay civil = base::CivilFromDays(day_number - kUnixEpochDayNumber);
  TCivilDate date;
  date.year = civil.year;
  date.month = civil.month;
  date.day = civil.day;
  return date;
}

namespace {

std::string Pad(std::int64_t v, int width) {
  std::string s = std::to_string(v);
  if (static_cast<int>(s.size()) < width)
    s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
  return s;
}

}  // namespace

std::optional<std::string> IsoDateText(std::int64_t day_number) {
  const auto civil = CivilFromDayNumber(day_number);
  // Years outside 1 to 9999 give nothing because the four-digit form cannot show them, so Pad
  // never sees a negative year.
  if (!civil || civil->year < 1 || civil->year > 9999) return std::nullopt;
  return Pad(civil->year, 4) + "-" + Pad(civil->month, 2) + "-" + Pad(civil->day, 2);
}

std::optional<std::string> IsoTimeText(std::int64_t ms_of_day) {
  if (ms_of_day < 0 || ms_of_day >= kMsPerDay) return std::nullopt;
  const auto c = ClockFromMs(ms_of_day);
  return Pad(c.hour, 2) + ":" + Pad(c.minute, 2) + ":" + Pad(c.second, 2) + "." +
         Pad(c.millisecond, 3);
}

TClockTime ClockFromMs(std::int64_t ms_of_day) {
  // C++ % keeps the sign of the dividend, so a negative remainder is moved up by one day. For
  // example, 3 723 004 ms gives 01:02:03.004.
  std::int64_t ms = ms_of_day % kMsPerDay;
  if (ms < 0) ms += kMsPerDay;
  TClockTime t;
  t.millisecond = static_cast<int>(ms % 1000);
  t.second = static_cast<int>(ms / 1000 % 60);
  t.minute = static_cast<int>(ms / 60000 % 60);
  t.hour = static_cast<int>(ms / 3600000);
  return t;
}

double DateTimeValue(std::int64_t day_number, std::int64_t ms_of_day) {
  return static_cast<double>(day_number) * static_cast<double>(kMsPerDay) +
         static_cast<double>(ms_of_day);
}

std::optional<TDayAndMs> SplitDateTime(double date_time) {
  // 9.2e18 is the edge of a 64-bit integer; stay clear of it.
  if (!std::isfinite(date_time) || std::fabs(date_time) >= 9.0e18) return std::nullopt;
  // Flooring first sends a fraction of a millisecond toward the earlier time: -1.5 floors to -2,
  // which lies on day -1 at 86 399 998 ms.
  const auto total = static_cast<std::int64_t>(std::floor(date_time));
  TDayAndMs out;
  out.day = FloorDiv(total, kMsPerDay);
  out.ms = total - out.day * kMsPerDay;
  return out;
}

std::optional<TTemporalText> ReadIsoTemporal(std::string_view text) {
  const std::string_view s = TrimBlanks(text);
  if (s.empty()) return std::nullopt;
  std::size_t pos = 0;
  TTemporalText out;
  // A time starts with one or two digits and a colon; anything else must be a date.
  const std::size_t colon = s.find(':');
  const std::size_t dash = s.find('-');
  // "10:30" has a colon and no dash, so it reads as a time; in "2020-01-02 10:30" the dash comes
  // first, so it reads as a date with a time after it.
  if (colon != std::string_view::npos && (dash == std::string_view::npos || colon < dash)) {
    out.ms = ReadIsoTime(s, pos);
    if (!out.ms) return std::nullopt;
  } else {
    out.day = ReadIsoDate(s, pos);
    if (!out.day) return std::nullopt;
    if (pos < s.size()) {
      // After a date, only 'T' or a blank may follow; further blanks are skipped, and a separator
      // with no time after it fails in ReadIsoTime.
      if (s[pos] != 'T' && static_cast<unsigned char>(s[pos]) > 32) return std::nullopt;
      ++pos;
      while (pos < s.size() && static_cast<unsigned char>(s[pos]) <= 32) ++pos;
      out.ms = ReadIsoTime(s, pos);
      if (!out.ms) return std::nullopt;
    }
  }
  // Any unread character, such as a fourth fraction digit or a zone suffix, makes the whole text
  // fail.
  if (pos != s.size()) return std::nullopt;
  return out;
}

double LocalNowDateTime() {
  const UDate now = std::floor(ucal_getNow());
  std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
  std::int32_t raw = 0;
  std::int32_t dst = 0;
  UErrorCode status = U_ZERO_ERROR;
  // The false argument makes getOffset treat now as a UTC instant. With no default zone, the
  // offsets stay 0 and the result is UTC, as it is after a failed lookup.
  if (zone) zone->getOffset(now, false, raw, dst, status);
  if (U_FAILURE(status)) raw = dst = 0;
  const double local_ms = now + raw + dst;
  // Moves from Unix milliseconds to the day-number scale, so the Unix epoch becomes 719 163 × 86
  // 400 000.
  return local_ms + static_cast<double>(kUnixEpochDayNumber) * static_cast<double>(kMsPerDay);
}

}  // namespace dlr::store
