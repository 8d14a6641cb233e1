/*
 * Checks CRC-32 against the standard check values and shows that Calc over several pieces followed
 * by Done matches the one-call Hash.
 */
#include "tablestore/codec/crc32.h"

#include <gtest/gtest.h>

#include "support/byte_fixtures.h"

namespace dlr::store {
namespace {

TEST(Crc32HashTest, MatchesTheStandardCheckValues) {
  EXPECT_EQ(TCrc32Hash::Hash("123456789"), 0xCBF43926u);
  EXPECT_EQ(TCrc32Hash::Hash(""), 0u);
  EXPECT_EQ(TCrc32Hash::Hash("The quick brown fox jumps over the lazy dog"), 0x414FA339u);
}

TEST(Crc32HashTest, PiecewiseCalcEqualsOneCall) {
  const auto data = testing::RandomBytes(1000, 3);
  TCrc32Hash hash;
  // Pieces of 1, 500 and 499 bytes, so the split points fall at offsets 1 and 501.
  hash.Calc(std::span(data).first(1));
  hash.Calc(std::span(data).subspan(1, 500));
  hash.Calc(std::span(data).subspan(501));
  EXPECT_EQ(hash.Done(), TCrc32Hash::Hash(data));
  // Init resets the running value, so Done with no data gives 0, the same as Hash of an empty
  // string.
  hash.Init();
  EXPECT_EQ(hash.Done(), 0u);
}

}  // namespace
}  // namespace dlr::store
