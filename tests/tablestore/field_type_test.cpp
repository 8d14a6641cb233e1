/*
 * Checks field-type names and record widths. Each code from 0 to 35 that has a name is creatable
 * and reads back through FieldTypeFromName. Names ignore case but never carry the "ft" prefix.
 */
#include "tablestore/format/field_type.h"

#include <gtest/gtest.h>

namespace dlr::store {
namespace {

TEST(FieldTypeTest, NamesRoundTripIgnoringCase) {
  for (int code = 0; code <= 35; ++code) {
    const auto type = static_cast<TFieldType>(code);
    const auto name = FieldTypeName(type);
    EXPECT_EQ(IsCreatableType(type), !name.empty()) << code;
    if (!name.empty()) {
      EXPECT_EQ(FieldTypeFromName(name), type);
    }
  }
  EXPECT_EQ(FieldTypeFromName("memo"), TFieldType::ftMemo);
  EXPECT_EQ(FieldTypeFromName("ftMemo"), std::nullopt);
}

TEST(FieldTypeTest, RecordWidths) {
  // A string field takes one byte more than its declared size, while other types have fixed
  // widths. ftBCD has no width at all.
  EXPECT_EQ(FieldWidth(TFieldType::ftString, 4), 5u);
  EXPECT_EQ(FieldWidth(TFieldType::ftBoolean, 0), 2u);
  EXPECT_EQ(FieldWidth(TFieldType::ftDateTime, 0), 8u);
  EXPECT_EQ(FieldWidth(TFieldType::ftOraClob, 0), 20u);
  EXPECT_EQ(FieldWidth(TFieldType::ftBCD, 0), std::nullopt);
}

}  // namespace
}  // namespace dlr::store
