// Little-endian integers in byte buffers, the byte order of every stored structure, whatever the
// machine's own order. The position is checked against the buffer in every build: a short buffer
// throws std::out_of_range rather than reading or writing past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

namespace dlr::base {

// The n-byte (n <= 8) unsigned value at pos.
inline std::uint64_t LoadLittleEndian(std::span<const std::uint8_t> bytes, std::size_t pos,
                                      std::size_t n) {
  if (n > 8 || pos > bytes.size() || n > bytes.size() - pos)
    throw std::out_of_range("little-endian read past the end of a buffer");
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{bytes[pos + i]} << (8 * i);
  return v;
}

// Writes the low n bytes (n <= 8) of v at pos.
inline void StoreLittleEndian(std::span<std::uint8_t> bytes, std::size_t pos, std::size_t n,
                              std::uint64_t v) {
  if (n > 8 || pos > bytes.size() || n > bytes.size() - pos)
    throw std::out_of_range("little-endian write past the end of a buffer");
  for (std::size_t i = 0; i < n; ++i) bytes[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace dlr::base
