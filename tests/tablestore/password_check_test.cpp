#include "tablestore/codec/password_check.h"

#include <gtest/gtest.h>

#include "support/byte_fixtures.h"
#include "tablestore/codec/sha0.h"

namespace dlr::store {
namespace {

using testing::Bytes;

TEST(PasswordCheckTest, Base64VariantDropsTrailingZeroDigitsOfEachGroup) {
  const struct {
    Bytes input;
    const char* text;
  } cases[] = {
      {{}, ""},
      {{'a', 'b', 'c'}, "YWJj"},  // as standard Base64
      {{0x41}, "QQ=="},           // as standard Base64
      {{0x40}, "Q=="},            // standard: "QA=="
      {{0x41, 0x40}, "QU="},      // standard: "QUA="
      {{0x40, 0x00}, "Q="},       // standard: "QAA="
      {{0x00}, "=="},             // a zero group writes nothing
      {{0, 0, 0, 'a', 'b', 'c'}, "YWJj"},
      {{'a', 'b', 'c', 0x10, 0, 0, 0x41}, "YWJjEQQ=="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Base64Variant(c.input), c.text) << testing::ToHex(c.input);
  }
}

TEST(PasswordCheckTest, CheckStringIsTheDigestOfTheGbkBytes) {
  EXPECT_EQ(PasswordCheckString("secret"), Base64Variant(TShaHash::Hash("secret")));
  // 密码 is C3DC C2EB in GBK; the UTF-8 bytes must not be hashed.
  EXPECT_EQ(PasswordCheckString("密码"), Base64Variant(TShaHash::Hash("\xC3\xDC\xC2\xEB")));
  EXPECT_NE(PasswordCheckString("密码"), Base64Variant(TShaHash::Hash("密码")));
  EXPECT_EQ(PasswordCheckString(""), Base64Variant(TShaHash::Hash("")));
}

}  // namespace
}  // namespace dlr::store
