#include "cli/calendar_command.h"

#include <charconv>
#include <iostream>
#include <memory>
#include <sstream>

#include "calendar/lunar.h"
#include "calendar/moment.h"
#include "calendar/solar_terms.h"
#include "cli/moment_option.h"

namespace dlr::cli {
namespace {

using calendar::TDateTime;

struct CalendarOptions {
  std::string at;
  std::string terms;
  bool json = false;
  bool batch = false;
};

void Bind(CLI::App& app, CalendarOptions& o) {
  app.add_option("--at", o.at,
                 "Moment in China Standard Time, YYYY-MM-DDTHH:MM[:SS] (default: now)");
  app.add_option("--terms", o.terms, "Print the 24 solar-term moments of YEAR instead");
  app.add_flag("--json", o.json, "Print one JSON object");
  app.add_flag("--batch", o.batch, "Read one set of options per line of standard input");
}

int ParseYear(const std::string& text) {
  int year = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
  if (ec != std::errc{} || end != text.data() + text.size())
    throw UsageError("无效的年份：" + text);
  if (!calendar::HasSolarTerms(year))
    throw UsageError("年份超出节气表范围（1900-2051年）：" + text);
  return year;
}

Json TermsJson(int year) {
  Json terms = Json::array();
  for (int k = 0; k < 24; ++k)
    terms.push_back(calendar::FormatIsoMoment(calendar::SolarTerm(year, k)));
  return Json{{"year", year}, {"terms", std::move(terms)}};
}

std::string TermsText(int year) {
  std::ostringstream out;
  for (int k = 0; k < 24; ++k)
    out << calendar::kSolarTermNames[k] << "  "
        << calendar::FormatIsoMoment(calendar::SolarTerm(year, k)) << '\n';
  return out.str();
}

// The moment object for the options; a moment outside the tables is bad input.
std::unique_ptr<calendar::TSSObject> MomentFor(const CalendarOptions& o) {
  const TDateTime moment = MomentFromOption(o.at);
  auto object = std::make_unique<calendar::TSSObject>();
  try {
    object->SetDateTime(moment);
  } catch (const calendar::CalendarRangeError& e) {
    throw UsageError(e.what());
  }
  return object;
}

Json MomentJson(const calendar::TSSObject& m) {
  const TDateTime t = m.DateTime();
  return Json{
      {"moment", calendar::FormatIsoMoment(t)},
      {"date", calendar::FormatIsoDate(t)},
      {"lunar_code", calendar::GetLunarDate(t)},
      {"lunar", calendar::GetLunarText(t)},
      {"cn_date", m.CnDate()},
      {"pillars",
       {calendar::JiaziText(m.NianZhu()), calendar::JiaziText(m.YueZhu()),
        calendar::JiaziText(m.RiZhu()), calendar::JiaziText(m.ShiZhu())}},
      {"sizhu", m.SizhuString()},
      {"jie", calendar::FormatIsoMoment(m.Jie())},
      {"qi", calendar::FormatIsoMoment(m.Qi())},
      {"xun", calendar::JiaziText(m.Xun())},
      {"kong", calendar::GetXunKong(m.Xun())},
  };
}

std::string MomentText(const calendar::TSSObject& m) {
  const TDateTime t = m.DateTime();
  const calendar::CivilDateTime c = calendar::DecodeDateTime(t);
  std::ostringstream out;
  out << "时间：" << calendar::FormatIsoMoment(t) << "（北京时间）\n";
  const std::string lunar = calendar::GetLunarText(t);
  out << "阴历：" << (lunar.empty() ? "（超出1901-2050年）" : lunar) << '\n';
  out << "四柱：" << m.SizhuString() << '\n';
  out << "节气：" << calendar::kSolarTermNames[2 * (c.month - 1)] << ' '
      << calendar::FormatIsoMoment(m.Jie()) << "，"
      << calendar::kSolarTermNames[2 * (c.month - 1) + 1] << ' '
      << calendar::FormatIsoMoment(m.Qi()) << '\n';
  out << "旬空：" << calendar::JiaziText(m.Xun()) << "旬" << calendar::GetXunKong(m.Xun())
      << "空\n";
  return out.str();
}

Json RunJson(const CalendarOptions& o) {
  if (!o.terms.empty()) return TermsJson(ParseYear(o.terms));
  return MomentJson(*MomentFor(o));
}

int RunOnce(const CalendarOptions& o) {
  if (o.json) {
    PrintJsonLine(std::cout, RunJson(o));
  } else if (!o.terms.empty()) {
    std::cout << TermsText(ParseYear(o.terms));
  } else {
    std::cout << MomentText(*MomentFor(o));
  }
  return kExitOk;
}

}  // namespace

void AddCalendarCommand(CLI::App& app, const GlobalOptions& /*global*/, int& exit_status) {
  auto options = std::make_shared<CalendarOptions>();
  CLI::App* sub =
      app.add_subcommand("calendar", "Calendar facts of a moment, or the solar terms of a year");
  UseLastValueOfRepeatedOptions(*sub);
  Bind(*sub, *options);
  sub->callback([options, &exit_status] {
    if (options->batch) {
      exit_status = RunBatch<CalendarOptions>(*options, Bind, RunJson, std::cin, std::cout);
    } else {
      exit_status = RunOnce(*options);
    }
  });
}

}  // namespace dlr::cli
