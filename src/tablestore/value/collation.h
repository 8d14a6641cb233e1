// Locale-aware comparison of texts, as the store orders index keys, checks uniqueness and
// evaluates filters. The locale is named by the session; its default is Chinese (PRC), the
// locale the case files come from, whatever the machine's own locale is: index chains on disk
// are sorted by the writer's collation, so following the process locale would insert at the
// wrong place on another machine.
//
// A Collation owns an ICU collator; Compare is const and safe to call from several threads.
// Construction throws std::runtime_error when ICU has no collator for the locale.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <unicode/coll.h>

namespace dlr::store {

inline constexpr std::string_view kDefaultCollationLocale = "zh_CN";

class Collation {
 public:
  explicit Collation(std::string_view locale = kDefaultCollationLocale);
  ~Collation();
  Collation(const Collation&) = delete;
  Collation& operator=(const Collation&) = delete;

  // <0, 0, >0 as a sorts before, equal to or after b; texts in UTF-8.
  int Compare(std::string_view a, std::string_view b, bool case_insensitive = false) const;

  const std::string& locale() const { return locale_; }

 private:
  std::string locale_;
  std::unique_ptr<icu::Collator> case_sensitive_;
  std::unique_ptr<icu::Collator> case_insensitive_;
};

}  // namespace dlr::store
