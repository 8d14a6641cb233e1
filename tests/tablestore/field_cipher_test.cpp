/*
 * Tests the encryption manager over three named ciphers and five modes. The checks cover
 * round-trips in both the streamed and in-place forms, length preservation, and the same output
 * for the same input. Streaming must equal 4096-byte pieces enciphered with no reset in between.
 * Further checks cover progress reports, GBK keying of the password, silent wrong-password output,
 * name handling, and errors when no cipher is set. KeyedManager always sets the name, then the
 * mode, then the key.
 */
#include "tablestore/codec/field_cipher.h"
#include "error_of.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/byte_fixtures.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

using testing::Bytes;

const char* const kCipherNames[] = {"Blowfish", "Twofish", "Gost"};
constexpr TEncryptMode kModes[] = {TEncryptMode::emCTS, TEncryptMode::emCBC, TEncryptMode::emCFB,
                                   TEncryptMode::emOFB, TEncryptMode::emECB};

// The key comes last because switching to another cipher class leaves the manager unkeyed.
TEncryptMgr KeyedManager(const char* cipher, TEncryptMode mode, const char* password = "pw") {
  TEncryptMgr mgr;
  mgr.SetAlgoName(cipher);
  mgr.SetMode(mode);
  mgr.InitKey(password);
  return mgr;
}

using fixtures::ErrorOf;

TEST(EncryptMgrTest, EveryModeOfEveryCipherRoundTrips) {
  for (const char* cipher : kCipherNames) {
    for (const auto mode : kModes) {
      auto mgr = KeyedManager(cipher, mode);
      // Sizes straddle 8- and 16-byte block edges and the 4096-byte piece size, and include empty
      // input.
      for (const std::size_t size :
           {0u, 1u, 2u, 7u, 8u, 9u, 15u, 16u, 17u, 4095u, 4096u, 4097u, 10000u}) {
        // Seeding from size + 1 gives each size its own reproducible data.
        const Bytes plain = testing::RandomBytes(size, static_cast<std::uint32_t>(size) + 1);
        const auto where = std::string(cipher) + " mode " + std::to_string(static_cast<int>(mode)) +
                           " size " + std::to_string(size);
        const Bytes streamed = mgr.Encode(plain);
        // No padding is added; every mode keeps the exact length.
        ASSERT_EQ(streamed.size(), size) << where;
        EXPECT_EQ(mgr.Decode(streamed), plain) << where;

        Bytes buffer = plain;
        mgr.EncodeBuffer(buffer);
        // Encode and EncodeBuffer must produce identical bytes.
        EXPECT_EQ(buffer, streamed) << where;
        mgr.DecodeBuffer(buffer);
        EXPECT_EQ(buffer, plain) << where;
        // Anything longer than a partial block must change, except the ECB tail.
        if (size >= 16) {
          EXPECT_NE(streamed, plain) << where;
        }
      }
    }
  }
}

// A 2-byte field is shorter than any block. ECB passes it through unchanged, while CTS changes it
// and still keeps both bytes.
TEST(EncryptMgrTest, EcbLeavesAShortFieldClearWhileCtsEnciphersIt) {
  const Bytes field = {0x34, 0x12};
  for (const char* cipher : kCipherNames) {
    Bytes ecb = field;
    KeyedManager(cipher, TEncryptMode::emECB).EncodeBuffer(ecb);
    EXPECT_EQ(ecb, field) << cipher;
    Bytes cts = field;
    auto mgr = KeyedManager(cipher, TEncryptMode::emCTS);
    mgr.EncodeBuffer(cts);
    EXPECT_EQ(cts.size(), 2u);
    EXPECT_NE(cts, field) << cipher;
    mgr.DecodeBuffer(cts);
    EXPECT_EQ(cts, field) << cipher;
  }
}

// Nothing varies between calls, so equal field values always encrypt to equal bytes, both in place
// and streamed.
TEST(EncryptMgrTest, EqualValuesEncryptToEqualBytes) {
  for (const auto mode : kModes) {
    auto mgr = KeyedManager("Blowfish", mode);
    const Bytes value = testing::FromText("same value, twice");
    Bytes first = value, second = value;
    mgr.EncodeBuffer(first);
    mgr.EncodeBuffer(second);
    EXPECT_EQ(first, second) << static_cast<int>(mode);
    EXPECT_EQ(mgr.Encode(value), mgr.Encode(value)) << static_cast<int>(mode);
  }
}

TEST(EncryptMgrTest, StreamCarriesTheRegisterAcrossPieces) {
  const Bytes plain = testing::RandomBytes(10000, 99);
  for (const char* cipher : kCipherNames) {
    for (const auto mode : kModes) {
      const Bytes streamed = KeyedManager(cipher, mode).Encode(plain);

      // A bare algorithm from the built-in registry is used to rebuild the stream by hand: 10000
      // bytes go in as pieces of 4096, 4096 and 1808.
      auto algo = AlgoRegistry::BuiltIn().FindEncryptAlgo(cipher)->create();
      algo->SetMode(mode);
      algo->InitKey("pw");
      Bytes carried = plain;    // the definition: 4096-byte pieces, no reset in between
      Bytes restarted = plain;  // what a reset after every piece would give
      for (std::size_t pos = 0; pos < plain.size(); pos += 4096) {
        algo->EncodeBuffer(
            std::span(carried).subspan(pos, std::min<std::size_t>(4096, plain.size() - pos)));
      }
      // Done between the two loops resets the chaining, so the restarted run starts fresh.
      algo->Done();
      for (std::size_t pos = 0; pos < plain.size(); pos += 4096) {
        algo->EncodeBuffer(
            std::span(restarted).subspan(pos, std::min<std::size_t>(4096, plain.size() - pos)));
        algo->Done();
      }
      const auto where = std::string(cipher) + " mode " + std::to_string(static_cast<int>(mode));
      EXPECT_EQ(streamed, carried) << where;
      // ECB is excluded because its blocks do not chain, so a reset changes nothing there.
      if (mode != TEncryptMode::emECB) {
        EXPECT_NE(streamed, restarted) << where;
      }
    }
  }
}

TEST(EncryptMgrTest, StreamReportsProgressAfterEachPiece) {
  auto mgr = KeyedManager("Twofish", TEncryptMode::emCTS);
  std::vector<int> encoded, decoded;
  mgr.SetProgressEvents([&](int p) { encoded.push_back(p); }, [&](int p) { decoded.push_back(p); });
  const Bytes data = mgr.Encode(Bytes(10000, 7));
  mgr.Decode(data);
  // Percentages are truncated: 4096 of 10000 is 40.96, giving 40; 8192 gives 81; the last piece
  // gives 100.
  EXPECT_EQ(encoded, (std::vector<int>{40, 81, 100}));
  EXPECT_EQ(decoded, (std::vector<int>{40, 81, 100}));
}

TEST(EncryptMgrTest, PasswordIsHashedAsGbk) {
  // Keying the manager with the UTF-8 password must match a bare TGostCipher keyed with the GBK
  // bytes, so the manager converts the password before hashing.
  auto mgr = KeyedManager("Gost", TEncryptMode::emCTS, "密码");
  TGostCipher cipher;
  cipher.InitKey("\xC3\xDC\xC2\xEB");  // 密码 in GBK
  Bytes a = testing::RandomBytes(30, 1), b = a;
  mgr.EncodeBuffer(a);
  cipher.EncodeBuffer(b);
  EXPECT_EQ(a, b);
}

// There is no integrity check: a wrong key yields bytes of the right length but the wrong content,
// and raises no error.
TEST(EncryptMgrTest, WrongPasswordDecodesToWrongBytesSilently) {
  const Bytes plain = testing::FromText("a secret record");
  const Bytes sealed = KeyedManager("Blowfish", TEncryptMode::emCTS, "right").Encode(plain);
  const Bytes opened = KeyedManager("Blowfish", TEncryptMode::emCTS, "wrong").Decode(sealed);
  EXPECT_EQ(opened.size(), plain.size());
  EXPECT_NE(opened, plain);
}

TEST(EncryptMgrTest, AlgorithmNamesIgnoreCaseAndUnknownNamesKeepTheCurrentCipher) {
  TEncryptMgr mgr;
  EXPECT_EQ(mgr.AlgoName(), "");
  // Names are matched ignoring case, and the registered spelling is what AlgoName returns.
  mgr.SetAlgoName("bLoWfIsH");
  EXPECT_EQ(mgr.AlgoName(), "Blowfish");
  mgr.SetMode(TEncryptMode::emOFB);
  mgr.InitKey("pw");
  const Bytes sealed = mgr.Encode(testing::FromText("payload"));

  // An unknown name raises an error but keeps the current cipher, its key and its output.
  EXPECT_EQ(ErrorOf([&] { mgr.SetAlgoName("Rot13"); }),
            "Encryption algorithm module 'Rot13' not found");
  EXPECT_EQ(mgr.AlgoName(), "Blowfish");
  EXPECT_TRUE(mgr.Initialized());
  EXPECT_EQ(mgr.Encode(testing::FromText("payload")), sealed);

  // The same class again keeps its key; another class starts unkeyed in the manager's mode.
  mgr.SetAlgoName("BLOWFISH");
  EXPECT_TRUE(mgr.Initialized());
  mgr.SetAlgoName("Twofish");
  EXPECT_EQ(mgr.AlgoName(), "Twofish");
  EXPECT_FALSE(mgr.Initialized());
  EXPECT_EQ(mgr.Mode(), TEncryptMode::emOFB);
  // The message names the cipher class that has no key.
  EXPECT_EQ(ErrorOf([&] { mgr.Encode(sealed); }),
            "TTwofishCipher is not initialized call Init() or InitKey() before.");
}

TEST(EncryptMgrTest, ManagerWithoutCipherGivesGeneralError) {
  TEncryptMgr mgr;
  Bytes data(4, 0);
  // Each of the six operations raises "General error" when no cipher is set.
  for (const auto& operation : std::vector<std::function<void()>>{
           [&] { mgr.Encode(data); },
           [&] { mgr.Decode(data); },
           [&] { mgr.EncodeBuffer(data); },
           [&] { mgr.DecodeBuffer(data); },
           [&] { mgr.InitKey("pw"); },
           [&] { mgr.Done(); },
       }) {
    EXPECT_EQ(ErrorOf(operation), "General error");
  }
  EXPECT_FALSE(mgr.Initialized());
  // A mode value outside the enumeration is refused even without a cipher.
  EXPECT_THROW(mgr.SetMode(static_cast<TEncryptMode>(9)), DatabaseError);
}

}  // namespace
}  // namespace dlr::store
