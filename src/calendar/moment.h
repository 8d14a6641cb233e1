// The moment object: one local date and time (China Standard Time) with its four pillars, the
// two solar-term moments of its Gregorian month, the head of the day's xun and the lunar date.
// The pillars may also be set directly, one by one or packed into one number, for charts cast
// from pillars rather than from a date. The chart engine's class descends from this one.
//
// Assumptions and guarantees:
// - A moment must lie in 1900-2051, the years of the solar-term table. Writing DateTime outside
//   them throws CalendarRangeError and leaves the object exactly as it was; nothing is ever read
//   outside the tables. Every other operation is total (numbers wrap).
// - Times of day are decoded exactly (to the millisecond), and comparisons with the solar terms
//   are made in whole milliseconds, so the very moment of a term already belongs to the new month.
// - The pillar-text flag DisplaySizhuYMDH is read from a CalendarSettings object shared with the
//   owner at the time SizhuString is called; the object itself holds no global state.
// - Not thread-safe: one owner, one thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "calendar/date_time.h"
#include "calendar/ganzhi.h"

namespace dlr::calendar {

struct CalendarSettings {
  // Pillar text with 年/月/日/时 after each pillar.
  bool DisplaySizhuYMDH = false;
};

class TSSObject {
 public:
  // The moment is now (the machine's local time); the pillars are computed, the xun left empty
  // until DateTime is first written. A null settings pointer means the defaults.
  explicit TSSObject(std::shared_ptr<const CalendarSettings> settings = nullptr);
  virtual ~TSSObject() = default;
  TSSObject(const TSSObject&) = default;
  TSSObject& operator=(const TSSObject&) = default;

  TDateTime DateTime() const { return FDateTime; }
  // Stores the moment and recomputes the pillars, solar terms and xun (a descendant also
  // recasts). Throws CalendarRangeError for a moment outside 1900-2051.
  void SetDateTime(TDateTime value) { ApplyDateTime(value); }

  // Lunar text of the moment plus one hour (a moment at 23:xx belongs to the next day).
  std::string CnDate() const;

  const TJiazi& NianZhu() const { return FNianZhu; }
  void SetNianZhu(const TJiazi& value);
  const TJiazi& YueZhu() const { return FYueZhu; }
  void SetYueZhu(const TJiazi& value) { ToYueZhu(value.Zhi.Number); }
  const TJiazi& RiZhu() const { return FRiZhu; }
  void SetRiZhu(const TJiazi& value);
  const TJiazi& ShiZhu() const { return FShiZhu; }
  void SetShiZhu(const TJiazi& value) { FShiZhu = MakeShiZhu(value.Zhi.Number); }

  TDateTime Jie() const { return FJie; }
  TDateTime Qi() const { return FQi; }
  const TJiazi& Xun() const { return FXun; }

  std::string SizhuString() const;
  int SizhuNumber() const;
  // Sets the four pillars as packed, without re-deriving stems or touching the moment or xun.
  void SetSizhuNumber(int value);

  void ToYueZhu(int yue_zhi_num);
  void ToShiZhu(int shichen_num) { FShiZhu = MakeShiZhu(shichen_num); }
  void ToShiZhu(const TGanzhiBase& shi_zhi) { FShiZhu = MakeShiZhu(shi_zhi.Number); }
  TJiazi MakeShiZhu(int shichen) const;

  const CalendarSettings& calendar_settings() const { return *settings_; }

 protected:
  // The write of DateTime. Descendants extend it (the chart engine recasts).
  virtual void ApplyDateTime(TDateTime value);
  void CalcSizhu();
  void CalcXun();

  TDateTime FDateTime = 0;
  TDateTime FJie = 0;
  TDateTime FQi = 0;
  TJiazi FXun;
  TJiazi FNianZhu;
  TJiazi FYueZhu;
  TJiazi FRiZhu;
  TJiazi FShiZhu;

 private:
  std::shared_ptr<const CalendarSettings> settings_;
};

}  // namespace dlr::calendar
