/*
 * Tests the store's block ciphers and chaining modes. Each cipher is checked against known block
 * vectors, GOST against a reference built here from the store's substitution table, short and long
 * keys against zero-padded and cut ones, all five modes against a block-by-block reference, split
 * buffers against whole ones, password keying against an SHA-0 digest key, and an unkeyed cipher
 * or an out-of-range mode against the errors expected. kCiphers gives one factory per cipher so
 * the mode tests run over all three. Chaining state carries over from one EncodeBuffer or
 * DecodeBuffer call to the next until Done, so each run in these tests ends with Done.
 */
#include "tablestore/codec/cipher_modes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <functional>
#include <memory>
#include <random>

#include "support/byte_fixtures.h"
#include "tablestore/codec/sha0.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

using testing::Bytes;
using testing::FromHex;
using testing::ToHex;

using CipherFactory = std::function<std::unique_ptr<TEncrypt>()>;

struct NamedCipher {
  const char* name;
  CipherFactory create;
};

// The names must equal each cipher's ClassName, because RefusesToWorkBeforeItIsKeyed builds the
// expected error text from them.
const NamedCipher kCiphers[] = {
    {"TBlowfishCipher", [] { return std::make_unique<TBlowfishCipher>(); }},
    {"TTwofishCipher", [] { return std::make_unique<TTwofishCipher>(); }},
    {"TGostCipher", [] { return std::make_unique<TGostCipher>(); }},
};

constexpr TEncryptMode kModes[] = {TEncryptMode::emCTS, TEncryptMode::emCBC, TEncryptMode::emCFB,
                                   TEncryptMode::emOFB, TEncryptMode::emECB};

TEST(EncryptTest, BlockCiphersMatchPublishedVectors) {
  const struct {
    CipherFactory create;
    const char* key;
    const char* plain;
    const char* cipher;
  } cases[] = {
      // Blowfish, Eric Young's vectors.
      {kCiphers[0].create, "0000000000000000", "0000000000000000", "4ef997456198dd78"},
      {kCiphers[0].create, "ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
      {kCiphers[0].create, "3000000000000000", "1000000000000001", "7d856f9a613063f2"},
      {kCiphers[0].create, "0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
      {kCiphers[0].create, "fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
      {kCiphers[0].create, "f0e1d2c3b4a5968778695a4b3c2d1e0f0011223344556677", "fedcba9876543210",
       "05044b62fa52d080"},
      // Twofish, the 128-, 192- and 256-bit vectors of its designers.
      {kCiphers[1].create, "00000000000000000000000000000000", "00000000000000000000000000000000",
       "9f589f5cf6122c32b6bfec2f2ae8c35a"},
      {kCiphers[1].create, "0123456789abcdeffedcba98765432100011223344556677",
       "00000000000000000000000000000000", "cfd1d2e5a9be9cdf501f13b892bd2248"},
      {kCiphers[1].create, "0123456789abcdeffedcba987654321000112233445566778899aabbccddeeff",
       "00000000000000000000000000000000", "37527be0052334b89f0cfccae87cfa20"},
      // GOST 28147-89 with the GOST R 34.11-94 test parameters.
      {kCiphers[2].create, "be5ec2006cff9dcf52354959f1ff0cbfe95061b5a648c10387069c25997c0672",
       "0df82802b741a292", "07f9027df7f7df89"},
      {kCiphers[2].create, "b385272ac8d72a5a8b344bc80363ac4d09bf58f41f540624cbcb8fdcf55307d7",
       "1354ee9c0a11cd4c", "4fb50536f960a7b1"},
  };
  // Each block is encrypted and then decrypted in place, which checks both directions and the use
  // of one buffer as both input and output.
  for (const auto& c : cases) {
    auto cipher = c.create();
    cipher->Init(FromHex(c.key));
    Bytes block = FromHex(c.plain);
    cipher->EncryptBlock(block.data(), block.data());
    EXPECT_EQ(ToHex(block), c.cipher) << cipher->ClassName() << " key " << c.key;
    cipher->DecryptBlock(block.data(), block.data());
    EXPECT_EQ(ToHex(block), c.plain) << cipher->ClassName() << " key " << c.key;
  }
}

// GOST 28147-89 written out from the store's substitution table: K1 acts on the lowest four
// bits of the round value, K8 on the highest; the round rotates the substituted word left by
// 11; the key words go 1..8 three times, then 8..1.
std::array<std::uint8_t, 8> ReferenceGost(const std::array<std::uint8_t, 32>& key,
                                          const std::array<std::uint8_t, 8>& in) {
  static constexpr std::uint8_t kBoxes[8][16] = {
      {4, 10, 9, 2, 13, 8, 0, 14, 6, 11, 1, 12, 7, 15, 5, 3},
      {14, 11, 4, 12, 6, 13, 15, 10, 2, 3, 8, 1, 0, 7, 5, 9},
      {5, 8, 1, 13, 10, 3, 4, 2, 14, 15, 12, 7, 6, 0, 9, 11},
      {7, 13, 10, 1, 0, 8, 9, 15, 14, 4, 6, 12, 11, 2, 5, 3},
      {6, 12, 7, 1, 5, 15, 13, 8, 4, 10, 9, 14, 0, 3, 11, 2},
      {4, 11, 10, 0, 7, 2, 1, 13, 3, 6, 8, 5, 9, 12, 15, 14},
      {13, 11, 4, 1, 3, 15, 5, 9, 0, 10, 14, 7, 6, 8, 2, 12},
      {1, 15, 13, 0, 5, 7, 10, 4, 9, 2, 3, 14, 6, 11, 8, 12},
  };
  // Reads four bytes as a little-endian word.
  const auto load = [](const std::uint8_t* p) {
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
           std::uint32_t{p[3]} << 24;
  };
  const auto round = [](std::uint32_t x) {
    std::uint32_t s = 0;
    for (int box = 0; box < 8; ++box)
      s |= std::uint32_t{kBoxes[box][(x >> (4 * box)) & 15]} << (4 * box);
    return std::rotl(s, 11);
  };
  std::uint32_t n1 = load(in.data());
  std::uint32_t n2 = load(in.data() + 4);
  for (int r = 0; r < 32; ++r) {
    // Rounds 0 to 23 use key words 0 to 7 three times, and rounds 24 to 31 use them in reverse: r
    // = 24 gives 7, and r = 31 gives 0.
    const int k = r < 24 ? r % 8 : 7 - r % 8;
    const std::uint32_t next = n2 ^ round(n1 + load(key.data() + 4 * k));
    n2 = n1;
    n1 = next;
  }
  // The last round does not exchange the halves.
  std::array<std::uint8_t, 8> out{};
  // The loop has swapped after the last round as well, so writing n2 first undoes that swap.
  for (int i = 0; i < 4; ++i) {
    out[i] = static_cast<std::uint8_t>(n2 >> (8 * i));
    out[4 + i] = static_cast<std::uint8_t>(n1 >> (8 * i));
  }
  return out;
}

TEST(EncryptTest, GostUsesTheStoreSubstitutionTable) {
  // A fixed seed keeps the 200 random keys and blocks the same on every run.
  std::mt19937 gen(2024);
  TGostCipher gost;
  for (int trial = 0; trial < 200; ++trial) {
    std::array<std::uint8_t, 32> key{};
    std::array<std::uint8_t, 8> block{};
    for (auto& b : key) b = static_cast<std::uint8_t>(gen());
    for (auto& b : block) b = static_cast<std::uint8_t>(gen());
    gost.Init(key);
    std::array<std::uint8_t, 8> out{};
    gost.EncryptBlock(block.data(), out.data());
    ASSERT_EQ(ToHex(out), ToHex(ReferenceGost(key, block))) << "trial " << trial;
  }
}

// A 20-byte key must act like its zero-padded 24-byte form for Twofish and 32-byte form for GOST.
// For Blowfish, bytes past 56 are ignored, and an empty key throws.
TEST(EncryptTest, ShortKeysArePaddedWithZerosAndLongKeysCut) {
  const Bytes key20 = testing::RandomBytes(20, 11);
  const Bytes block = testing::RandomBytes(16, 12);
  const auto encrypt = [&](TEncrypt& cipher, const Bytes& key) {
    cipher.Init(key);
    Bytes out(cipher.BlockSize());
    cipher.EncryptBlock(block.data(), out.data());
    return out;
  };
  const auto padded = [&](std::size_t size) {
    Bytes key = key20;
    key.resize(size, 0);
    return key;
  };
  TTwofishCipher twofish;
  EXPECT_EQ(encrypt(twofish, key20), encrypt(twofish, padded(24)));  // a 192-bit key
  TGostCipher gost;
  EXPECT_EQ(encrypt(gost, key20), encrypt(gost, padded(32)));
  Bytes long_key = testing::RandomBytes(70, 13);
  TBlowfishCipher blowfish;
  const auto with_long_key = encrypt(blowfish, long_key);
  long_key.resize(56);
  EXPECT_EQ(with_long_key, encrypt(blowfish, long_key));
  EXPECT_THROW(blowfish.Init(Bytes{}), DatabaseError);
}

// The modes as the store defines them, block by block, starting from the initial vector (the
// encryption of a block of 0xFF bytes).
Bytes ReferenceEncode(const TEncrypt& cipher, TEncryptMode mode, Bytes data) {
  const std::size_t bs = cipher.BlockSize();
  const auto E = [&](Bytes x) {
    cipher.EncryptBlock(x.data(), x.data());
    return x;
  };
  // The initial vector is the encryption of an all-0xFF block, so it depends on the key.
  Bytes f = E(Bytes(bs, 0xFF));
  const bool bytewise = mode == TEncryptMode::emCFB || mode == TEncryptMode::emOFB;
  // CTS, CBC and ECB process whole blocks first; CFB and OFB go byte by byte over everything. For
  // example, with an 8-byte block and 17 bytes, full is 16 and one byte is left over.
  const std::size_t full = bytewise ? 0 : data.size() / bs * bs;
  for (std::size_t pos = 0; pos < full; pos += bs) {
    Bytes p(data.begin() + pos, data.begin() + pos + bs);
    Bytes c;
    if (mode == TEncryptMode::emECB) {
      c = E(p);
    } else {
      for (std::size_t i = 0; i < bs; ++i) p[i] ^= f[i];
      c = E(p);
      // CTS feeds back the running vector XORed with the ciphertext, while CBC feeds back the
      // ciphertext itself.
      if (mode == TEncryptMode::emCTS) {
        for (std::size_t i = 0; i < bs; ++i) f[i] ^= c[i];
      } else {
        f = c;
      }
    }
    std::copy(c.begin(), c.end(), data.begin() + pos);
  }
  // In CTS and CBC, a tail shorter than a block is XORed with the encryption of the running
  // vector. In ECB, no branch touches the tail, so it stays as it was.
  if (mode == TEncryptMode::emCTS || mode == TEncryptMode::emCBC) {
    if (full < data.size()) {
      const Bytes t = E(f);
      for (std::size_t i = full; i < data.size(); ++i) data[i] ^= t[i - full];
    }
  } else if (bytewise) {
    // Each byte is XORed with the first byte of E(f). The register then shifts by one byte, taking
    // in the ciphertext byte for CFB and the keystream byte for OFB.
    for (auto& byte : data) {
      const Bytes t = E(f);
      byte ^= t[0];
      f.erase(f.begin());
      f.push_back(mode == TEncryptMode::emCFB ? byte : t[0]);
    }
  }
  return data;
}

TEST(EncryptTest, ModesFollowTheirDefinitions) {
  for (const auto& named : kCiphers) {
    auto cipher = named.create();
    cipher->InitKey("mode check");
    for (const auto mode : kModes) {
      cipher->SetMode(mode);
      // The sizes fall below, on and just past the 8-byte blocks of Blowfish and GOST and the
      // 16-byte block of Twofish.
      for (const std::size_t size : {1u, 2u, 7u, 8u, 9u, 16u, 17u, 40u, 41u}) {
        Bytes data = testing::RandomBytes(size, static_cast<std::uint32_t>(size));
        // ReferenceEncode works on its own copy, taken before EncodeBuffer changes data in place.
        const Bytes expected = ReferenceEncode(*cipher, mode, data);
        cipher->EncodeBuffer(data);
        // Done resets the chaining, so the next size starts again from the initial vector.
        cipher->Done();
        EXPECT_EQ(ToHex(data), ToHex(expected))
            << named.name << " mode " << static_cast<int>(mode) << " size " << size;
      }
    }
  }
}

TEST(EncryptTest, SuccessiveBuffersContinueUntilDone) {
  for (const auto& named : kCiphers) {
    auto cipher = named.create();
    cipher->InitKey("piecewise");
    for (const auto mode : kModes) {
      cipher->SetMode(mode);
      const Bytes plain = testing::RandomBytes(100, 21);
      Bytes whole = plain;
      cipher->EncodeBuffer(whole);
      cipher->Done();
      // Splitting at a block boundary must not change anything in any mode.
      Bytes pieces = plain;
      // Four blocks (32 or 64 of the 100 bytes) place the split on a block boundary.
      const std::size_t split = 4 * cipher->BlockSize();
      cipher->EncodeBuffer(std::span(pieces).first(split));
      cipher->EncodeBuffer(std::span(pieces).subspan(split));
      cipher->Done();
      EXPECT_EQ(whole, pieces) << named.name << " mode " << static_cast<int>(mode);
      // Decoding in the same two pieces must give back the plaintext.
      cipher->DecodeBuffer(std::span(pieces).first(split));
      cipher->DecodeBuffer(std::span(pieces).subspan(split));
      cipher->Done();
      EXPECT_EQ(pieces, plain) << named.name << " mode " << static_cast<int>(mode);
    }
  }
}

TEST(EncryptTest, InitKeyKeysWithTheSha0DigestOfThePassword) {
  for (const auto& named : kCiphers) {
    auto by_password = named.create();
    auto by_digest = named.create();
    by_password->InitKey("secret");
    // SHA-0 gives a 20-byte digest, which the key-padding rules above then widen or keep according
    // to the cipher.
    const auto digest = TShaHash::Hash("secret");
    by_digest->Init(digest);
    Bytes a = testing::RandomBytes(37, 4), b = a;
    by_password->EncodeBuffer(a);
    by_digest->EncodeBuffer(b);
    EXPECT_EQ(a, b) << named.name;
    EXPECT_TRUE(by_password->Initialized());
  }
}

TEST(EncryptTest, RefusesToWorkBeforeItIsKeyed) {
  for (const auto& named : kCiphers) {
    auto cipher = named.create();
    EXPECT_FALSE(cipher->Initialized());
    Bytes data(10, 1);
    const std::string expected =
        std::string(named.name) + " is not initialized call Init() or InitKey() before.";
    for (const auto& operation : std::vector<std::function<void()>>{
             [&] { cipher->EncodeBuffer(data); },
             [&] { cipher->DecodeBuffer(data); },
             [&] { cipher->EncryptBlock(data.data(), data.data()); },
         }) {
      // Each refused call must throw DatabaseError with exactly this text. A call that returns
      // normally is a failure.
      try {
        operation();
        ADD_FAILURE() << named.name << ": no error";
      } catch (const DatabaseError& e) {
        EXPECT_EQ(e.what(), expected);
      }
    }
    // The refused calls must leave the buffer untouched.
    EXPECT_EQ(data, Bytes(10, 1)) << "data touched by a refused call";
  }
}

TEST(EncryptTest, RejectsAModeOutsideTheFive) {
  TBlowfishCipher cipher;
  EXPECT_THROW(cipher.SetMode(static_cast<TEncryptMode>(5)), DatabaseError);
  // After the rejected mode, the mode stays at emCTS, the mode a new cipher reports.
  EXPECT_EQ(cipher.Mode(), TEncryptMode::emCTS);
}

}  // namespace
}  // namespace dlr::store
