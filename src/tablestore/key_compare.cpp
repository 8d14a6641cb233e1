/*
 * Orders index keys for the key comparer. Numeric field types are decoded from little-endian bytes
 * and compared by value. All other types are compared as text: the bytes are converted to UTF-8 by
 * codec_ and ordered by collation_. CompareKeys walks the index's field types in order and returns
 * the first nonzero result, negated for a descending index.
 */
#include "tablestore/key_compare.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>

#include "tablestore/file_format.h"

namespace dlr::store {
namespace {

// The first width bytes of v, zero-padded.
std::array<std::uint8_t, 8> Padded(std::span<const std::uint8_t> v, std::size_t width) {
  std::array<std::uint8_t, 8> out{};
  // A shorter value is zero-padded and a longer one cut to width; an empty value reads as zero.
  if (!v.empty()) std::memcpy(out.data(), v.data(), std::min(v.size(), width));
  return out;
}

template <typename T>
int Order(T a, T b) {
  if (a == b) return 0;
  if (a < b) return -1;
  return 1;  // also whenever a NaN is involved
}

std::string_view TextUpToNul(std::span<const std::uint8_t> v) {
  const auto* p = reinterpret_cast<const char*>(v.data());
  // Without a NUL the whole span is taken as text.
  const auto* end = std::find(p, p + v.size(), '\0');
  return std::string_view(p, static_cast<std::size_t>(end - p));
}

// The first n code points of a UTF-8 text.
std::string_view Utf8Prefix(std::string_view s, std::size_t n) {
  std::size_t pos = 0;
  // Counts lead bytes and skips the 10xxxxxx continuation bytes, so "é" (C3 A9) counts as one code
  // point.
  for (std::size_t count = 0; pos < s.size() && count < n; ++count) {
    ++pos;
    while (pos < s.size() && (static_cast<unsigned char>(s[pos]) & 0xC0) == 0x80) ++pos;
  }
  return s.substr(0, pos);
}

std::size_t Utf8Length(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

int TKeyComparer::CompareText(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                              bool case_insensitive, bool partial) const {
  const auto ta = TextUpToNul(a);
  const auto tb = TextUpToNul(b);
  // Identical bytes are equal without conversion; partial mode skips this shortcut and always goes
  // through the prefix cut.
  if (!partial && ta == tb) return 0;
  const std::string ua = codec_.ToUtf8(ta);
  std::string ub = codec_.ToUtf8(tb);
  // In partial mode b is cut to as many code points as a, so a acts as a prefix: "ab" against
  // "abc" compares equal.
  if (partial) ub = std::string(Utf8Prefix(ub, Utf8Length(ua)));
  const int r = collation_.Compare(ua, ub, case_insensitive);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int TKeyComparer::CompareValues(TFieldType type, std::span<const std::uint8_t> a,
                                std::span<const std::uint8_t> b, bool case_insensitive,
                                bool partial) const {
  switch (type) {
    case TFieldType::ftSmallint:
      return Order(GetInt16(Padded(a, 2), 0), GetInt16(Padded(b, 2), 0));
    case TFieldType::ftWord:
      return Order(GetUInt16(Padded(a, 2), 0), GetUInt16(Padded(b, 2), 0));
    case TFieldType::ftBoolean:
      // Only whether the value is nonzero counts, so false orders before true.
      return Order(GetUInt16(Padded(a, 2), 0) != 0, GetUInt16(Padded(b, 2), 0) != 0);
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
      return Order(GetInt32(Padded(a, 4), 0), GetInt32(Padded(b, 4), 0));
    case TFieldType::ftLargeint:
      return Order(GetInt64(Padded(a, 8), 0), GetInt64(Padded(b, 8), 0));
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime:
      return Order(GetDouble(Padded(a, 8), 0), GetDouble(Padded(b, 8), 0));
    default:
      // Strings, fixed chars, memos and the other blob types all compare as text.
      return CompareText(a, b, case_insensitive, partial);
  }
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
    // A descending index flips the sign of the first difference found.
    if (r != 0) return (index_options & tiDescending) != 0 ? -r : r;
  }
  return 0;
}

}  // namespace dlr::store
