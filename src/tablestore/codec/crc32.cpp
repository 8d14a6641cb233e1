/*
 * Calc folds each span into the running value with zlib's crc32_z, and Hash runs one fresh object
 * over the whole input.
 */
#include "tablestore/codec/crc32.h"

#include <zlib.h>

namespace dlr::store {

void TCrc32Hash::Calc(std::span<const std::uint8_t> data) {
  // An empty span leaves the running value unchanged.
  if (data.empty()) return;
  crc_ = static_cast<std::uint32_t>(crc32_z(crc_, data.data(), data.size()));
}

std::uint32_t TCrc32Hash::Hash(std::span<const std::uint8_t> data) {
  TCrc32Hash hash;
  hash.Calc(data);
  return hash.Done();
}

std::uint32_t TCrc32Hash::Hash(std::string_view bytes) {
  return Hash(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace dlr::store
