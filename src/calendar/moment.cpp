/*
 * Derives the four pillars of a moment from the solar-term table and a day count, and keeps them
 * consistent when single pillars are overwritten. A write of the moment checks the year, stores
 * it, then runs CalcSizhu and CalcXun in that order, because the xun needs the fresh day pillar.
 * The setters re-derive dependent stems: a new year pillar recomputes the month stem, and a new
 * day pillar the hour stem.
 */
#include "calendar/moment.h"

#include "calendar/lunar.h"
#include "calendar/solar_terms.h"

namespace dlr::calendar {
namespace {

constexpr std::int64_t kMsPerHour = 3'600'000;

using base::FloorDiv;

// A function-local static, so every object built without settings shares one default instance
// created on first use.
const std::shared_ptr<const CalendarSettings>& DefaultSettings() {
  static const auto defaults = std::make_shared<const CalendarSettings>();
  return defaults;
}

}  // namespace

TSSObject::TSSObject(std::shared_ptr<const CalendarSettings> settings)
    : settings_(settings ? std::move(settings) : DefaultSettings()) {
  FDateTime = Now();
  CalcSizhu();
}

void TSSObject::ApplyDateTime(TDateTime value) {
  // Check the range before anything changes, so a refused moment leaves the object intact.
  const CivilDateTime t = DecodeDateTime(value);
  // The call is made only for its exception; its result is discarded.
  if (!HasSolarTerms(t.year)) SolarTermMilliseconds(t.year, 0);  // throws CalendarRangeError
  FDateTime = value;
  CalcSizhu();
  CalcXun();
}

void TSSObject::CalcSizhu() {
  const std::int64_t moment_ms = ToMilliseconds(FDateTime);
  const CivilDateTime t = DecodeDateTime(FDateTime);
  int year = t.year;
  int month = t.month;

  // For a moment in February this reads indexes 2 and 3, 立春 and 雨水.
  const std::int64_t jie_ms = SolarTermMilliseconds(year, 2 * (month - 1));
  const std::int64_t qi_ms = SolarTermMilliseconds(year, 2 * (month - 1) + 1);
  FJie = FromMilliseconds(jie_ms);
  FQi = FromMilliseconds(qi_ms);

  if (moment_ms < jie_ms) --month;  // still in the previous solar month; may become 0
  // Solar month counted from 立春: 1 is the 寅 month, 12 the 丑 month; the year begins at 立春.
  if (month >= 2) {
    month -= 1;
  } else {
    month += 11;
    year -= 1;
  }

  // Day and hour pillars run one hour ahead: 23:00 already belongs to the next day's 子 hour.
  const std::int64_t shifted = moment_ms + kMsPerHour;
  // FloorDiv keeps moments before the epoch on the right day. 23:30 shifts to hour 0, which is
  // shichen 1, 子; 01:00 shifts to hour 2, which is shichen 2, 丑.
  const std::int64_t day_count = FloorDiv(shifted, kMsPerDay);
  const int hour = static_cast<int>((shifted - day_count * kMsPerDay) / kMsPerHour);
  const int shichen = hour / 2 + 1;

  // 1984 gives 1981 % 60 = 1, 甲子. For a 甲 year in the 寅 month the stem is (2 + 1) % 10 = 3, 丙.
  FNianZhu = GetJiazi((year - 3) % 60);
  FYueZhu.Gan = GetGan((2 * FNianZhu.Gan.Number + month) % 10);
  FYueZhu.Zhi = GetZhi(month + 2 > 12 ? month + 2 - 12 : month + 2);
  FRiZhu = GetJiazi(static_cast<int>((day_count + 9) % 60));
  FShiZhu = MakeShiZhu(shichen);
}

void TSSObject::CalcXun() {
  FXun.Gan = GetGan(1);
  // The xun head steps the day branch back by the stem's distance from 甲. 丙寅 moves 寅 back two
  // places to 子, giving the 甲子 xun.
  FXun.Zhi = ShiftZhiBack(FRiZhu.Zhi, FRiZhu.Gan.Number - 1);
}

TJiazi TSSObject::MakeShiZhu(int shichen) const {
  // For a 甲 day in shichen 1 the stem is (2 + 1 - 2) % 10 = 1, 甲子. A 丙 day gives 5 at 子, 戊子.
  return TJiazi{GetGan((2 * FRiZhu.Gan.Number + shichen - 2) % 10), GetZhi(shichen)};
}

void TSSObject::ToYueZhu(int yue_zhi_num) {
  FYueZhu.Zhi = GetZhi(yue_zhi_num);
  int n = yue_zhi_num;
  StepZhi(n, 10);  // 寅 gives 1, 子 11, 丑 12
  FYueZhu.Gan = GetGan((2 * FNianZhu.Gan.Number + n) % 10);
}

void TSSObject::SetNianZhu(const TJiazi& value) {
  FNianZhu = value;
  ToYueZhu(FYueZhu.Zhi.Number);
}

void TSSObject::SetRiZhu(const TJiazi& value) {
  FRiZhu = value;
  // Keeps the hour branch and re-derives only its stem from the new day.
  FShiZhu = MakeShiZhu(FShiZhu.Zhi.Number);
}

std::string TSSObject::CnDate() const {
  // Shifting one hour matches the day-pillar rule, so 23:30 shows the next lunar day.
  return GetLunarText(FromMilliseconds(ToMilliseconds(FDateTime) + kMsPerHour));
}

std::string TSSObject::SizhuString() const {
  const bool ymdh = settings_->DisplaySizhuYMDH;
  std::string s = JiaziText(FNianZhu) + (ymdh ? "年" : "") + " ";
  s += JiaziText(FYueZhu) + (ymdh ? "月" : "") + " ";
  s += JiaziText(FRiZhu) + (ymdh ? "日" : "") + " ";
  s += JiaziText(FShiZhu) + (ymdh ? "时" : "");
  return s;
}

int TSSObject::SizhuNumber() const {
  // Two decimal digits per ordinal. The largest possible value, 61616161 for four mismatched
  // pairs, still fits an int.
  return JiaziNumber(FNianZhu) * 1'000'000 + JiaziNumber(FYueZhu) * 10'000 +
         JiaziNumber(FRiZhu) * 100 + JiaziNumber(FShiZhu);
}

void TSSObject::SetSizhuNumber(int value) {
  // Each field goes through GetJiazi's wrapping, so a field of 00 selects the last pair.
  FNianZhu = GetJiazi(value / 1'000'000);
  FYueZhu = GetJiazi((value % 1'000'000) / 10'000);
  FRiZhu = GetJiazi((value % 10'000) / 100);
  FShiZhu = GetJiazi(value % 100);
}

}  // namespace dlr::calendar
