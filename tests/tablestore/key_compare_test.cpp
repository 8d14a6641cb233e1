#include "tablestore/key_compare.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tablestore/file_format.h"

namespace dlr::store {
namespace {

TFieldValue Int16(std::int16_t v) {
  TFieldValue b(2);
  PutInt16(b, 0, v);
  return b;
}
TFieldValue Int32(std::int32_t v) {
  TFieldValue b(4);
  PutInt32(b, 0, v);
  return b;
}
TFieldValue Int64(std::int64_t v) {
  TFieldValue b(8);
  PutInt64(b, 0, v);
  return b;
}
TFieldValue Double(double v) {
  TFieldValue b(8);
  PutDouble(b, 0, v);
  return b;
}

class KeyCompareTest : public ::testing::Test {
 protected:
  TFieldValue Text(std::string_view utf8, std::size_t width = 0) {
    auto gbk = codec_.FromUtf8(utf8);
    TFieldValue v(gbk.begin(), gbk.end());
    if (width > v.size()) v.resize(width, 0);
    return v;
  }
  Collation collation_;
  GbkCodec codec_;
  TKeyComparer cmp_{collation_, codec_};
};

TEST_F(KeyCompareTest, NumbersCompareByValueOfTheirType) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    TFieldType type;
    TFieldValue a, b;
    int expected;
  };
  const Case cases[] = {
      {TFieldType::ftSmallint, Int16(-2), Int16(1), -1},
      {TFieldType::ftWord, Int16(-2), Int16(1), 1},  // 65534 as a word
      {TFieldType::ftInteger, Int32(7), Int32(7), 0},
      {TFieldType::ftAutoInc, Int32(8), Int32(7), 1},
      {TFieldType::ftDate, Int32(730000), Int32(730001), -1},
      {TFieldType::ftTime, Int32(1000), Int32(999), 1},
      {TFieldType::ftLargeint, Int64(-(std::int64_t{1} << 40)), Int64(1), -1},
      {TFieldType::ftFloat, Double(1.5), Double(2.5), -1},
      {TFieldType::ftCurrency, Double(-0.0), Double(0.0), 0},
      {TFieldType::ftDateTime, Double(2e12), Double(1e12), 1},
      {TFieldType::ftFloat, Double(nan), Double(nan), 1},  // never equal, never less
      {TFieldType::ftFloat, Double(1), Double(nan), 1},
      {TFieldType::ftBoolean, Int16(0), Int16(1), -1},
      {TFieldType::ftBoolean, Int16(2), Int16(1), 0},        // any non-zero is true
      {TFieldType::ftInteger, TFieldValue{5}, Int32(5), 0},  // short values pad with zeros
      {TFieldType::ftInteger, TFieldValue{}, Int32(0), 0},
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
  const Case cases[] = {
      {"阿", "波", false, -1},  // pinyin order: a before bo
      {"中", "波", false, 1},  {"甲子", "甲子", false, 0}, {"abc", "ABC", false, -1},
      {"abc", "ABC", true, 0}, {"", "a", false, -1},
  };
  for (const auto& c : cases) {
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
  EXPECT_EQ(cmp_.CompareValues(TFieldType::ftString, Text("甲"), Text("甲子"), false, true), 0);
  EXPECT_EQ(cmp_.CompareValues(TFieldType::ftString, Text("甲"), Text("甲子"), false, false), -1);
  EXPECT_EQ(cmp_.CompareValues(TFieldType::ftString, Text("ab"), Text("ABc"), true, true), 0);
  EXPECT_NE(cmp_.CompareValues(TFieldType::ftString, Text("乙"), Text("甲子"), false, true), 0);
}

TEST_F(KeyCompareTest, KeysCompareFieldByFieldHonouringIndexOptions) {
  const std::vector<TFieldType> types = {TFieldType::ftString, TFieldType::ftSmallint};
  const std::vector<TFieldValue> a = {Text("abc", 11), Int16(5)};
  const std::vector<TFieldValue> b = {Text("ABC", 11), Int16(3)};
  const std::vector<TFieldValue> c = {Text("abc", 11), Int16(3)};
  EXPECT_EQ(cmp_.CompareKeys(0, types, a, c), 1);  // first field equal, second decides
  EXPECT_EQ(cmp_.CompareKeys(tiDescending, types, a, c), -1);
  EXPECT_EQ(cmp_.CompareKeys(0, types, a, b), -1);  // "abc" before "ABC"
  EXPECT_EQ(cmp_.CompareKeys(tiCaseInsensitive, types, a, b), 1);
  EXPECT_EQ(cmp_.CompareKeys(tiCaseInsensitive | tiDescending, types, b, a), 1);
  EXPECT_EQ(cmp_.CompareKeys(0, types, a, a), 0);
  // A key with fewer values than fields compares the missing ones as empty.
  const std::vector<TFieldValue> partial_key = {Text("abc", 11)};
  EXPECT_EQ(
      cmp_.CompareKeys(0, types, partial_key, std::vector<TFieldValue>{Text("abc"), Int16(0)}), 0);
}

}  // namespace
}  // namespace dlr::store
