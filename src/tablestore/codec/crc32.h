// The standard CRC-32 (reflected polynomial 0xEDB88320, initial value 0xFFFFFFFF, final
// complement) with which the store verifies blob writes by reading them back. Backed by zlib's
// crc32. A TCrc32Hash is a small value object; nothing here throws.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace dlr::store {

class TCrc32Hash {
 public:
  TCrc32Hash() { Init(); }

  // Starts a new message.
  void Init() { crc_ = 0; }
  // Adds bytes to the message; may be called any number of times.
  void Calc(std::span<const std::uint8_t> data);
  // The checksum of everything added since Init(); the object may go on adding.
  std::uint32_t Done() const { return crc_; }

  static std::uint32_t Hash(std::span<const std::uint8_t> data);
  static std::uint32_t Hash(std::string_view bytes);

 private:
  // zlib keeps the running value already complemented, so 0 stands for the initial state.
  std::uint32_t crc_ = 0;
};

}  // namespace dlr::store
