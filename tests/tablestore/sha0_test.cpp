#include "tablestore/codec/sha0.h"

#include <gtest/gtest.h>

#include "support/byte_fixtures.h"

namespace dlr::store {
namespace {

using testing::FromText;
using testing::ToHex;

TEST(ShaHashTest, MatchesPublishedSha0Digests) {
  const struct {
    std::string message;
    const char* digest;
  } cases[] = {
      {"abc", "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880"},
      // 56 bytes: the length no longer fits the first block, so padding spills into a second.
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "d2516ee1acfa5baf33dfc1c471e438449ef134c8"},
      {"", "f96cea198ad1dd5617ac084a3d92c6107708c0ef"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ToHex(TShaHash::Hash(c.message)), c.digest) << '"' << c.message << '"';
  }
}

TEST(ShaHashTest, PiecewiseCalcEqualsOneCall) {
  const auto message = testing::RandomBytes(200, 7);
  const auto whole = TShaHash::Hash(message);
  // Every split point, so that pieces end inside, at and across the 64-byte block boundary.
  for (std::size_t split = 0; split <= message.size(); ++split) {
    TShaHash hash;
    hash.Calc(std::span(message).first(split));
    hash.Calc(std::span(message).subspan(split));
    EXPECT_EQ(hash.Done(), whole) << split;
  }
}

TEST(ShaHashTest, InitStartsANewMessage) {
  TShaHash hash;
  hash.Calc(FromText("something else"));
  hash.Init();
  hash.Calc(FromText("abc"));
  EXPECT_EQ(ToHex(hash.Done()), "0164b8a914cd2a5e74c4f7ff082c4d97f1edf880");
}

}  // namespace
}  // namespace dlr::store
