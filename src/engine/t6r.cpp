#include "engine/t6r.h"

#include <utility>

#include "calendar/date_time.h"
#include "engine/transmissions.h"

namespace dlr::engine {
namespace {

using calendar::DiZhi;
using calendar::GetZhi;
using calendar::TianJiang;

const std::shared_ptr<const EngineSettings>& DefaultSettings() {
  static const auto defaults = std::make_shared<const EngineSettings>();
  return defaults;
}

// Day and night noble branch numbers by day stem (index 1..10) under each table.
struct NobleRow {
  int jwg_day;
  int jwg_night;
  int jyw_day;
  int jyw_night;
};
constexpr NobleRow kNobles[11] = {
    {0, 0, 0, 0},     {2, 8, 8, 2},  // 甲 丑未 | 未丑
    {1, 9, 9, 1},                    // 乙 子申 | 申子
    {12, 10, 10, 12},                // 丙 亥酉 | 酉亥
    {12, 10, 12, 10},                // 丁 亥酉 | 亥酉
    {2, 8, 2, 8},                    // 戊 丑未 | 丑未
    {1, 9, 1, 9},                    // 己 子申 | 子申
    {2, 8, 2, 8},                    // 庚 丑未 | 丑未
    {7, 3, 3, 7},                    // 辛 午寅 | 寅午
    {6, 4, 4, 6},                    // 壬 巳卯 | 卯巳
    {6, 4, 6, 4},                    // 癸 巳卯 | 巳卯
};

const TGanzhiBase& Branch(int n) {
  return DiZhi[static_cast<std::size_t>(n)];
}

}  // namespace

T6r::T6r(std::shared_ptr<const EngineSettings> settings)
    : TSSObject(settings ? settings : DefaultSettings()),
      settings_(settings ? std::move(settings) : DefaultSettings()) {
  DeriveYueJiang();
  QiKe();
}

void T6r::ApplyDateTime(TDateTime value) {
  // The inherited write refuses a moment outside the tables before anything changes; from here
  // on nothing can fail, so the chart never ends up half cast.
  TSSObject::ApplyDateTime(value);
  DeriveYueJiang();
  QiKe();
}

void T6r::DeriveYueJiang() {
  int m = calendar::DecodeDateTime(FDateTime).month;
  // The general changes at the exact moment of the 中气, compared in whole milliseconds as the
  // calendar compares its terms.
  if (calendar::ToMilliseconds(FDateTime) < calendar::ToMilliseconds(FQi)) m = m == 1 ? 12 : m - 1;
  FYueJiang = calendar::GetZhiHe(GetZhi(m + 1));
}

void T6r::SetShiChen(const TGanzhiBase& value) {
  ToShiZhu(value);
}

int T6r::Ju() const {
  return CourseNumber(FKe);
}

void T6r::QiKe() {
  CastWith(false, TGanzhiBase{}, false);
}

void T6r::QiKe(const TGanzhiBase& RiShang, bool ZhouYe) {
  CastWith(true, RiShang, ZhouYe);
}

void T6r::CastWith(bool by_shang, const TGanzhiBase& ri_shang, bool zhou_ye) {
  auto& pan = FKe.Pan;
  auto& sike = FKe.SiKe;
  auto& chuan = FKe.Chuan;
  const TGanzhiBase& day_stem = FRiZhu.Gan;

  // 1. Xun of the day pillar.
  CalcXun();

  // 2. Earth plate.
  for (std::size_t c = 1; c <= 12; ++c) pan[1][c] = Branch(static_cast<int>(c));

  // 3. Day or night.
  if (by_shang) {
    FZhouYe = zhou_ye;
  } else {
    const int hour = FShiZhu.Zhi.Number;
    FZhouYe = hour >= 4 && hour <= 9;
  }

  // 4. Heaven plate: the month general over the hour, or the given branch over the stem's lodging.
  const int shift = by_shang ? calendar::GetJiGong(day_stem).Number - ri_shang.Number
                             : FShiZhu.Zhi.Number - FYueJiang.Number;
  for (int c = 1; c <= 12; ++c) {
    int n = (c + 12 - shift) % 12;
    if (n <= 0) n += 12;  // a remainder of 0 is 亥; a shift from a foreign record may go below
    pan[2][static_cast<std::size_t>(c)] = Branch(n);
  }

  // 5. Four lessons. Lesson 1 shows the stem itself; its upper element stands over the lodging.
  const TGanzhiBase lodging = calendar::GetJiGong(day_stem);
  sike[1][1] = day_stem;
  sike[2][1] = ShangShen(FKe, lodging);
  sike[1][2] = sike[2][1];
  sike[2][2] = ShangShen(FKe, sike[1][2]);
  sike[1][3] = FRiZhu.Zhi;
  sike[2][3] = ShangShen(FKe, FRiZhu.Zhi);
  sike[1][4] = sike[2][3];
  sike[2][4] = ShangShen(FKe, sike[1][4]);

  // 6. Three transmissions and the course code.
  FZongMen9Ke = SelectTransmissions(FKe, settings_->shType, trace_);

  // 7, 8. Earth branch beneath and hidden stem of each transmission.
  for (std::size_t t = 1; t <= 3; ++t) {
    chuan[1][t] = XiaShen(FKe, chuan[2][t]);
    chuan[4][t] = GetDunGan(chuan[2][t]);
  }

  // 9. Nobles of the day stem by the table in force; an unknown table reads as the default one.
  if (day_stem.Number >= 1 && day_stem.Number <= 10) {
    const NobleRow& row = kNobles[day_stem.Number];
    const bool jyw = settings_->grType == TGuiRenType::grJyw;
    FGuiRen[1] = Branch(jyw ? row.jyw_day : row.jwg_day);
    FGuiRen[2] = Branch(jyw ? row.jyw_night : row.jwg_night);
  }

  // 10. Generals from the noble's column, backward when it stands on 巳..戌, else forward.
  const int noble_column = XiaShenColumn(FKe, FGuiRen[FZhouYe ? 1 : 2]);
  if (noble_column == 0) {
    for (std::size_t c = 1; c <= 12; ++c) pan[3][c] = TGanzhiBase{};
  } else {
    const bool backward = noble_column >= 6 && noble_column <= 11;
    int p = noble_column;
    for (std::size_t k = 1; k <= 12; ++k) {
      pan[3][static_cast<std::size_t>(p)] = TianJiang[k];
      if (backward) {
        p = p == 1 ? 12 : p - 1;
      } else {
        p = p == 12 ? 1 : p + 1;
      }
    }
  }
  for (std::size_t k = 1; k <= 4; ++k) sike[3][k] = JiangOn(FKe, sike[2][k]);
  for (std::size_t t = 1; t <= 3; ++t) chuan[3][t] = JiangOn(FKe, chuan[2][t]);
}

TGanzhiBase T6r::GetShangShen(const TGanzhiBase& value) const {
  return ShangShen(FKe, value);
}

TGanzhiBase T6r::GetXiaShen(const TGanzhiBase& x) const {
  return XiaShen(FKe, x);
}

TGanzhiBase T6r::GetJiang(const TGanzhiBase& x) const {
  return JiangOn(FKe, x);
}

TGanzhiBase T6r::GetDunGan(const TGanzhiBase& x) const {
  // Ten branches from the xun head carry 甲..癸; the xun's two empty branches carry none.
  const TGanzhiBase blank{"\u3000", 0, false, 0};
  if (x.Number < 1 || x.Number > 12) return blank;
  int b = FXun.Zhi.Number;
  for (int i = 1; i <= 10; ++i) {
    if (b == x.Number) return calendar::GetGan(i);
    b = b % 12 + 1;
  }
  return blank;
}

std::string T6r::KegeNameZhu() const {
  return std::string(engine::KegeNameZhu(FZongMen9Ke));
}

std::string T6r::KegeNameCong() const {
  return std::string(engine::KegeNameCong(FZongMen9Ke));
}

void T6r::SetChuan12() {
  for (std::size_t t = 1; t <= 3; ++t) FKe.Chuan[1][t] = GetXiaShen(FKe.Chuan[2][t]);
}

}  // namespace dlr::engine
