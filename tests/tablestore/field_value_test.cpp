/*
 * Tests the conversion of field bytes in the record format: decoding into typed values, byte-level
 * comparison with the filter's rules, text forms both ways, and the messages for text that is
 * refused. Fixtures from field_bytes build little-endian integers, doubles and GBK text.
 */
#include "tablestore/value/field_value.h"
#include "field_bytes.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tablestore/format/database_error.h"
#include "tablestore/format/file_format.h"
#include "tablestore/value/collation.h"

namespace dlr::store {
namespace {

using namespace fixtures;

TEST(FieldValueTest, RecordBytesDecodeToTheValueOfTheirType) {
  base::GbkCodec codec;
  struct Case {
    TFieldType type;
    TFieldValue bytes;
    TValueKind kind;
    std::int64_t integer;
    double real;
    std::string text;
  };
  const auto gbk = codec.FromUtf8("甲子");
  // ftWord reads its two bytes unsigned, so -3 becomes 65533. A one-byte ftInteger is widened as
  // if zero-padded. Strings stop at the first zero byte, but a memo keeps it.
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
      {TFieldType::ftString, Bytes(gbk + std::string("\0zz", 3)), TValueKind::vkString, 0, 0,
       "甲子"},  // up to the terminator
      {TFieldType::ftFixedChar, Bytes("abc"), TValueKind::vkString, 0, 0, "abc"},
      {TFieldType::ftMemo, Bytes(std::string("a\0b", 3)), TValueKind::vkString, 0, 0,
       std::string("a\0b", 3)},  // a blob is its whole content
      {TFieldType::ftBCD, Bytes("x"), TValueKind::vkString, 0, 0, "x"},  // no kind: read as text
  };
  for (const auto& c : cases) {
    TStoreValue v;
    // Every case starts from a string value, so decoding must replace both the kind and the
    // content.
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
  base::GbkCodec codec;
  Collation collation;
  // Converts UTF-8 to GBK bytes for the string cases.
  const auto gbk = [&](std::string_view s) { return Bytes(codec.FromUtf8(s)); };
  struct Case {
    TFieldType type;
    TFieldValue a, b;
    bool case_insensitive, partial;
    int expected;
  };
  // Partial matching works one way only: a shorter first operand that is a prefix compares equal,
  // but the longer one still compares greater. Case-sensitive "abc" sorts before "ABC". A memo
  // compares its whole content, NUL included, and two NaNs compare as 1, not 0.
  const Case cases[] = {
      {TFieldType::ftString, gbk("甲"), gbk("乙"), false, false, -1},  // jia before yi
      {TFieldType::ftString, gbk("甲"), gbk("甲子"), false, true, 0},  // prefix of b
      {TFieldType::ftString, gbk("甲子"), gbk("甲"), false, true, 1},
      {TFieldType::ftString, gbk("abc"), gbk("ABC"), false, false, -1},
      {TFieldType::ftString, gbk("abc"), gbk("ABC"), true, false, 0},
      {TFieldType::ftMemo, Bytes(std::string("a\0b", 3)), Bytes("a"), false, false, 1},
      {TFieldType::ftSmallint, Le(-1, 2), Le(1, 2), false, false, -1},
      {TFieldType::ftFloat, F64(std::nan("")), F64(std::nan("")), false, false, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CompFieldData(c.type, c.a, c.b, collation, codec, c.case_insensitive, c.partial),
              c.expected)
        << static_cast<int>(c.type);
}

TEST(FieldValueTest, TextFormsReadBackToTheSameBytes) {
  base::GbkCodec codec;
  struct Case {
    TFieldType type;
    std::int32_t size;
    std::string text;     // as given
    std::string printed;  // as FieldValueText gives it back
  };
  // Each case is read and printed, and the printed form must read back to the same bytes, so the
  // printed form is canonical. With size 3, only 甲 fits, because GBK gives each character two
  // bytes and the second would be split.
  const Case cases[] = {
      {TFieldType::ftString, 4, "甲子", "甲子"},
      {TFieldType::ftString, 4, "甲子丑", "甲子"},  // cut to 4 bytes at a character boundary
      {TFieldType::ftString, 3, "甲子", "甲"},
      {TFieldType::ftMemo, 0, "line 1\r\nline 2", "line 1\r\nline 2"},
      {TFieldType::ftSmallint, 0, " -32768 ", "-32768"},
      {TFieldType::ftWord, 0, "65535", "65535"},
      {TFieldType::ftInteger, 0, "+7", "7"},
      {TFieldType::ftLargeint, 0, "-9223372036854775808", "-9223372036854775808"},
      {TFieldType::ftBoolean, 0, "True", "true"},
      {TFieldType::ftBoolean, 0, "0", "false"},
      {TFieldType::ftFloat, 0, "1.25", "1.25"},
      {TFieldType::ftCurrency, 0, "-Infinity", "-Infinity"},
      {TFieldType::ftFloat, 0, "NaN", "NaN"},
      {TFieldType::ftDate, 0, "2020-2-4", "2020-02-04"},
      {TFieldType::ftDate, 0, "day:0", "day:0"},
      {TFieldType::ftTime, 0, "10:30", "10:30:00.000"},
      {TFieldType::ftTime, 0, "ms:-1", "ms:-1"},
      {TFieldType::ftDateTime, 0, "2020-02-04T01:02:03.004", "2020-02-04T01:02:03.004"},
      {TFieldType::ftDateTime, 0, "2020-02-04", "2020-02-04T00:00:00.000"},
      {TFieldType::ftDateTime, 0, "ms:-Infinity", "ms:-Infinity"},
      {TFieldType::ftGraphic, 0, "AAEC/w==", "AAEC/w=="},
  };
  for (const auto& c : cases) {
    const auto bytes = FieldValueFromText(c.type, c.size, c.text, codec);
    EXPECT_EQ(FieldValueText(c.type, bytes, codec), c.printed) << c.text;
    EXPECT_EQ(FieldValueFromText(c.type, c.size, c.printed, codec), bytes) << c.text;
  }
  // The base64 text decodes to the four bytes 0, 1, 2 and 255.
  EXPECT_EQ(FieldValueFromText(TFieldType::ftGraphic, 0, "AAEC/w==", codec),
            (TFieldValue{0, 1, 2, 255}));
}

TEST(FieldValueTest, TextThatIsNoValueOfTheTypeIsRefusedByName) {
  base::GbkCodec codec;
  struct Case {
    TFieldType type;
    std::string text;
    std::string message;
  };
  // Messages quote the text and name the type. 32768 is over Smallint's range, -1 is under Word's,
  // and Date and Time each refuse the other's form.
  const Case cases[] = {
      {TFieldType::ftSmallint, "32768", "'32768' is not a valid Smallint value"},
      {TFieldType::ftWord, "-1", "'-1' is not a valid Word value"},
      {TFieldType::ftInteger, "1.5", "'1.5' is not a valid Integer value"},
      {TFieldType::ftInteger, "", "'' is not a valid Integer value"},
      {TFieldType::ftBoolean, "yes", "'yes' is not a valid Boolean value"},
      {TFieldType::ftFloat, "1,5", "'1,5' is not a valid Float value"},
      {TFieldType::ftDate, "2020-02-30", "'2020-02-30' is not a valid Date value"},
      {TFieldType::ftDate, "10:30", "'10:30' is not a valid Date value"},
      {TFieldType::ftTime, "2020-01-01 10:30", "'2020-01-01 10:30' is not a valid Time value"},
      {TFieldType::ftDateTime, "soon", "'soon' is not a valid DateTime value"},
      {TFieldType::ftBlob, "not base64!", "'not base64!' is not a valid Blob value"},
  };
  for (const auto& c : cases) {
    try {
      FieldValueFromText(c.type, 0, c.text, codec);
      ADD_FAILURE() << c.text << " was taken";
    } catch (const DatabaseError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

}  // namespace
}  // namespace dlr::store
