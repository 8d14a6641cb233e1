/*
 * Implements the `calendar` verb. Bind ties the options to one CalendarOptions, which is held by a
 * shared pointer that the subcommand callback also keeps. When the verb runs, it makes either one
 * report or a batch. A report is either the 24 solar-term moments of a year, or the facts of one
 * moment read from a TSSObject set to that moment. Either form prints as text or as one JSON
 * object. Input that the calendar cannot take becomes a UsageError, which ends a single run with
 * status 2 or becomes that line's error in a batch.
 */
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

// Filled by Bind: by the first parse of the command line, and again for each batch line, starting
// from a copy of the command line's values.
struct CalendarOptions {
  std::string at;
  bool terms = false;      // --terms given
  std::string terms_year;  // its year, empty for the present one
  bool json = false;
  bool batch = false;
};

void Bind(CLI::App& app, CalendarOptions& o) {
  app.add_option("--at", o.at,
                 "Moment in China Standard Time, YYYY-MM-DDTHH:MM[:SS] (default: now)");
  // The year stays text here and is checked by ParseYear only when the verb runs, so a parse only
  // records it; expected(0, 1) lets --terms stand alone.
  app.add_option_function<std::string>(
         "--terms",
         [&o](const std::string& year) {
           o.terms = true;
           o.terms_year = year;
         },
         "Print the 24 solar-term moments of YEAR (default: this year) instead")
      ->type_name("[YEAR]")
      ->expected(0, 1);
  app.add_flag("--json", o.json, "Print one JSON object");
  app.add_flag("--batch", o.batch, "Read one set of options per line of standard input");
}

// The whole text must be the number: from_chars stops at the first non-digit, so "2024x" leaves
// end short of the text's end and fails, as do " 2024" and "+2024". Only then is the year checked
// against the solar-term tables.
int ParseYear(const std::string& text) {
  int year = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), year);
  if (ec != std::errc{} || end != text.data() + text.size())
    throw UsageError("无效的年份：" + text);
  if (!calendar::HasSolarTerms(year))
    throw UsageError("年份超出节气表范围（1900-2051年）：" + text);
  return year;
}

// The year of --terms: the one given, else the year of the present moment. The moment options
// are checked too, so that a mistyped --at beside --terms is not passed over in silence.
int TermsYear(const CalendarOptions& o) {
  const TDateTime moment = MomentFromOption(o.at);
  if (!o.terms_year.empty()) return ParseYear(o.terms_year);
  // The present year goes through ParseYear too, so a moment whose year lies outside the tables
  // gets the same range message as a typed year.
  return ParseYear(std::to_string(calendar::DecodeDateTime(moment).year));
}

void WriteTerms(JsonLineWriter& w, int year) {
  w.StartObject();
  w.Key("year");
  w.Int(year);
  w.Key("terms");
  w.StartArray();
  // Indices 0 to 23 pick the year's terms in the order SolarTerm numbers them; each moment is
  // written as ISO text.
  for (int k = 0; k < 24; ++k) w.String(calendar::FormatIsoMoment(calendar::SolarTerm(year, k)));
  w.EndArray();
  w.EndObject();
}

// One line per term: its name, two spaces, then its moment.
std::string TermsText(int year) {
  std::ostringstream out;
  for (int k = 0; k < 24; ++k)
    out << calendar::kSolarTermNames[k] << "  "
        << calendar::FormatIsoMoment(calendar::SolarTerm(year, k)) << '\n';
  return out.str();
}

// Sets the moment object to the options' moment; a moment outside the tables is bad input and
// leaves the object as it was.
const calendar::TSSObject& SetMoment(calendar::TSSObject& object, const CalendarOptions& o) {
  const TDateTime moment = MomentFromOption(o.at);
  try {
    object.SetDateTime(moment);
  } catch (const calendar::CalendarRangeError& e) {
    // Rethrown as UsageError so a range failure is reported like any other bad option: a message
    // and status 2, or an error line in a batch.
    throw UsageError(e.what());
  }
  return object;
}

// The pillars are written year, month, day, hour; lunar_code is the number GetLunarDate gives, and
// lunar is its text.
void WriteMoment(JsonLineWriter& w, const calendar::TSSObject& m) {
  const TDateTime t = m.DateTime();
  w.StartObject();
  w.Key("moment");
  w.String(calendar::FormatIsoMoment(t));
  w.Key("date");
  w.String(calendar::FormatIsoDate(t));
  w.Key("lunar_code");
  w.Int(calendar::GetLunarDate(t));
  w.Key("lunar");
  w.String(calendar::GetLunarText(t));
  w.Key("cn_date");
  w.String(m.CnDate());
  w.Key("pillars");
  w.StartArray();
  for (const calendar::TJiazi& pillar : {m.NianZhu(), m.YueZhu(), m.RiZhu(), m.ShiZhu()})
    w.String(calendar::JiaziText(pillar));
  w.EndArray();
  w.Key("sizhu");
  w.String(m.SizhuString());
  w.Key("jie");
  w.String(calendar::FormatIsoMoment(m.Jie()));
  w.Key("qi");
  w.String(calendar::FormatIsoMoment(m.Qi()));
  w.Key("xun");
  w.String(calendar::JiaziText(m.Xun()));
  w.Key("kong");
  w.String(calendar::GetXunKong(m.Xun()));
  w.EndObject();
}

std::string MomentText(const calendar::TSSObject& m, const std::string& label) {
  const TDateTime t = m.DateTime();
  const calendar::CivilDateTime c = calendar::DecodeDateTime(t);
  std::ostringstream out;
  out << "时间：" << calendar::FormatIsoMoment(t) << "（" << label << "）\n";
  const std::string lunar = calendar::GetLunarText(t);
  // An empty lunar text is shown as a note of the lunar table's years instead of a blank.
  out << "阴历：" << (lunar.empty() ? "（超出1901-2050年）" : lunar) << '\n';
  out << "四柱：" << m.SizhuString() << '\n';
  // The names come from the civil month of the moment: month 3 gives indices 2*(3-1)=4 and 5. The
  // moments beside them come from Jie() and Qi() of the object.
  out << "节气：" << calendar::kSolarTermNames[2 * (c.month - 1)] << ' '
      << calendar::FormatIsoMoment(m.Jie()) << "，"
      << calendar::kSolarTermNames[2 * (c.month - 1) + 1] << ' '
      << calendar::FormatIsoMoment(m.Qi()) << '\n';
  out << "旬空：" << calendar::JiaziText(m.Xun()) << "旬" << calendar::GetXunKong(m.Xun())
      << "空\n";
  return out.str();
}

// Shared by the single JSON run and the batch, so both write the same object for the same options.
void WriteJson(JsonLineWriter& w, calendar::TSSObject& object, const CalendarOptions& o) {
  if (o.terms) {
    WriteTerms(w, TermsYear(o));
  } else {
    WriteMoment(w, SetMoment(object, o));
  }
}

// Each run uses a fresh TSSObject. --json decides the form before --terms, so --json --terms
// writes the terms as JSON. The text form of the terms never sets the object.
int RunOnce(const CalendarOptions& o) {
  calendar::TSSObject object;
  if (o.json) {
    JsonLineWriter writer;
    WriteJson(writer, object, o);
    writer.EndLine(std::cout);
  } else if (o.terms) {
    std::cout << TermsText(TermsYear(o));
  } else {
    // MomentLabel is given the raw --at text; the label it returns is printed in parentheses after
    // the moment.
    std::cout << MomentText(SetMoment(object, o), MomentLabel(o.at));
  }
  return kExitOk;
}

int RunBatchOfMoments(const CalendarOptions& base) {
  // One moment object for the whole batch: setting its moment rewrites everything it holds.
  calendar::TSSObject object;
  // The lambda holds the object by reference; the object lives on this frame, so it outlives the
  // whole batch.
  const std::function<void(const CalendarOptions&, JsonLineWriter&)> write =
      [&object](const CalendarOptions& o, JsonLineWriter& w) { WriteJson(w, object, o); };
  return RunBatchWriting<CalendarOptions>(base, Bind, write, std::cin, std::cout);
}

}  // namespace

// The options live in a shared pointer so the fields bound to the parser stay valid after this
// returns, while the callback still reads them; exit_status must outlive the parse.
void AddCalendarCommand(CLI::App& app, const GlobalOptions& /*global*/, int& exit_status) {
  auto options = std::make_shared<CalendarOptions>();
  CLI::App* sub =
      app.add_subcommand("calendar", "Calendar facts of a moment, or the solar terms of a year");
  // Comes before Bind: the policy is an option default and reaches only options added after it.
  UseLastValueOfRepeatedOptions(*sub);
  Bind(*sub, *options);
  sub->callback([options, &exit_status] {
    exit_status = options->batch ? RunBatchOfMoments(*options) : RunOnce(*options);
  });
}

}  // namespace dlr::cli
