/*
 * Reads date and time constants in a filter using a locale's conventions. The constructor takes
 * the decimal separator from ICU's symbols for the locale and prepares five strict short date/time
 * formatters set to UTC. ReadTemporal tries the ISO forms first, then each formatter in order. It
 * accepts only a formatter that consumes the whole trimmed text, and reports which parts, date and
 * time, that formatter carries.
 */
#include "tablestore/filter/filter_locale.h"

#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cmath>
#include <stdexcept>

namespace dlr::store {

TFilterLocale::TFilterLocale(std::string_view locale) : locale_(locale) {
  const icu::Locale loc(locale_.c_str());
  UErrorCode status = U_ZERO_ERROR;
  const icu::DecimalFormatSymbols symbols(loc, status);
  // When ICU cannot supply the symbols or gives an empty separator, "." is used, so number parsing
  // always has a separator to look for.
  if (U_SUCCESS(status))
    symbols.getConstSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol)
        .toUTF8String(decimal_separator_);
  if (decimal_separator_.empty()) decimal_separator_.push_back('.');

  // Longest formats first, so that a text with date and seconds is not read by a shorter
  // pattern that stops early (the whole text must be consumed anyway).
  struct Style {
    icu::DateFormat::EStyle date;
    icu::DateFormat::EStyle time;
  };
  // The combinations run from most to fewest fields: date with seconds, date with minutes, date
  // alone, time with seconds, time with minutes.
  static constexpr Style kStyles[] = {
      {icu::DateFormat::kShort, icu::DateFormat::kMedium},
      {icu::DateFormat::kShort, icu::DateFormat::kShort},
      {icu::DateFormat::kShort, icu::DateFormat::kNone},
      {icu::DateFormat::kNone, icu::DateFormat::kMedium},
      {icu::DateFormat::kNone, icu::DateFormat::kShort},
  };
  for (const Style& style : kStyles) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(style.date, style.time, loc));
    if (!format) throw std::runtime_error("no date formats for locale " + locale_);
    // Strict parsing keeps a formatter from accepting text that only loosely fits it, such as
    // out-of-range fields.
    format->setLenient(false);
    // Read the fields as written: the result is a wall-clock reading, not an instant.
    format->adoptTimeZone(icu::TimeZone::createTimeZone("Etc/UTC"));
    formats_.push_back(Format{std::move(format), style.date != icu::DateFormat::kNone,
                              style.time != icu::DateFormat::kNone});
  }
}

TFilterLocale::~TFilterLocale() = default;

std::optional<TTemporalText> TFilterLocale::ReadTemporal(std::string_view text) const {
  if (auto iso = ReadIsoTemporal(text)) return iso;

  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= 32) ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32) --end;
  if (begin == end) return std::nullopt;
  const icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data() + begin, static_cast<std::int32_t>(end - begin)));

  for (const Format& f : formats_) {
    icu::ParsePosition pos(0);
    const UDate when = f.format->parse(u, pos);
    // A partial parse or an error index skips to the next formatter, so "2020/1/2 10" does not
    // stop at the date alone.
    if (pos.getErrorIndex() >= 0 || pos.getIndex() != u.length() || !std::isfinite(when)) continue;
    const auto split = SplitDateTime(when);
    if (!split) continue;
    TTemporalText out;
    // The split day counts from the Unix epoch; adding kUnixEpochDayNumber shifts it to the
    // store's day numbering. A part the format lacks stays empty, so a date-only text gives no ms.
    if (f.has_date) out.day = split->day + kUnixEpochDayNumber;
    if (f.has_time) out.ms = split->ms;
    return out;
  }
  return std::nullopt;
}

}  // namespace dlr::store
