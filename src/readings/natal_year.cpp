/*
 * Turns dates into lunar-year numbers, derives the natal cycle position and the walking-year pair
 * from them, formats stored values and validates typed birth dates.
 */
#include "readings/natal_year.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "calendar/lunar.h"

namespace dlr::readings {
namespace {

using calendar::CivilDateTime;

// Moments are day counts; anything beyond years 1..9999 is no date the calendar can decode.
CivilDateTime DecodeChecked(TDateTime d) {
  constexpr double kFirst = -693593.0;  // 0001-01-01
  constexpr double kLast = 2958466.0;   // 10000-01-01
  // isfinite comes first because every comparison with NaN is false, so a NaN would pass the range
  // tests.
  if (!std::isfinite(d) || d < kFirst || d >= kLast)
    throw std::invalid_argument("时间超出可用范围");
  return calendar::DecodeDateTime(d);
}

// The year of the lunar year that d belongs to, named by the Gregorian year it starts in.
int LunarYearOf(TDateTime d) {
  const int year = DecodeChecked(d).year;
  // A date early in a Gregorian year that still falls in the previous lunar year gives year - 1.
  return IsSameLunarYear(d) ? year : year - 1;
}

int ToIntOr(std::string_view text, int fallback) {
  // from_chars accepts no leading plus sign, so one is dropped. An empty text, a value out of int
  // range or trailing characters give the fallback: "+12" gives 12, "12a" gives the fallback.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  int value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return fallback;
  return value;
}

// Characters of a UTF-8 text: every byte that does not continue a sequence starts one.
std::size_t CharacterCount(std::string_view text) {
  std::size_t n = 0;
  for (const char c : text) {
    // A year typed as 一九八一 has twelve bytes but counts as 4 here; it then fails to parse and
    // becomes 1970.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  }
  return n;
}

}  // namespace

bool IsSameLunarYear(TDateTime d) {
  if (DecodeChecked(d).month >= 4) return true;
  // month_num starts at 0, so a call that leaves it unset counts as the same year.
  int month_num = 0;
  calendar::GetLunarMonth(month_num, d);
  return std::abs(month_num) <= 9;
}

NianMingXingNian GetNianMingXingNian(bool is_male, TDateTime birth, TDateTime moment) {
  const int b = LunarYearOf(birth);
  const int m = LunarYearOf(moment);
  // k is the nominal age minus one. Born in lunar year 1990 and asked in 1995, k is 5, so the
  // walking pair moves five steps.
  const int k = m - b;
  NianMingXingNian r;
  // For b = 1984, (1984 - 3) % 60 = 1, the first cycle position.
  r.NianMing = calendar::GetJiazi((b - 3) % 60);
  if (is_male) {
    r.XingNian = calendar::ShiftJiazi(calendar::MakeJiazi(3, 3), k);  // 丙寅
  } else {
    r.XingNian = calendar::ShiftJiaziBack(calendar::MakeJiazi(9, 9), k);  // 壬申
  }
  return r;
}

NatalReading DecodeNianMing(bool is_male, TDateTime birthday, TDateTime moment) {
  const NianMingXingNian pair = GetNianMingXingNian(is_male, std::trunc(birthday), moment);
  NatalReading r;
  r.BenMing = static_cast<std::uint16_t>(calendar::JiaziNumber(pair.NianMing));
  r.XingNian = static_cast<std::uint16_t>(pair.XingNian.Zhi.Number);
  return r;
}

std::string BenMingText(std::uint16_t ben_ming) {
  if (ben_ming == 0) return std::string(engine::kNoChoice);
  return calendar::JiaziText(calendar::GetJiazi(ben_ming));
}

std::string XingNianText(std::uint16_t xing_nian) {
  if (xing_nian == 0) return std::string(engine::kNoChoice);
  return calendar::GetZhi(xing_nian).Name;
}

BirthdayCheck CheckBirthday(std::string_view year_text, std::string_view month_text,
                            std::string_view day_text) {
  BirthdayCheck r;
  if (CharacterCount(year_text) != 4 || month_text.empty() || day_text.empty()) return r;
  const int year = ToIntOr(year_text, 1970);
  const int month = ToIntOr(month_text, 1);
  const int day = ToIntOr(day_text, 1);
  // The date test runs before the range test. So "abcd" with 2 and 30 is read as 1970-2-30 and
  // rejected as an invalid date.
  if (!calendar::IsValidDate(year, month, day)) {
    r.status = BirthdayStatus::kInvalidDate;
    r.message = kBirthdayInvalidMessage;
    return r;
  }
  if (year < calendar::kLunarFirstYear || year > calendar::kLunarLastYear) {
    r.status = BirthdayStatus::kOutOfRange;
    r.message = kBirthdayRangeMessage;
    return r;
  }
  r.status = BirthdayStatus::kAccepted;
  r.birthday = calendar::EncodeDateTime(year, month, day);
  return r;
}

}  // namespace dlr::readings
