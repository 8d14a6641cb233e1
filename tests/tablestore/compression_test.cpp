/*
 * Tests the compression manager with the ZLIB algorithm. It checks that data round-trips at every
 * level and that the encoded form is a little-endian 32-bit length followed by either a zlib
 * stream or, when deflating does not shrink the input, the raw bytes under a negated length.
 * Expected streams come from zlib's own compress2, so the layout is checked byte for byte. Corrupt
 * inputs are made from one good encoding by truncating it, flipping bits or forging the prefix,
 * and each must raise "Compressed data is corrupt".
 */
#include "tablestore/codec/compression.h"
#include "error_of.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <string>
#include <vector>

#include "support/byte_fixtures.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

using testing::Bytes;

// The four levels the round-trip test walks; the level cast from 4 in the last test lies outside
// this set.
constexpr TCompressLevel kLevels[] = {TCompressLevel::clMaximum, TCompressLevel::clNormal,
                                      TCompressLevel::clFast, TCompressLevel::clSuperFast};

// The algorithm name is set before the level, and the manager is returned by value so each caller
// gets its own.
TCompressMgr ZlibManager(TCompressLevel level = TCompressLevel::clNormal) {
  TCompressMgr mgr;
  mgr.SetAlgoName("ZLIB");
  mgr.SetLevel(level);
  return mgr;
}

// Repeats one 43-byte UTF-8 line (twelve three-byte characters, five spaces, CRLF) until there are
// at least size bytes. The result is highly compressible.
Bytes Repetitive(std::size_t size) {
  const std::string line = "甲子 乙丑 丙寅 丁卯 戊辰 己巳\r\n";
  Bytes out;
  while (out.size() < size) out.insert(out.end(), line.begin(), line.end());
  // Trims the overshoot, so the cut may fall inside a character: 5000 bytes needs 117 copies (5031
  // bytes), cut back by 31.
  out.resize(size);
  return out;
}

// Reads the first four bytes as a little-endian unsigned value and reinterprets it as signed, so
// FF FF FF FF gives -1; a negative prefix marks stored, undeflated data.
std::int32_t Prefix(const Bytes& encoded) {
  std::uint32_t u = 0;
  // For example, bytes 88 13 00 00 give 0x1388, which is 5000.
  for (int i = 0; i < 4; ++i) u |= std::uint32_t{encoded[static_cast<std::size_t>(i)]} << (8 * i);
  return static_cast<std::int32_t>(u);
}

// The inverse of Prefix, used to forge prefixes over arbitrary bodies: -10 is written as F6 FF FF
// FF, then rest is appended unchanged.
Bytes WithPrefix(std::int32_t n, const Bytes& rest) {
  Bytes out;
  out.reserve(4 + rest.size());
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(n) >> (8 * i)));
  }
  for (const auto b : rest) out.push_back(b);
  return out;
}

// Reference deflate through zlib itself. The buffer is sized by compressBound and then shrunk to
// the length compress2 reports. A non-Z_OK result records a failure without stopping the test.
Bytes ZlibStream(const Bytes& data, int level) {
  Bytes out(compressBound(data.size()));
  uLongf size = out.size();
  EXPECT_EQ(compress2(out.data(), &size, data.data(), data.size(), level), Z_OK);
  out.resize(size);
  return out;
}

using fixtures::ErrorOf;

TEST(CompressMgrTest, EveryLevelRoundTrips) {
  const Bytes inputs[] = {
      {}, {0x42}, Repetitive(5000), testing::RandomBytes(5000, 1), Repetitive(300000)};
  for (const auto level : kLevels) {
    auto mgr = ZlibManager(level);
    for (const auto& input : inputs) {
      EXPECT_EQ(mgr.Decode(mgr.Encode(input)), input)
          << "level " << static_cast<int>(level) << " size " << input.size();
    }
  }
}

// Besides the 5000-byte length, the body after the prefix must equal compress2's output at the
// mapped zlib level. Per the table, clFast and clSuperFast both map to level 1, and clNormal maps
// to zlib's default.
TEST(CompressMgrTest, CompressibleDataIsLengthThenZlibStreamOfTheLevel) {
  const Bytes data = Repetitive(5000);
  const struct {
    TCompressLevel level;
    int zlib_level;
  } cases[] = {
      {TCompressLevel::clMaximum, 9},
      {TCompressLevel::clNormal, Z_DEFAULT_COMPRESSION},
      {TCompressLevel::clFast, 1},
      {TCompressLevel::clSuperFast, 1},
  };
  for (const auto& c : cases) {
    const Bytes encoded = ZlibManager(c.level).Encode(data);
    EXPECT_EQ(Prefix(encoded), 5000);
    EXPECT_EQ(Bytes(encoded.begin() + 4, encoded.end()), ZlibStream(data, c.zlib_level))
        << "level " << static_cast<int>(c.level);
  }
}

// When deflating would not shrink the data, the prefix is minus its size and the body is the input
// verbatim. One byte can never shrink because a zlib stream adds a header and trailer, random
// bytes do not deflate, and a stream that is already deflated does not either.
TEST(CompressMgrTest, IncompressibleDataIsStoredWithANegativeLength) {
  // Random letters deflate well, and what they deflate to does not deflate again.
  Bytes letters = testing::RandomBytes(5000, 3);
  // Folds each random byte into one of the 26 lowercase letters, so the text is compressible
  // before ZlibStream turns it into incompressible input.
  for (auto& b : letters) b = static_cast<std::uint8_t>('a' + b % 26);
  auto mgr = ZlibManager();
  for (const Bytes& data : {Bytes{0x42}, testing::RandomBytes(1000, 2), ZlibStream(letters, 9)}) {
    const Bytes encoded = mgr.Encode(data);
    EXPECT_EQ(Prefix(encoded), -static_cast<std::int32_t>(data.size()));
    EXPECT_EQ(Bytes(encoded.begin() + 4, encoded.end()), data);
    EXPECT_EQ(mgr.Decode(encoded), data);
  }
}

TEST(CompressMgrTest, EmptyDataEncodesToNothing) {
  auto mgr = ZlibManager();
  // Empty input encodes to zero bytes, with no length prefix at all, and zero bytes decode back to
  // empty.
  EXPECT_TRUE(mgr.Encode(Bytes{}).empty());
  EXPECT_TRUE(mgr.Decode(Bytes{}).empty());
}

TEST(CompressMgrTest, CorruptDataIsReportedNotReturned) {
  const Bytes data = Repetitive(5000);
  const Bytes good = ZlibManager().Encode(data);
  // The bare zlib stream of the good encoding, with its 4-byte prefix dropped, reused below under
  // forged prefixes.
  const Bytes stream(good.begin() + 4, good.end());
  Bytes damaged = good;
  damaged[good.size() / 2] ^= 0x55;
  Bytes bad_checksum = good;
  // Flipping the last bit hits the Adler-32 trailer that ends every zlib stream, so only the
  // checksum disagrees.
  bad_checksum.back() ^= 1;
  const struct {
    const char* what;
    Bytes encoded;
  } cases[] = {
      {"shorter than its length prefix", {0x10, 0x00}},
      {"stream cut short", Bytes(good.begin(), good.end() - 10)},
      {"stream without its checksum", Bytes(good.begin(), good.end() - 4)},
      {"damaged stream", damaged},
      {"wrong checksum", bad_checksum},
      {"not a zlib stream", WithPrefix(100, testing::FromText("plain text, not deflated"))},
      {"length beyond what the stream holds", WithPrefix(5001, stream)},
      {"absurd length", WithPrefix(0x7FFFFFFF, stream)},
      {"length short of what the stream holds", WithPrefix(4999, stream)},
      {"stored data cut short", WithPrefix(-10, {1, 2, 3})},
      {"most negative length", WithPrefix(INT32_MIN, {1, 2, 3})},
  };
  auto mgr = ZlibManager();
  for (const auto& c : cases) {
    // ErrorOf returns "(no error)" when Decode succeeds, so a corrupt input that decodes quietly
    // fails the expectation.
    EXPECT_EQ(ErrorOf([&] { mgr.Decode(c.encoded); }), "Compressed data is corrupt") << c.what;
  }
}

// A new manager has an empty name and the clNormal level. Names are stored in upper case, and a
// name that is not found raises an error while leaving ZLIB in place and still working.
TEST(CompressMgrTest, AlgorithmNamesIgnoreCaseAndUnknownNamesKeepTheCurrentOne) {
  TCompressMgr mgr;
  EXPECT_EQ(mgr.AlgoName(), "");
  EXPECT_EQ(mgr.Level(), TCompressLevel::clNormal);
  mgr.SetAlgoName("zlib");
  EXPECT_EQ(mgr.AlgoName(), "ZLIB");
  EXPECT_EQ(ErrorOf([&] { mgr.SetAlgoName("LZMA"); }),
            "Compression algorithm module 'LZMA' not found");
  EXPECT_EQ(mgr.AlgoName(), "ZLIB");
  const Bytes data = Repetitive(100);
  EXPECT_EQ(mgr.Decode(mgr.Encode(data)), data);
}

TEST(CompressMgrTest, ManagerWithoutAlgorithmGivesGeneralError) {
  TCompressMgr mgr;
  const Bytes data = Repetitive(10);
  // Without an algorithm, both directions raise "General error", even on data that is not empty.
  EXPECT_EQ(ErrorOf([&] { mgr.Encode(data); }), "General error");
  EXPECT_EQ(ErrorOf([&] { mgr.Decode(data); }), "General error");
}

TEST(CompressMgrTest, RejectsALevelOutsideTheFour) {
  auto mgr = ZlibManager(TCompressLevel::clFast);
  // The rejected level leaves the earlier clFast setting in place.
  EXPECT_THROW(mgr.SetLevel(static_cast<TCompressLevel>(4)), DatabaseError);
  EXPECT_EQ(mgr.Level(), TCompressLevel::clFast);
}

}  // namespace
}  // namespace dlr::store
