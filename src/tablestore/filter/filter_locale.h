// The locale conventions a filter text is read with: the decimal separator of number constants
// and the short date and time formats in which a string constant may stand for a date or a time.
// Defaults to the session locale zh_CN, whose short date is "y/M/d", so "2020/1/2" reads as a
// date; ISO texts ("2020-01-02", "2020-01-02 10:30", "10:30:00") are accepted in every locale.
//
// Construction throws std::runtime_error when ICU has no date formats for the locale. The ICU
// formatters inside are not safe to use from several threads at once: keep one TFilterLocale
// per thread (or guard it); it is only consulted while a filter is parsed, never per record.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/datefmt.h>

#include "tablestore/value/date.h"

namespace dlr::store {

inline constexpr std::string_view kDefaultFilterLocale = "zh_CN";

class TFilterLocale {
 public:
  explicit TFilterLocale(std::string_view locale = kDefaultFilterLocale);
  ~TFilterLocale();
  TFilterLocale(const TFilterLocale&) = delete;
  TFilterLocale& operator=(const TFilterLocale&) = delete;

  const std::string& locale() const { return locale_; }
  // UTF-8, usually "." or ",".
  const std::string& decimal_separator() const { return decimal_separator_; }

  // The date, time or date and time that the whole text stands for (blanks around it aside),
  // in ISO form or in one of the locale's short formats; nothing when it is none of them.
  std::optional<TTemporalText> ReadTemporal(std::string_view text) const;

 private:
  struct Format {
    std::unique_ptr<icu::DateFormat> format;
    bool has_date;
    bool has_time;
  };

  std::string locale_;
  std::string decimal_separator_;
  std::vector<Format> formats_;
};

}  // namespace dlr::store
