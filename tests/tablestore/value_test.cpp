/*
 * Checks the value type shared by fields and index keys. It covers how values of different field
 * types compare, the case and prefix options of string comparison, UTF-8 character counting, and
 * what a value reads as when asked for another kind. The small builders each set a type and
 * payload on an empty TStoreValue. CompareStoreValues yields a partial ordering that is unordered
 * across classes of types, while CompFieldValues gives the -1/0/1 result used for index keys.
 */
#include "tablestore/value/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tablestore/value/collation.h"
#include "tablestore/value/date.h"

namespace dlr::store {
namespace {

TStoreValue Int(TFieldType t, std::int64_t v) {
  TStoreValue x;
  x.SetInteger(t, v);
  return x;
}
TStoreValue Real(TFieldType t, double v) {
  TStoreValue x;
  x.SetFloat(t, v);
  return x;
}
TStoreValue Str(std::string_view s, TFieldType t = TFieldType::ftString) {
  TStoreValue x;
  x.SetString(t, s);
  return x;
}
TStoreValue Bool(bool b) {
  TStoreValue x;
  x.SetBoolean(b);
  return x;
}

// Shorthands for the expected partial orderings.
constexpr auto kLess = std::partial_ordering::less;
constexpr auto kEqual = std::partial_ordering::equivalent;
constexpr auto kGreater = std::partial_ordering::greater;
constexpr auto kUnordered = std::partial_ordering::unordered;

TEST(StoreValueTest, ComparesWithinEachClassOfTypes) {
  const Collation collation;
  // A day number, so date and datetime values share one calendar day.
  const std::int64_t day = DayNumberFromCivil(2020, 1, 2);
  struct Case {
    TStoreValue a;
    TStoreValue b;
    std::partial_ordering expected;
    const char* what;
  };
  // Integer against float compares exactly. 2^53+1 exceeds the float 2^53 even though converting
  // the integer to double would make them equal. The int64 limits still order correctly against
  // floats beyond the int64 range. NaN is unordered against anything.
  const Case cases[] = {
      {Int(TFieldType::ftSmallint, 5), Int(TFieldType::ftInteger, 5), kEqual, "small = int"},
      {Int(TFieldType::ftWord, 7), Real(TFieldType::ftFloat, 7.5), kLess, "word < float"},
      {Real(TFieldType::ftCurrency, 7.5), Int(TFieldType::ftAutoInc, 7), kGreater, "cur > int"},
      {Int(TFieldType::ftLargeint, (std::int64_t{1} << 53) + 1),
       Real(TFieldType::ftFloat, 9007199254740992.0), kGreater, "exact above 2^53"},
      {Int(TFieldType::ftLargeint, -5), Real(TFieldType::ftFloat, -4.5), kLess, "negative"},
      {Int(TFieldType::ftLargeint, INT64_MIN), Real(TFieldType::ftFloat, -1e300), kGreater,
       "below int64"},
      {Int(TFieldType::ftLargeint, INT64_MAX), Real(TFieldType::ftFloat, 1e19), kLess,
       "above int64"},
      {Real(TFieldType::ftFloat, std::nan("")), Real(TFieldType::ftFloat, 1), kUnordered, "NaN"},
      {Int(TFieldType::ftInteger, 1), Real(TFieldType::ftFloat, std::nan("")), kUnordered,
       "int vs NaN"},
      {Int(TFieldType::ftDate, day), Real(TFieldType::ftDateTime, DateTimeValue(day, 0)), kEqual,
       "date = its midnight"},
      {Int(TFieldType::ftDate, day), Real(TFieldType::ftDateTime, DateTimeValue(day, 1)), kLess,
       "date < later that day"},
      {Int(TFieldType::ftTime, 1000), Int(TFieldType::ftTime, 999), kGreater, "times"},
      {Bool(false), Bool(true), kLess, "false < true"},
      {Str("甲子"), Str("甲子", TFieldType::ftMemo), kEqual, "string = memo"},
      {Str("a"), Str("B"), kLess, "collation, not bytes"},
      {Str("abc"), Str("ABC"), kLess, "case counts"},
      {Int(TFieldType::ftInteger, 1), Str("1"), kUnordered, "number vs string"},
      {Int(TFieldType::ftDate, day), Int(TFieldType::ftInteger, day), kUnordered, "date vs number"},
      {Bool(true), Int(TFieldType::ftInteger, 1), kUnordered, "boolean vs number"},
  };
  // The false argument keeps case significant under the collation.
  for (const Case& c : cases)
    EXPECT_EQ(CompareStoreValues(c.a, c.b, collation, false), c.expected) << c.what;
}

TEST(StoreValueTest, StringOptionsIgnoreCaseAndComparePrefixesByCharacter) {
  const Collation collation;
  EXPECT_EQ(CompareStoreValues(Str("abc"), Str("ABC"), collation, true), kEqual);
  // The fifth argument limits the comparison to that many characters, not bytes. With 1 only 甲 is
  // compared, so the values are equal; a shorter value sorts first; with 0 nothing is compared, so
  // any two strings are equal.
  EXPECT_EQ(CompareStoreValues(Str("甲子"), Str("甲丑"), collation, false, 1), kEqual);
  EXPECT_NE(CompareStoreValues(Str("甲子"), Str("甲丑"), collation, false, 2), kEqual);
  EXPECT_EQ(CompareStoreValues(Str("甲"), Str("甲子"), collation, false, 2), kLess);
  EXPECT_EQ(CompareStoreValues(Str("x"), Str("y"), collation, false, 0), kEqual);

  // Index keys: a prefix search looks at as many characters as the first value has.
  EXPECT_EQ(CompFieldValues(Str("甲"), Str("甲子"), collation, false, true), 0);
  // Without the prefix flag, the shorter 甲 sorts before 甲子.
  EXPECT_EQ(CompFieldValues(Str("甲"), Str("甲子"), collation, false, false), -1);
  EXPECT_EQ(CompFieldValues(Str("乙"), Str("甲子"), collation, false, true), 1);
  EXPECT_EQ(CompFieldValues(Str("AB"), Str("abc"), collation, true, true), 0);
  // Two NaN keys compare as 1 rather than 0.
  EXPECT_EQ(CompFieldValues(Real(TFieldType::ftFloat, std::nan("")),
                            Real(TFieldType::ftFloat, std::nan("")), collation, false, false),
            1);
  EXPECT_EQ(CompFieldValues(Int(TFieldType::ftSmallint, 3), Int(TFieldType::ftSmallint, 4),
                            collation, false, false),
            -1);
}

TEST(StoreValueTest, Utf8CountsCharactersNotBytes) {
  EXPECT_EQ(Utf8Length(""), 0u);
  EXPECT_EQ(Utf8Length("a甲子"), 3u);
  EXPECT_EQ(Utf8Length("\xFF\xFE"), 2u);
  EXPECT_EQ(Utf8Length("\xE7\x94"), 1u);  // a cut-off sequence is one character
  // Utf8Prefix counts characters and returns the whole string when the count exceeds its length.
  EXPECT_EQ(Utf8Prefix("a甲子", 2), "a甲");
  EXPECT_EQ(Utf8Prefix("a甲子", 9), "a甲子");
  EXPECT_EQ(Utf8Prefix("a甲子", 0), "");
}

TEST(StoreValueTest, ReadsAsItsKindAndReusesItsStringBuffer) {
  TStoreValue v;
  EXPECT_EQ(v.kind(), TValueKind::vkNone);
  v.SetString(TFieldType::ftString, std::string(100, 'x'));
  // Keeps the buffer of the 100-byte string so the next check can see the shorter string written
  // into the same storage.
  const char* buffer = v.AsString().data();
  v.SetString(TFieldType::ftMemo, "short");
  EXPECT_EQ(v.AsString().data(), buffer);
  EXPECT_EQ(v.type(), TFieldType::ftMemo);
  // Another kind reads as its empty value rather than failing.
  EXPECT_EQ(v.AsInteger(), 0);
  EXPECT_EQ(v.AsFloat(), 0.0);
  EXPECT_FALSE(v.AsBoolean());
  v.SetInteger(TFieldType::ftInteger, 3);
  EXPECT_EQ(v.AsString(), "");
  // AsNumber gives an integer value as a double.
  EXPECT_EQ(v.AsNumber(), 3.0);

  // ValueKindOf maps field types to their stored kind: dates as integers, datetimes as floats, and
  // ftBCD to none.
  EXPECT_EQ(ValueKindOf(TFieldType::ftDate), TValueKind::vkInteger);
  EXPECT_EQ(ValueKindOf(TFieldType::ftDateTime), TValueKind::vkFloat);
  EXPECT_EQ(ValueKindOf(TFieldType::ftOraClob), TValueKind::vkString);
  EXPECT_EQ(ValueKindOf(TFieldType::ftBCD), TValueKind::vkNone);
}

}  // namespace
}  // namespace dlr::store
