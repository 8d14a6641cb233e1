/*
 * TShaHash computes SHA-0. Calc gathers input into 64-byte blocks, keeping a partial block in
 * block_ and running Transform on each full one. Done feeds the padding and bit length back
 * through Calc, then writes the five state words big-endian as the 20-byte digest. Done leaves the
 * padding in the state, so a new message needs Init(). Hash runs one fresh object over the whole
 * input.
 */
#include "tablestore/codec/sha0.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace dlr::store {

namespace {

std::uint32_t LoadBigEndian(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

}  // namespace

void TShaHash::Init() {
  // The five initial words that SHA-0 shares with SHA-1.
  state_ = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
  block_used_ = 0;
  total_bytes_ = 0;
}

void TShaHash::Calc(std::span<const std::uint8_t> data) {
  // Counts every byte, including the padding that Done passes through Calc, which is why Done
  // reads the length first.
  total_bytes_ += data.size();
  std::size_t pos = 0;
  // A partial block is topped up first; if it is still short, all the input has been buffered.
  if (block_used_ > 0) {
    const std::size_t take = std::min(data.size(), block_.size() - block_used_);
    std::memcpy(block_.data() + block_used_, data.data(), take);
    block_used_ += take;
    pos = take;
    if (block_used_ < block_.size()) return;
    Transform(block_.data());
    block_used_ = 0;
  }
  // Full blocks are transformed straight from the input without copying.
  for (; data.size() - pos >= block_.size(); pos += block_.size()) Transform(data.data() + pos);
  if (pos < data.size()) {
    std::memcpy(block_.data(), data.data() + pos, data.size() - pos);
    block_used_ = data.size() - pos;
  }
}

TShaHash::Digest TShaHash::Done() {
  // Taken before the padding call below adds its own bytes to total_bytes_.
  const std::uint64_t bit_length = total_bytes_ * 8;
  std::array<std::uint8_t, 72> tail{};
  tail[0] = 0x80;
  // Pad to 56 mod 64, then the message length in bits, big-endian.
  const std::size_t pad = (block_used_ < 56 ? 56 : 120) - block_used_;
  for (int i = 0; i < 8; ++i)
    tail[pad + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(bit_length >> (56 - 8 * i));
  Calc(std::span(tail.data(), pad + 8));
  Digest digest{};
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      // Each state word is emitted most significant byte first.
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
  }
  return digest;
}

void TShaHash::Transform(const std::uint8_t* block) {
  std::array<std::uint32_t, 80> w{};
  // The block's sixteen words are read big-endian.
  for (std::size_t t = 0; t < 16; ++t) w[t] = LoadBigEndian(block + 4 * t);
  // The schedule of SHA-0: SHA-1 rotates this sum left by one bit, SHA-0 does not.
  for (std::size_t t = 16; t < 80; ++t) w[t] = w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16];

  std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
  for (std::size_t t = 0; t < 80; ++t) {
    std::uint32_t f = 0, k = 0;
    // The four 20-round stages use choice, parity, majority and parity again, each with its own
    // constant.
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999u;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1u;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDCu;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6u;
    }
    const std::uint32_t temp = std::rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = temp;
  }
  // Adding the working values back into the state chains each block to the next.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

TShaHash::Digest TShaHash::Hash(std::span<const std::uint8_t> data) {
  TShaHash hash;
  hash.Calc(data);
  return hash.Done();
}

TShaHash::Digest TShaHash::Hash(std::string_view bytes) {
  return Hash(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace dlr::store
