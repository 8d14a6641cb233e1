// Charts for the engine tests, cast the way the main window casts from pillars: day pillar, hour
// branch and month general written, then QiKe. A chart "of course number n" is cast at the 子
// hour with the general that puts the plate n - 1 steps from 伏吟.
#pragma once

#include <memory>
#include <string_view>

#include "calendar/ganzhi.h"
#include "engine/t6r.h"

namespace dlr::engine::testing {

inline std::shared_ptr<EngineSettings> MakeSettings(std::uint8_t shType = 0,
                                                    TGuiRenType grType = TGuiRenType::grJwg) {
  auto s = std::make_shared<EngineSettings>();
  s->shType = shType;
  s->grType = grType;
  return s;
}

// Casts in place on `ke` from day pillar text, hour branch number and general branch number.
inline void Cast(T6r& ke, std::string_view day, int hour, int general) {
  ke.SetRiZhu(calendar::JiaziFromText(day));
  ke.SetShiChen(calendar::GetZhi(hour));
  ke.SetYueJiang(calendar::GetZhi(general));
  ke.QiKe();
}

// Ju = ((hour - general) mod 12) + 1, so at the 子 hour the general is 2 - Ju.
inline void CastByJu(T6r& ke, std::string_view day, int ju) {
  Cast(ke, day, 1, 2 - ju);
}

}  // namespace dlr::engine::testing
