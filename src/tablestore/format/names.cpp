/*
 * Checks whether a stored name is acceptable and whether two names match. Validity is judged on
 * the GBK bytes as stored; equality is judged on UTF-8 text using ICU's default case folding.
 */
#include "tablestore/format/names.h"

#include <unicode/stringoptions.h>
#include <unicode/unistr.h>

#include "tablestore/format/file_format.h"

namespace dlr::store {

bool IsValidStoredName(std::string_view gbk) {
  if (gbk.empty() || gbk.size() > kMaxNameBytes) return false;
  for (const char c : gbk)
    if (static_cast<unsigned char>(c) < 32) return false;
  return true;
}

bool SameName(std::string_view a_utf8, std::string_view b_utf8) {
  // Byte-identical names match without any conversion to ICU strings.
  if (a_utf8 == b_utf8) return true;
  const auto a = icu::UnicodeString::fromUTF8(
      icu::StringPiece(a_utf8.data(), static_cast<int32_t>(a_utf8.size())));
  const auto b = icu::UnicodeString::fromUTF8(
      icu::StringPiece(b_utf8.data(), static_cast<int32_t>(b_utf8.size())));
  return a.caseCompare(b, U_FOLD_CASE_DEFAULT) == 0;
}

}  // namespace dlr::store
