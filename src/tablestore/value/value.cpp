/*
 * Holds a field value as a typed variant and compares two values by the family of their types.
 * Numbers compare exactly across integers and doubles, dates and times on one millisecond scale,
 * strings by the Collation after a byte-equality shortcut, and booleans with false first. An
 * accessor for a kind the value does not hold gives zero or empty. CompFieldValues maps unordered
 * pairs to 1.
 */
#include "tablestore/value/value.h"

#include <unicode/utf8.h>

#include <cmath>

#include "tablestore/value/collation.h"
#include "tablestore/value/date.h"

namespace dlr::store {
namespace {

// Exact comparison of an integer with a double, without the rounding of a plain conversion
// above 2^53.
std::partial_ordering CompareIntDouble(std::int64_t i, double d) {
  if (std::isnan(d)) return std::partial_ordering::unordered;
  // 2^63 as a double; every int64 lies in [-2^63, 2^63).
  constexpr double kTwo63 = 9223372036854775808.0;
  // A double at or beyond 2^63 exceeds every int64; the cast below is reached only for values it
  // can hold, -2^63 included.
  if (d >= kTwo63) return std::partial_ordering::less;
  if (d < -kTwo63) return std::partial_ordering::greater;
  const double whole = std::floor(d);
  const auto w = static_cast<std::int64_t>(whole);
  // With i = 9 007 199 254 740 993 and d = 2^53, w is 2^53 and i is greater. Converting i to
  // double would round it to 2^53 and call the two equal. With i = 3 and d = 3.5, the whole parts
  // match and the fraction makes i less.
  if (i != w) return i <=> w;
  return whole == d ? std::partial_ordering::equivalent : std::partial_ordering::less;
}

std::partial_ordering CompareNumbers(const TStoreValue& a, const TStoreValue& b) {
  const bool a_int = a.kind() == TValueKind::vkInteger;
  const bool b_int = b.kind() == TValueKind::vkInteger;
  if (a_int && b_int) return a.AsInteger() <=> b.AsInteger();
  if (a_int) return CompareIntDouble(a.AsInteger(), b.AsFloat());
  // Swaps the arguments and reverses the result with 0 <=>.
  if (b_int) return 0 <=> CompareIntDouble(b.AsInteger(), a.AsFloat());
  return a.AsFloat() <=> b.AsFloat();
}

std::partial_ordering Order(int collation_result) {
  return collation_result < 0    ? std::partial_ordering::less
         : collation_result == 0 ? std::partial_ordering::equivalent
                                 : std::partial_ordering::greater;
}

}  // namespace

std::string& TStoreValue::MutableString(TFieldType type) {
  type_ = type;
  // Reuses an existing string's capacity by clearing it instead of constructing a new one.
  if (auto* s = std::get_if<std::string>(&data_)) {
    s->clear();
    return *s;
  }
  return data_.emplace<std::string>();
}

bool TStoreValue::AsBoolean() const {
  const auto* v = std::get_if<bool>(&data_);
  return v != nullptr && *v;
}

std::int64_t TStoreValue::AsInteger() const {
  const auto* v = std::get_if<std::int64_t>(&data_);
  return v != nullptr ? *v : 0;
}

double TStoreValue::AsFloat() const {
  const auto* v = std::get_if<double>(&data_);
  return v != nullptr ? *v : 0.0;
}

std::string_view TStoreValue::AsString() const {
  const auto* v = std::get_if<std::string>(&data_);
  return v != nullptr ? std::string_view(*v) : std::string_view();
}

double TStoreValue::AsNumber() const {
  return kind() == TValueKind::vkInteger ? static_cast<double>(AsInteger()) : AsFloat();
}

std::size_t Utf8Length(std::string_view utf8) {
  std::size_t count = 0;
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(utf8.size());
  while (i < n) {
    // U8_FWD_1 steps over one code point, so even a malformed byte advances i and counts once.
    U8_FWD_1(reinterpret_cast<const std::uint8_t*>(utf8.data()), i, n);
    ++count;
  }
  return count;
}

std::string_view Utf8Prefix(std::string_view utf8, std::size_t chars) {
  std::int32_t i = 0;
  const auto n = static_cast<std::int32_t>(utf8.size());
  // Stops early at the end: a 5-character prefix of "abc" is "abc".
  for (std::size_t c = 0; c < chars && i < n; ++c)
    U8_FWD_1(reinterpret_cast<const std::uint8_t*>(utf8.data()), i, n);
  return utf8.substr(0, static_cast<std::size_t>(i));
}

double TemporalMs(const TStoreValue& v) {
  switch (v.type()) {
    case TFieldType::ftDate:
      // Puts all three types on one scale: a date becomes its day number times 86 400 000 and a
      // time keeps its count, so day 1 equals a date-time of 86 400 000.
      return DateTimeValue(v.AsInteger(), 0);
    case TFieldType::ftTime:
      return static_cast<double>(v.AsInteger());
    default:
      return v.AsFloat();
  }
}

std::partial_ordering CompareStoreValues(const TStoreValue& a, const TStoreValue& b,
                                         const Collation& collation, bool case_insensitive,
                                         int partial_length) {
  const TFieldType ta = a.type();
  const TFieldType tb = b.type();
  if (IsNumericType(ta) && IsNumericType(tb)) return CompareNumbers(a, b);
  if (IsTemporalType(ta) && IsTemporalType(tb)) {
    // Two dates, or two times, compare as exact integers; date-times and mixed pairs go through
    // doubles.
    if (ta == tb && ta != TFieldType::ftDateTime) return a.AsInteger() <=> b.AsInteger();
    return TemporalMs(a) <=> TemporalMs(b);
  }
  if (IsStringType(ta) && IsStringType(tb)) {
    std::string_view sa = a.AsString();
    std::string_view sb = b.AsString();
    if (partial_length >= 0) {
      sa = Utf8Prefix(sa, static_cast<std::size_t>(partial_length));
      sb = Utf8Prefix(sb, static_cast<std::size_t>(partial_length));
    }
    // Equal bytes are equal under every collation strength; this spares ICU the common case.
    if (sa == sb) return std::partial_ordering::equivalent;
    return Order(collation.Compare(sa, sb, case_insensitive));
  }
  if (IsBooleanType(ta) && IsBooleanType(tb)) return a.AsBoolean() <=> b.AsBoolean();
  // Mismatched families, such as a string against a number, are unordered.
  return std::partial_ordering::unordered;
}

int CompFieldValues(const TStoreValue& a, const TStoreValue& b, const Collation& collation,
                    bool case_insensitive, bool partial) {
  const int partial_length =
      partial && IsStringType(a.type()) ? static_cast<int>(Utf8Length(a.AsString())) : -1;
  const auto order = CompareStoreValues(a, b, collation, case_insensitive, partial_length);
  if (order == std::partial_ordering::equivalent) return 0;
  // Unordered, from NaN or from mismatched types, becomes 1.
  return order == std::partial_ordering::less ? -1 : 1;
}

}  // namespace dlr::store
