// One value of a table field or of a filter expression, held in memory in a form fit for
// computing rather than in the bytes of a record: booleans as bool; the integer types, ftDate
// (day number) and ftTime (milliseconds since midnight) as a 64-bit integer; ftFloat,
// ftCurrency and ftDateTime (day number × 86 400 000 + milliseconds) as a double; the string,
// memo and blob types as UTF-8 text. Converting from and to the record bytes and the file's
// code page is the business of whoever reads the record.
//
// Also here: the classes of field types that filters check, and the comparison of two values
// that filters and index keys share. A TStoreValue is a plain value type; assigning a string to
// a value that already holds one reuses its buffer, which keeps per-record evaluation free of
// allocations. Nothing here throws except std::bad_alloc.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "tablestore/format/field_type.h"

namespace dlr::store {

class Collation;

// How a value of a field type is held.
enum class TValueKind : std::uint8_t { vkNone, vkBoolean, vkInteger, vkFloat, vkString };

constexpr bool IsIntegerType(TFieldType t) {
  return t == TFieldType::ftSmallint || t == TFieldType::ftInteger || t == TFieldType::ftWord ||
         t == TFieldType::ftAutoInc;
}
constexpr bool IsFloatType(TFieldType t) {
  return t == TFieldType::ftFloat || t == TFieldType::ftCurrency;
}
constexpr bool IsNumericType(TFieldType t) {
  return IsIntegerType(t) || t == TFieldType::ftLargeint || IsFloatType(t);
}
constexpr bool IsTemporalType(TFieldType t) {
  return t == TFieldType::ftDate || t == TFieldType::ftTime || t == TFieldType::ftDateTime;
}
constexpr bool IsBooleanType(TFieldType t) {
  return t == TFieldType::ftBoolean;
}
// The string class takes in the memo and blob types, read as their whole text.
constexpr bool IsStringType(TFieldType t) {
  return t == TFieldType::ftString || t == TFieldType::ftFixedChar || IsBlobType(t) ||
         t == TFieldType::ftWideString || t == TFieldType::ftGuid;
}

constexpr TValueKind ValueKindOf(TFieldType t) {
  if (IsBooleanType(t)) return TValueKind::vkBoolean;
  if (IsIntegerType(t) || t == TFieldType::ftLargeint || t == TFieldType::ftDate ||
      t == TFieldType::ftTime)
    return TValueKind::vkInteger;
  if (IsFloatType(t) || t == TFieldType::ftDateTime) return TValueKind::vkFloat;
  if (IsStringType(t)) return TValueKind::vkString;
  return TValueKind::vkNone;
}

class TStoreValue {
 public:
  TStoreValue() = default;

  TFieldType type() const { return type_; }
  TValueKind kind() const { return static_cast<TValueKind>(data_.index()); }

  // The setters take the field type along with the value; the type must be one that
  // ValueKindOf maps to the setter's kind.
  void SetBoolean(bool value) {
    type_ = TFieldType::ftBoolean;
    data_ = value;
  }
  void SetInteger(TFieldType type, std::int64_t value) {
    type_ = type;
    data_ = value;
  }
  void SetFloat(TFieldType type, double value) {
    type_ = type;
    data_ = value;
  }
  void SetString(TFieldType type, std::string_view utf8) { MutableString(type).assign(utf8); }
  // The string of the value, emptied, for building a string in place.
  std::string& MutableString(TFieldType type);

  // The value as the given kind; a value of another kind reads as false, 0 or "".
  bool AsBoolean() const;
  std::int64_t AsInteger() const;
  double AsFloat() const;
  std::string_view AsString() const;
  // A numeric value as a double, whichever way it is held.
  double AsNumber() const;

 private:
  TFieldType type_ = TFieldType::ftUnknown;
  // Alternatives in the order of TValueKind.
  std::variant<std::monostate, bool, std::int64_t, double, std::string> data_;
};

// Number of characters (code points) of UTF-8 text; every byte that does not start a valid
// sequence counts as one character.
std::size_t Utf8Length(std::string_view utf8);
// The first `chars` characters of UTF-8 text (all of it when it is shorter).
std::string_view Utf8Prefix(std::string_view utf8, std::size_t chars);

// The moment a temporal value (ftDate, ftTime or ftDateTime) stands for, in milliseconds on
// the date-time scale.
double TemporalMs(const TStoreValue& v);

// Compares two values the way a filter does: numbers of any numeric types by value, temporal
// values of any temporal types by the moment they stand for (a date at its midnight, a time on
// day 0), booleans with false before true, strings by the collation, ignoring case when asked.
// With partial_length ≥ 0 only that many characters of each string are compared. Values of
// unrelated kinds, and a NaN, are unordered.
std::partial_ordering CompareStoreValues(const TStoreValue& a, const TStoreValue& b,
                                         const Collation& collation, bool case_insensitive,
                                         int partial_length = -1);

// The comparison of two values of one field as index keys need it: 0 when equal, -1 when a is
// less, 1 otherwise (unordered values included). With `partial`, strings are compared on as
// many characters as a has.
int CompFieldValues(const TStoreValue& a, const TStoreValue& b, const Collation& collation,
                    bool case_insensitive, bool partial);

}  // namespace dlr::store
