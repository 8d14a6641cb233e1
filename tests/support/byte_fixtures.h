// Byte buffers for the tests of the compression, encryption and hash layer: from hexadecimal
// text, from plain text, and reproducible pseudo-random ones.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace dlr::store::testing {

using Bytes = std::vector<std::uint8_t>;

// "0a FF10" -> {0x0a, 0xff, 0x10}; spaces are ignored.
inline Bytes FromHex(std::string_view hex) {
  Bytes out;
  int high = -1;
  for (char ch : hex) {
    int v = -1;
    if (ch >= '0' && ch <= '9') v = ch - '0';
    if (ch >= 'a' && ch <= 'f') v = ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') v = ch - 'A' + 10;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<std::uint8_t>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string ToHex(const std::uint8_t* data, std::size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < size; ++i) {
    out += kDigits[data[i] >> 4];
    out += kDigits[data[i] & 15];
  }
  return out;
}

template <class Container>
std::string ToHex(const Container& bytes) {
  return ToHex(bytes.data(), bytes.size());
}

inline Bytes FromText(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

inline Bytes RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 gen(seed);
  Bytes out(size);
  for (auto& b : out) b = static_cast<std::uint8_t>(gen());
  return out;
}

}  // namespace dlr::store::testing
