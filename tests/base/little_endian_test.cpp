/*
 * Checks little-endian loading and storing of up to eight bytes at an offset, and that any range
 * reaching past the buffer throws std::out_of_range.
 */
#include "base/little_endian.h"

#include <gtest/gtest.h>

#include <array>

namespace dlr::base {
namespace {

TEST(LittleEndianTest, ReadsAndWritesTheLowByteFirst) {
  std::array<std::uint8_t, 8> bytes{};
  StoreLittleEndian(bytes, 1, 4, 0x11223344);
  EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{0, 0x44, 0x33, 0x22, 0x11, 0, 0, 0}));
  EXPECT_EQ(LoadLittleEndian(bytes, 1, 4), 0x11223344u);
  // Reading eight bytes from offset 0 sees the stored value one byte higher, so it comes back
  // multiplied by 256.
  EXPECT_EQ(LoadLittleEndian(bytes, 0, 8), 0x1122334400u);
}

TEST(LittleEndianTest, RefusesToReachPastTheBuffer) {
  std::array<std::uint8_t, 4> bytes{};
  EXPECT_THROW(LoadLittleEndian(bytes, 1, 4), std::out_of_range);
  EXPECT_THROW(LoadLittleEndian(bytes, 5, 0), std::out_of_range);
  EXPECT_THROW(StoreLittleEndian(bytes, 3, 2, 0), std::out_of_range);
  // An empty read exactly at the end is allowed, while one starting past the end is not.
  EXPECT_NO_THROW(LoadLittleEndian(bytes, 4, 0));
}

}  // namespace
}  // namespace dlr::base
