// The inquirer's natal year (本命) and walking year (行年) against the moment of a chart, the
// check of a birth date typed into the three birth-date boxes, and the short year text that the
// chart header shows (甲子命寅年).
//
// Pure functions over the calendar's constant tables; safe from any thread. The year boundary is
// the lunar new year, not 立春. A moment outside the lunar table (1901-2050) has no lunar month and
// counts as belonging to its own Gregorian year, so such a moment gives a defined result rather
// than an error. Nothing here throws except IsSameLunarYear, GetNianMingXingNian and
// DecodeNianMing for a moment that is not a finite date of years 1..9999 (std::invalid_argument).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calendar/date_time.h"
#include "calendar/ganzhi.h"
#include "engine/chart_display.h"

namespace dlr::readings {

using calendar::TDateTime;
using calendar::TJiazi;

// The text of "nothing chosen" in the 本命 and 行年 boxes is engine::kNoChoice; the header's
// year text made from the two boxes is engine::NatalText.

// The two messages of a rejected birth date.
inline constexpr std::string_view kBirthdayInvalidMessage = "日期输入错误，请检查！";
inline constexpr std::string_view kBirthdayRangeMessage = "日期必须在1901-2050年范围内";

// After an impossible date the boxes are put back to 1981-1-1 (the year box's item 80).
inline constexpr int kBirthdayResetYear = 1981;
inline constexpr int kBirthdayResetMonth = 1;
inline constexpr int kBirthdayResetDay = 1;

// True when d belongs to the lunar year that starts in d's own Gregorian year: from April on
// always; in January-March only while the lunar month (leap sign dropped) is at most 9.
bool IsSameLunarYear(TDateTime d);

struct NianMingXingNian {
  TJiazi NianMing;  // the pair of the lunar year of birth
  TJiazi XingNian;  // the walking-year pair at the moment
};

// Natal pair of birth and walking pair at moment. The walking pair starts at 丙寅 for a man and
// 壬申 for a woman at nominal age 1 and moves one step a year (forward for a man, backward for
// a woman); a moment before the birth steps the other way, always within the cycle.
NianMingXingNian GetNianMingXingNian(bool is_male, TDateTime birth, TDateTime moment);

// What the main window stores: the natal pair as a cycle position 1..60 and the walking year as
// the branch number 1..12 of its pair; 0 means none.
struct NatalReading {
  std::uint16_t BenMing = 0;
  std::uint16_t XingNian = 0;
  friend bool operator==(const NatalReading&, const NatalReading&) = default;
};

// The natal reading of a birth date (its time of day is dropped) against the chart's moment.
NatalReading DecodeNianMing(bool is_male, TDateTime birthday, TDateTime moment);

// The texts shown in the 本命 and 行年 boxes for stored values: "甲子" / "寅", or engine::kNoChoice
// for 0.
std::string BenMingText(std::uint16_t ben_ming);
std::string XingNianText(std::uint16_t xing_nian);

// The outcome of checking the three birth-date texts.
enum class BirthdayStatus {
  kIncomplete,   // year not exactly four characters, or month or day empty: ignored silently
  kInvalidDate,  // not a date of the Gregorian calendar: kBirthdayInvalidMessage, boxes reset
  kOutOfRange,   // before 1901-01-01 or after 2050-12-31: kBirthdayRangeMessage, nothing changes
  kAccepted,
};

struct BirthdayCheck {
  BirthdayStatus status = BirthdayStatus::kIncomplete;
  TDateTime birthday = 0;  // the date, when accepted
  std::string message;     // the message to show; empty when there is none
};

// Checks the texts of the year, month and day boxes. A text that is not a decimal number counts
// as 1970 for the year and as 1 for the month and the day, as the boxes always did.
BirthdayCheck CheckBirthday(std::string_view year_text, std::string_view month_text,
                            std::string_view day_text);

}  // namespace dlr::readings
