/*
 * Converts a Gregorian date to the lunar date code by walking that year's descriptor. The
 * descriptor gives the month in progress on 1 January and its day, then sixteen month lengths,
 * which are labelled in turn with the leap month inserted after the month named in the low byte.
 * Every public function reduces its TDateTime to a civil date with DateOf and computes the code
 * once through LunarDateOfCivil. MonthText and DayText then render that code, so month and day
 * texts always come from the same lookup.
 */
#include "calendar/lunar.h"

#include <cstdlib>

namespace dlr::calendar {

// 1989 and 2013 differ from the descriptors long in circulation (18A4DD00, 14AD5500): those put
// the first day of the seventh month of 1989 on 08-01 and of the fifth month of 2013 on 06-09,
// one day off the new moon in China Standard Time (00:05 on 1989-08-02, 23:56 on 2013-06-08).
// Only the month-length bits are changed.
const std::array<std::uint32_t, kLunarLastYear - kLunarFirstYear + 1> LunarYearTable = {
    0x0B52BA00, 0x16A95D00, 0x83A93705, 0x0E749B00, 0x1AB65500,
    0x87B55504, 0x1155AA00, 0x1CA6B500, 0x8AA57502, 0x1452BA00,  // 1901-1910
    0x81526E06, 0x0DE93700, 0x18749700, 0x86EA9605, 0x106D5500,
    0x1A35AA00, 0x884B6A02, 0x13A56D00, 0x1ED26E07, 0x0BD25E00,  // 1911-1920
    0x17E92E00, 0x84D92D05, 0x0FDA9500, 0x195B5200, 0x8756D404,
    0x114ADA00, 0x1CA55D00, 0x89A4BD02, 0x15D25D00, 0x82B25B06,  // 1921-1930
    0x0DB52B00, 0x18BA9500, 0x86B6A505, 0x1056B400, 0x1A4ADA00,
    0x8749BA03, 0x13A4BB00, 0x1EB25B07, 0x0B725700, 0x16752B00,  // 1931-1940
    0x846D2A06, 0x0FAD5500, 0x1955AA00, 0x86556C04, 0x12C97600,
    0x1C64B700, 0x8AE4AE02, 0x15EA5600, 0x83DA5507, 0x0D5B2A00,  // 1941-1950
    0x18AD5500, 0x85AAD505, 0x10536A00, 0x1BA96D00, 0x88A95D03,
    0x13D4AE00, 0x81D4AB08, 0x0CBA5500, 0x165AAA00, 0x8356AA06,  // 1951-1960
    0x0FAAD500, 0x1952DA00, 0x8652BA04, 0x11A95D00, 0x1DD49B00,
    0x8A749B03, 0x15B65500, 0x82AD5507, 0x0D55AA00, 0x18A5B500,  // 1961-1970
    0x85A57505, 0x0F52B600, 0x1B693700, 0x89E93704, 0x13749700,
    0x81EA9608, 0x0C6D5200, 0x162DAA00, 0x834B6A06, 0x0EA56D00,  // 1971-1980
    0x1AD26E00, 0x87D25E04, 0x12E92E00, 0x1DEC960A, 0x0BDA9500,
    0x155B5200, 0x8256D206, 0x0C2ADA00, 0x18A55D00, 0x85A4BD05,  // 1981-1990
    0x10D25D00, 0x1BD92D00, 0x89B52B03, 0x14BA9500, 0x81B59508,
    0x0B56B200, 0x162ADA00, 0x8349B605, 0x0E64BB00, 0x19B25B00,  // 1991-2000
    0x876A5704, 0x12752B00, 0x1DB69500, 0x8AAD5502, 0x1555AA00,
    0x82556C07, 0x0DC97600, 0x1764B700, 0x86E4AE05, 0x11EA5600,  // 2001-2010
    0x1B6D2A00, 0x885AAA04, 0x14AB5500, 0x81AAD509, 0x0B52EA00,
    0x16A96D00, 0x84A95D06, 0x0FD4AE00, 0x1AEA4D00, 0x87BA5504,  // 2011-2020
    0x125AAA00, 0x1DAB5500, 0x8AA6D502, 0x1452DA00, 0x8252BA06,
    0x0DA93B00, 0x18B49B00, 0x85749B05, 0x11B54D00, 0x1CD6A900,  // 2021-2030
    0x8835AA03, 0x13A5B500, 0x81A5750B, 0x0B52B600, 0x16693700,
    0x84E92F06, 0x10F49700, 0x1A754B00, 0x876D5205, 0x112D6900,  // 2031-2040
    0x1D95B500, 0x8AA56D02, 0x15D26E00, 0x82D25E07, 0x0EE92E00,
    0x19EA9600, 0x86DA9505, 0x105B4A00, 0x1CAB6900, 0x882AD803,  // 2041-2050
};

const std::array<const char*, 13> CnMonthNames = {"",   "正", "二", "三", "四", "五", "六",
                                                  "七", "八", "九", "十", "冬", "腊"};

const std::array<const char*, 31> CnDayNames = {
    "",     "初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八", "初九", "初十",
    "十一", "十二", "十三", "十四", "十五", "十六", "十七", "十八", "十九", "二十", "廿一",
    "廿二", "廿三", "廿四", "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};

namespace {

// Floors the millisecond count to a day number, because C++ division truncates toward zero.
// Without the correction, a negative moment a few hours before the epoch would land on the
// following day.
CivilDate DateOf(TDateTime d) {
  const std::int64_t ms = ToMilliseconds(d);
  std::int64_t day = ms / kMsPerDay;
  if (ms % kMsPerDay < 0) --day;
  return CivilFromDayNumber(day);
}

int LunarDateOfCivil(const CivilDate& date);

// Day of year with 1 January as 1. For 3 March it adds 31, then February's DaysInMonth for that
// year, then 3.
int DayOfYear(const CivilDate& date) {
  int n = date.day;
  for (int m = 1; m < date.month; ++m) n += DaysInMonth(date.year, m);
  return n;
}

int LunarDateOfCivil(const CivilDate& date) {
  const int y = date.year;
  if (y < kLunarFirstYear || y > kLunarLastYear) return 0;
  const std::uint32_t desc = LunarYearTable[static_cast<std::size_t>(y - kLunarFirstYear)];
  const int byte0 = static_cast<int>(desc >> 24);
  // Bit 7 of byte 0 picks the month in progress on 1 January: 12 when set, otherwise 11.
  const int first = (byte0 & 0x80) ? 12 : 11;
  const int start_day = byte0 & 0x7F;
  const int mask = static_cast<int>((desc >> 8) & 0xFFFF);
  const int leap_after = static_cast<int>(desc & 0xFF);

  // length[i] is the day count of month i of the run, from mask bit 15 - i. label[i] is its month
  // number, negative for a leap month. label needs 17 slots because each pass writes the label of
  // the following month.
  int length[16];
  int label[17];
  label[0] = first;
  for (int i = 0; i < 16; ++i) {
    length[i] = (mask & (1 << (15 - i))) ? 30 : 29;
    int next;
    // A month equal to leap_after is followed by its leap copy under the negative number. After a
    // leap month, numbering resumes from its absolute value plus one. Labels start at 11 or 12 and
    // never reach 0, so leap_after 0 never matches and the run just counts on.
    if (label[i] == leap_after) {
      next = -leap_after;
    } else if (label[i] < 0) {
      next = -label[i] + 1;
    } else {
      next = label[i] + 1;
    }
    // Numbers past 12 wrap, so month 12 or leap 12 is followed by 1.
    if (next > 12) next = 1;
    label[i + 1] = next;
  }

  // n is the zero-based offset from 1 January. With start_day 20 and a 29-day first month, offsets
  // 0 to 9 stay in that month, so 10 January is its day 29.
  const int n = DayOfYear(date) - 1;
  int month;
  int day;
  if (n <= length[0] - start_day) {
    day = start_day + n;
    month = first;
    // The month in progress on 1 January is a leap month exactly when 31 December of the year
    // before comes out negative. That date always falls past the first month of its run, so the
    // recursion goes back only one year. 1901 has no earlier year and is taken as ordinary.
    if (y > kLunarFirstYear && LunarDateOfCivil(CivilDate{y - 1, 12, 31}) < 0) month = -first;
  } else {
    // c counts the run's days before month i, and the loop stops at the month holding n. With
    // start_day 20 and lengths 29 and 30, c starts at 9, so n = 10 yields label[1], day 1. The
    // last month absorbs anything past the run.
    int c = length[0] - start_day;
    int i = 1;
    while (i < 15 && n > c + length[i]) {
      c += length[i];
      ++i;
    }
    month = label[i];
    day = n - c;
  }
  // The sign covers the whole code: day 3 of a leap fourth month is -403, so code / 100 gives the
  // signed month -4.
  return month > 0 ? month * 100 + day : month * 100 - day;
}

// Ordinary months get 月 after the name, leap months 闰 before it and no 月. Code 0 and anything
// beyond ±12 give empty text.
std::string MonthText(int code) {
  const int month = code / 100;
  if (month > 0 && month <= 12) return std::string(CnMonthNames[month]) + "月";
  if (month < 0 && month >= -12) return std::string("闰") + CnMonthNames[-month];
  return {};
}

// The day comes from the absolute code, so -403 gives 3, 初三. Code 0 gives empty text.
std::string DayText(int code) {
  const int day = std::abs(code) % 100;
  if (code == 0 || day < 1 || day > 30) return {};
  return CnDayNames[day];
}

}  // namespace

int GetDayOfYear(TDateTime d) {
  return DayOfYear(DateOf(d));
}

int GetLunarDate(TDateTime d) {
  return LunarDateOfCivil(DateOf(d));
}

// month_num is written even outside the table, where it becomes 0.
std::string GetLunarMonth(int& month_num, TDateTime d) {
  const int code = GetLunarDate(d);
  month_num = code / 100;
  return MonthText(code);
}

std::string GetLunarDay(TDateTime d) {
  return DayText(GetLunarDate(d));
}

std::string GetLunarMonthText(TDateTime d) {
  return MonthText(GetLunarDate(d));
}

std::string GetLunarText(TDateTime d) {
  const int code = GetLunarDate(d);
  return MonthText(code) + DayText(code);
}

}  // namespace dlr::calendar
