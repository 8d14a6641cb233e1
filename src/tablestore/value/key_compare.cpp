/*
 * Orders field values and index keys given as record bytes. A shortcut settles byte-equal strings,
 * and every other case is decoded into the two shared scratch values and passed to
 * CompFieldValues, so calls through one TKeyComparer must not overlap.
 */
#include "tablestore/value/key_compare.h"

#include <algorithm>

#include "tablestore/value/field_value.h"

namespace dlr::store {

int TKeyComparer::CompareValues(TFieldType type, std::span<const std::uint8_t> a,
                                std::span<const std::uint8_t> b, bool case_insensitive,
                                bool partial) const {
  // Equal text bytes are equal under every collation strength; this spares the conversion and
  // ICU the most common outcome of a key search among equal keys.
  if (!partial && ValueKindOf(type) == TValueKind::vkString) {
    const auto cut = [&](std::span<const std::uint8_t> v) {
      if (IsBlobType(type)) return v;
      // A fixed string ends at its first NUL, as DecodeFieldValue reads it, so bytes after the
      // terminator do not defeat the shortcut.
      return v.first(static_cast<std::size_t>(std::find(v.begin(), v.end(), 0) - v.begin()));
    };
    const auto ta = cut(a);
    const auto tb = cut(b);
    if (std::equal(ta.begin(), ta.end(), tb.begin(), tb.end())) return 0;
  }
  DecodeFieldValue(type, a, codec_, a_);
  DecodeFieldValue(type, b, codec_, b_);
  return CompFieldValues(a_, b_, collation_, case_insensitive, partial);
}

int TKeyComparer::CompareKeys(std::uint8_t index_options, std::span<const TFieldType> types,
                              std::span<const TFieldValue> a,
                              std::span<const TFieldValue> b) const {
  const bool case_insensitive = (index_options & tiCaseInsensitive) != 0;
  for (std::size_t i = 0; i < types.size(); ++i) {
    const std::span<const std::uint8_t> va =
        i < a.size() ? std::span<const std::uint8_t>(a[i]) : std::span<const std::uint8_t>();
    const std::span<const std::uint8_t> vb =
        i < b.size() ? std::span<const std::uint8_t>(b[i]) : std::span<const std::uint8_t>();
    const int r = CompareValues(types[i], va, vb, case_insensitive);
    // Key fields never use the partial comparison; descending order flips only the sign of the
    // deciding field's result.
    if (r != 0) return (index_options & tiDescending) != 0 ? -r : r;
  }
  return 0;
}

}  // namespace dlr::store
