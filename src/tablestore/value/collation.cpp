/*
 * Compares UTF-8 texts by a locale's ICU collation, with one collator at tertiary strength and a
 * clone at secondary strength for case-insensitive comparison. The constructor builds both or
 * throws, so Compare can dereference either without checks.
 */
#include "tablestore/value/collation.h"

#include <unicode/coll.h>
#include <unicode/locid.h>

#include <stdexcept>

namespace dlr::store {

Collation::Collation(std::string_view locale) : locale_(locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale loc(locale_.c_str());
  case_sensitive_.reset(icu::Collator::createInstance(loc, status));
  if (U_FAILURE(status) || !case_sensitive_)
    throw std::runtime_error("no collation for locale " + locale_);
  case_sensitive_->setStrength(icu::Collator::TERTIARY);
  // Cloning after setting tertiary strength copies the locale rules, so only the strength differs
  // between the two collators.
  case_insensitive_.reset(case_sensitive_->clone());
  if (!case_insensitive_) throw std::runtime_error("no collation for locale " + locale_);
  // Secondary strength keeps accents but ignores letter case.
  case_insensitive_->setStrength(icu::Collator::SECONDARY);
}

Collation::~Collation() = default;

int Collation::Compare(std::string_view a, std::string_view b, bool case_insensitive) const {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Collator& c = case_insensitive ? *case_insensitive_ : *case_sensitive_;
  const UCollationResult r =
      c.compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                    icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  // When ICU reports an error, falls back to byte-wise ordering of the raw UTF-8, giving -1, 0 or
  // 1.
  if (U_FAILURE(status)) return a < b ? -1 : (a == b ? 0 : 1);
  return static_cast<int>(r);
}

}  // namespace dlr::store
