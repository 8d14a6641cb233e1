#include "tablestore/field_value.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tablestore/collation.h"
#include "tablestore/file_format.h"

namespace dlr::store {
namespace {

TFieldValue Le(std::int64_t v, std::size_t width) {
  TFieldValue b(width);
  for (std::size_t i = 0; i < width; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}
TFieldValue F64(double v) {
  TFieldValue b(8);
  PutDouble(b, 0, v);
  return b;
}
TFieldValue Raw(std::string_view s) {
  return TFieldValue(s.begin(), s.end());
}

TEST(FieldValueTest, RecordBytesDecodeToTheValueOfTheirType) {
  GbkCodec codec;
  struct Case {
    TFieldType type;
    TFieldValue bytes;
    TValueKind kind;
    std::int64_t integer;
    double real;
    std::string text;
  };
  const auto gbk = codec.FromUtf8("甲子");
  const Case cases[] = {
      {TFieldType::ftSmallint, Le(-3, 2), TValueKind::vkInteger, -3, 0, ""},
      {TFieldType::ftWord, Le(-3, 2), TValueKind::vkInteger, 65533, 0, ""},
      {TFieldType::ftInteger, Le(-70000, 4), TValueKind::vkInteger, -70000, 0, ""},
      {TFieldType::ftAutoInc, Le(9, 4), TValueKind::vkInteger, 9, 0, ""},
      {TFieldType::ftDate, Le(737459, 4), TValueKind::vkInteger, 737459, 0, ""},
      {TFieldType::ftTime, Le(61234, 4), TValueKind::vkInteger, 61234, 0, ""},
      {TFieldType::ftLargeint, Le(-(std::int64_t{1} << 40), 8), TValueKind::vkInteger,
       -(std::int64_t{1} << 40), 0, ""},
      {TFieldType::ftInteger, TFieldValue{5}, TValueKind::vkInteger, 5, 0, ""},  // short: padded
      {TFieldType::ftFloat, F64(1.25), TValueKind::vkFloat, 0, 1.25, ""},
      {TFieldType::ftDateTime, F64(2e12), TValueKind::vkFloat, 0, 2e12, ""},
      {TFieldType::ftString, Raw(gbk + std::string("\0zz", 3)), TValueKind::vkString, 0, 0,
       "甲子"},  // up to the terminator
      {TFieldType::ftFixedChar, Raw("abc"), TValueKind::vkString, 0, 0, "abc"},
      {TFieldType::ftMemo, Raw(std::string("a\0b", 3)), TValueKind::vkString, 0, 0,
       std::string("a\0b", 3)},  // a blob is its whole content
      {TFieldType::ftBCD, Raw("x"), TValueKind::vkString, 0, 0, "x"},  // no kind: read as text
  };
  for (const auto& c : cases) {
    TStoreValue v;
    v.SetString(TFieldType::ftString, "previous");
    DecodeFieldValue(c.type, c.bytes, codec, v);
    const auto label = "type " + std::to_string(static_cast<int>(c.type));
    ASSERT_EQ(v.kind(), c.kind) << label;
    EXPECT_EQ(v.AsInteger(), c.integer) << label;
    EXPECT_EQ(v.AsFloat(), c.real) << label;
    EXPECT_EQ(v.AsString(), c.text) << label;
  }
  TStoreValue b;
  DecodeFieldValue(TFieldType::ftBoolean, Le(2, 2), codec, b);
  EXPECT_TRUE(b.AsBoolean());  // any non-zero is true
}

TEST(FieldValueTest, CompFieldDataFollowsTheFilterComparison) {
  GbkCodec codec;
  Collation collation;
  const auto gbk = [&](std::string_view s) { return Raw(codec.FromUtf8(s)); };
  struct Case {
    TFieldType type;
    TFieldValue a, b;
    bool case_insensitive, partial;
    int expected;
  };
  const Case cases[] = {
      {TFieldType::ftString, gbk("甲"), gbk("乙"), false, false, -1},  // jia before yi
      {TFieldType::ftString, gbk("甲"), gbk("甲子"), false, true, 0},  // prefix of b
      {TFieldType::ftString, gbk("甲子"), gbk("甲"), false, true, 1},
      {TFieldType::ftString, gbk("abc"), gbk("ABC"), false, false, -1},
      {TFieldType::ftString, gbk("abc"), gbk("ABC"), true, false, 0},
      {TFieldType::ftMemo, Raw(std::string("a\0b", 3)), Raw("a"), false, false, 1},
      {TFieldType::ftSmallint, Le(-1, 2), Le(1, 2), false, false, -1},
      {TFieldType::ftFloat, F64(std::nan("")), F64(std::nan("")), false, false, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompFieldData(c.type, c.a, c.b, collation, codec, c.case_insensitive, c.partial),
              c.expected)
        << static_cast<int>(c.type);
}

}  // namespace
}  // namespace dlr::store
