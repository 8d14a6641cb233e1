/*
 * Turns the natal options into the two box texts. Both start as the engine's no-choice text and
 * are then filled from the birth reading when --birth is given. Any hand-picked value then
 * overrides the reading, and "none" forces the no-choice text back. Both texts are decided
 * independently: for example, --birth with --xingnian none keeps the computed 本命 but gives no 行年.
 */
#include "cli/natal_options.h"

#include <regex>

#include "calendar/ganzhi.h"
#include "cli/command_line.h"
#include "engine/chart_display.h"
#include "readings/natal_year.h"

namespace dlr::cli {
namespace {

constexpr std::string_view kNoneOption = "none";

calendar::TDateTime ParseBirth(const std::string& text) {
  // The regex only checks the shape, whole text matched, so "1990-1-5" passes. Range and calendar
  // validity are left to CheckBirthday.
  static const std::regex kShape(R"((\d{4})-(\d{1,2})-(\d{1,2}))");
  std::smatch m;
  if (!std::regex_match(text, m, kShape))
    throw UsageError(std::string(readings::kBirthdayInvalidMessage));
  const readings::BirthdayCheck check = readings::CheckBirthday(m.str(1), m.str(2), m.str(3));
  if (check.status != readings::BirthdayStatus::kAccepted) throw UsageError(check.message);
  return check.birthday;
}

}  // namespace

void BindNatalOptions(CLI::App& app, NatalOptions& o) {
  app.add_option("--birth", o.birth,
                 "Birth date YYYY-MM-DD (1901-2050) for the natal and walking year; needs --sex");
  app.add_option("--sex", o.sex, "Sex of the inquirer: male or female")
      ->check(CLI::IsMember({"male", "female"}));
  app.add_option("--benming", o.ben_ming, "Natal pair picked by hand, e.g. 甲子, or none");
  app.add_option("--xingnian", o.xing_nian, "Walking-year branch picked by hand, e.g. 寅, or none");
}

NatalTexts NatalTextsFor(const NatalOptions& o, calendar::TDateTime chart_moment) {
  NatalTexts texts{std::string(engine::kNoChoice), std::string(engine::kNoChoice)};
  // Both checks come before any parsing, so a lone --birth or --sex is refused even when the date
  // is malformed.
  if (!o.birth.empty() && o.sex.empty()) throw UsageError("--birth 需要同时给出 --sex");
  if (o.birth.empty() && !o.sex.empty()) throw UsageError("--sex 需要同时给出 --birth");
  if (!o.birth.empty()) {
    const readings::NatalReading r =
        readings::DecodeNianMing(o.sex == "male", ParseBirth(o.birth), chart_moment);
    texts.ben_ming = readings::BenMingText(r.BenMing);
    texts.xing_nian = readings::XingNianText(r.XingNian);
  }
  if (!o.ben_ming.empty()) {
    texts.ben_ming = o.ben_ming == kNoneOption
                         ? std::string(engine::kNoChoice)
                         : calendar::JiaziText(calendar::JiaziFromText(o.ben_ming));
  }
  if (!o.xing_nian.empty()) {
    if (o.xing_nian == kNoneOption) {
      texts.xing_nian = std::string(engine::kNoChoice);
    } else {
      const calendar::TGanzhiBase zhi = calendar::ZhiFromName(o.xing_nian);
      // A Number of 0 is how ZhiFromName reports a name that is no branch.
      if (zhi.Number == 0) throw UsageError("无效的地支：" + o.xing_nian);
      texts.xing_nian = zhi.Name;
    }
  }
  return texts;
}

}  // namespace dlr::cli
