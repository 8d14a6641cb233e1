/*
 * Tests TKeyComparer, built from a Collation and a GbkCodec, which compares raw field bytes by
 * field type and whole keys field by field. Text converts UTF-8 through the codec and zero-pads to
 * a width, mimicking fixed-width stored strings. CompareValues returns -1, 0 or 1, and its extra
 * arguments select case-insensitive and prefix comparison. CompareKeys takes the index options
 * tiDescending and tiCaseInsensitive.
 */
#include "tablestore/value/key_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "field_bytes.h"
#include "tablestore/format/file_format.h"

namespace dlr::store {
namespace {

using namespace fixtures;

class KeyCompareTest : public ::testing::Test {
 protected:
  TFieldValue Text(std::string_view utf8, std::size_t width = 0) {
    auto gbk = codec_.FromUtf8(utf8);
    TFieldValue v(gbk.begin(), gbk.end());
    // Padding only grows a value; a width below the encoded length leaves it whole.
    if (width > v.size()) v.resize(width, 0);
    return v;
  }
  Collation collation_;
  base::GbkCodec codec_;
  // cmp_ is declared after collation_ and codec_, so both are built before it is initialized from
  // them.
  TKeyComparer cmp_{collation_, codec_};
};

TEST_F(KeyCompareTest, NumbersCompareByValueOfTheirType) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    TFieldType type;
    TFieldValue a, b;
    int expected;
  };
  // A NaN on either side gives 1, both ways round. A one-byte value is compared as if zero-padded
  // to its type's size, so {5} equals I32(5) and an empty value equals 0.
  const Case cases[] = {
      {TFieldType::ftSmallint, I16(-2), I16(1), -1},
      {TFieldType::ftWord, I16(-2), I16(1), 1},  // 65534 as a word
      {TFieldType::ftInteger, I32(7), I32(7), 0},
      {TFieldType::ftAutoInc, I32(8), I32(7), 1},
      {TFieldType::ftDate, I32(730000), I32(730001), -1},
      {TFieldType::ftTime, I32(1000), I32(999), 1},
      {TFieldType::ftLargeint, I64(-(std::int64_t{1} << 40)), I64(1), -1},
      {TFieldType::ftFloat, F64(1.5), F64(2.5), -1},
      {TFieldType::ftCurrency, F64(-0.0), F64(0.0), 0},
      {TFieldType::ftDateTime, F64(2e12), F64(1e12), 1},
      {TFieldType::ftFloat, F64(nan), F64(nan), 1},  // never equal, never less
      {TFieldType::ftFloat, F64(1), F64(nan), 1},
      {TFieldType::ftBoolean, I16(0), I16(1), -1},
      {TFieldType::ftBoolean, I16(2), I16(1), 0},          // any non-zero is true
      {TFieldType::ftInteger, TFieldValue{5}, I32(5), 0},  // short values pad with zeros
      {TFieldType::ftInteger, TFieldValue{}, I32(0), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(cmp_.CompareValues(c.type, c.a, c.b), c.expected)
        << static_cast<int>(c.type) << " " << &c - cases;
}

TEST_F(KeyCompareTest, StringsFollowTheCollationAndStopAtTheTerminator) {
  struct Case {
    const char* a;
    const char* b;
    bool case_insensitive;
    int expected;
  };
  // Case-sensitively "abc" sorts before "ABC"; case-insensitively they are equal, and the empty
  // string sorts before any text.
  const Case cases[] = {
      {"阿", "波", false, -1},  // pinyin order: a before bo
      {"中", "波", false, 1},  {"甲子", "甲子", false, 0}, {"abc", "ABC", false, -1},
      {"abc", "ABC", true, 0}, {"", "a", false, -1},
  };
  for (const auto& c : cases) {
    // Pad widths of 21 and 9 do not change the result because comparison stops at the zero
    // terminator; unpadded memo values give the same answers.
    EXPECT_EQ(
        cmp_.CompareValues(TFieldType::ftString, Text(c.a, 21), Text(c.b, 9), c.case_insensitive),
        c.expected)
        << c.a << " " << c.b;
    EXPECT_EQ(cmp_.CompareValues(TFieldType::ftMemo, Text(c.a), Text(c.b), c.case_insensitive),
              c.expected)
        << c.a << " " << c.b;
  }
  auto with_tail = Text("甲", 6);
  with_tail[4] = 'z';  // bytes after the terminator do not count
  EXPECT_EQ(cmp_.CompareValues(TFieldType::ftFixedChar, with_tail, Text("甲")), 0);
}

TEST_F(KeyCompareTest, PartialComparisonLooksAtThePrefixOfTheSecondValue) {
  // With the prefix flag set, "甲" matches the start of "甲子"; without it the shorter value sorts
  // first.
  EXPECT_EQ(cmp_.CompareValues(TFieldType::ftString, Text("甲"), Text("甲子"), false, true), 0);
  EXPECT_EQ(cmp_.CompareValues(TFieldType::ftString, Text("甲"), Text("甲子"), false, false), -1);
  EXPECT_EQ(cmp_.CompareValues(TFieldType::ftString, Text("ab"), Text("ABc"), true, true), 0);
  EXPECT_NE(cmp_.CompareValues(TFieldType::ftString, Text("乙"), Text("甲子"), false, true), 0);
}

TEST_F(KeyCompareTest, KeysCompareFieldByFieldHonouringIndexOptions) {
  const std::vector<TFieldType> types = {TFieldType::ftString, TFieldType::ftSmallint};
  const std::vector<TFieldValue> a = {Text("abc", 11), I16(5)};
  const std::vector<TFieldValue> b = {Text("ABC", 11), I16(3)};
  const std::vector<TFieldValue> c = {Text("abc", 11), I16(3)};
  // Worked: "abc" equals "abc", then 5 against 3 gives 1, and tiDescending flips it to -1.
  EXPECT_EQ(cmp_.CompareKeys(0, types, a, c), 1);  // first field equal, second decides
  EXPECT_EQ(cmp_.CompareKeys(tiDescending, types, a, c), -1);
  EXPECT_EQ(cmp_.CompareKeys(0, types, a, b), -1);  // "abc" before "ABC"
  // Case-insensitively the strings tie, so 5 against 3 gives 1. With b and a swapped, 3 against 5
  // gives -1, which descending order turns into 1.
  EXPECT_EQ(cmp_.CompareKeys(tiCaseInsensitive, types, a, b), 1);
  EXPECT_EQ(cmp_.CompareKeys(tiCaseInsensitive | tiDescending, types, b, a), 1);
  EXPECT_EQ(cmp_.CompareKeys(0, types, a, a), 0);
  // A key with fewer values than fields compares the missing ones as empty.
  const std::vector<TFieldValue> partial_key = {Text("abc", 11)};
  // The missing second value compares as empty, which equals I16(0) just as an empty value equals
  // zero above.
  EXPECT_EQ(cmp_.CompareKeys(0, types, partial_key, std::vector<TFieldValue>{Text("abc"), I16(0)}),
            0);
}

}  // namespace
}  // namespace dlr::store
