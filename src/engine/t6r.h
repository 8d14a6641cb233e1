// The chart engine: one object that is both the moment (it descends from the calendar's moment
// object) and the Da Liu Ren chart cast from it — earth and heaven plates, day/night, the four
// lessons, the three transmissions with their course code, the nobles and the twelve generals.
//
// Assumptions and guarantees:
// - Writing DateTime recomputes the pillars, derives the month general from the moment and
//   casts; a moment outside 1900-2051 throws calendar::CalendarRangeError and changes nothing.
//   Every other operation is total on records from the calendar's tables and raises nothing.
// - Every cast rewrites the whole chart (plates, lessons, transmissions, nobles, day/night and
//   course code); no state of the previous chart leaks into the next.
// - The rule settings (noble table, 涉害 rule) are read from the shared EngineSettings object at
//   cast time, the display settings (general names, lesson order, pillar text) at text time. The
//   owner of the settings may change them between calls; the engine never writes them.
// - A caller that wants to know why the chart has its transmissions hands the engine a trace
//   (SetTransmissionTrace); every cast then records its selection into it. Without one the cast
//   records nothing.
// - Not thread-safe: one owner, one thread.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "calendar/ganzhi.h"
#include "calendar/moment.h"

namespace dlr::engine {

using calendar::TDateTime;
using calendar::TGanzhiBase;
using calendar::TJiazi;

// The two noble-person tables, by the captions users know them by.
enum class TGuiRenType : std::uint8_t {
  grJwg = 0,  // "甲戊庚牛羊"
  grJyw = 1,  // "甲羊戊庚牛"
};

// Settings shared by the owner of an engine and read by it at cast and text time.
struct EngineSettings : calendar::CalendarSettings {
  TGuiRenType grType = TGuiRenType::grJwg;
  // 0: 涉害 decided by the class of the lower elements ("按孟仲季"); 1: by depth ("按涉害深浅").
  std::uint8_t shType = 0;
  // Display names of generals 1..12 in chart text (index 0 unused).
  std::array<std::string, 13> JiangName = {"",   "贵", "蛇", "朱", "合", "勾", "青",
                                           "空", "虎", "常", "玄", "阴", "后"};
  // Lesson columns numbered from the left in chart text.
  bool Left2Right = false;
};

// One chart. Arrays are indexed from 1 as the domain numbers them; index 0 is unused.
struct TransmissionTrace;

struct TKeBase {
  // [1] earth plate, [2] heaven plate, [3] generals; column c = earth branch c (1..12).
  std::array<std::array<TGanzhiBase, 13>, 4> Pan;
  // [1] lower element, [2] upper element, [3] general on the upper element; lesson 1..4.
  std::array<std::array<TGanzhiBase, 5>, 4> SiKe;
  // [1] earth branch beneath, [2] transmission, [3] its general, [4] its hidden stem or U+3000;
  // transmission 1..3 (初, 中, 末).
  std::array<std::array<TGanzhiBase, 4>, 5> Chuan;
};

class T6r : public calendar::TSSObject {
 public:
  // The moment is now; the month general follows from it and the chart is cast once. A null
  // settings pointer means the defaults.
  explicit T6r(std::shared_ptr<const EngineSettings> settings = nullptr);

  const TGanzhiBase& YueJiang() const { return FYueJiang; }
  void SetYueJiang(const TGanzhiBase& value) { FYueJiang = value; }  // no recast
  const TGanzhiBase& ShiChen() const { return FShiZhu.Zhi; }
  void SetShiChen(const TGanzhiBase& value);  // hour pillar rebuilt; no recast
  const TKeBase& Ke() const { return FKe; }
  TGuiRenType GuiRenType() const { return FGuiRenType; }
  void SetGuiRenType(TGuiRenType value) { FGuiRenType = value; }  // stored only
  bool ZhouYe() const { return FZhouYe; }
  // [1] day noble, [2] night noble of the day stem (index 0 unused).
  const std::array<TGanzhiBase, 3>& GuiRen() const { return FGuiRen; }
  std::uint16_t ZongMen9Ke() const { return FZongMen9Ke; }
  int Ju() const;

  // Casts from the current day pillar, hour branch and month general.
  void QiKe();
  // Casts with RiShang standing over the lodging branch of the day stem and day/night forced.
  void QiKe(const TGanzhiBase& RiShang, bool ZhouYe);

  // While set, every cast fills *trace with what its choice of the transmissions did; the caller
  // keeps the trace alive until it sets null again.
  void SetTransmissionTrace(TransmissionTrace* trace) { trace_ = trace; }

  TGanzhiBase GetShangShen(const TGanzhiBase& value) const;
  TGanzhiBase GetXiaShen(const TGanzhiBase& x) const;
  TGanzhiBase GetJiang(const TGanzhiBase& x) const;
  TGanzhiBase GetDunGan(const TGanzhiBase& x) const;

  std::string KegeNameZhu() const;
  std::string KegeNameCong() const;
  void SetChuan12();

  // Chart text (see chart_text.h for the template language).
  std::string OutputKeText(std::string_view Template, std::string_view SNianMing,
                           std::string_view SMode, bool HDateTime, bool HCnDate, bool HSiZhu,
                           bool HYueJiang, bool HJianJie, bool HMode) const;
  std::string OutputKeText1(std::string_view Template) const;
  std::string Test() const;

  const EngineSettings& settings() const { return *settings_; }

 protected:
  void ApplyDateTime(TDateTime value) override;

 private:
  void DeriveYueJiang();
  void CastWith(bool by_shang, const TGanzhiBase& ri_shang, bool zhou_ye);

  std::shared_ptr<const EngineSettings> settings_;
  TGanzhiBase FYueJiang;
  TKeBase FKe;
  std::array<TGanzhiBase, 3> FGuiRen;
  std::uint16_t FZongMen9Ke = 0;
  bool FZhouYe = false;
  TGuiRenType FGuiRenType = TGuiRenType::grJwg;
  TransmissionTrace* trace_ = nullptr;
};

}  // namespace dlr::engine
