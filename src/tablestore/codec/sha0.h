// The 160-bit Secure Hash Algorithm in its first published form (SHA-0), which the store uses
// for password check strings and to derive cipher keys from passwords. It differs from SHA-1
// only in the message schedule, which has no one-bit rotation; no library offers it, so it is
// kept here. A TShaHash is a small value object, not meant to be shared between threads while
// hashing; nothing here throws.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace dlr::store {

class TShaHash {
 public:
  static constexpr std::size_t kDigestSize = 20;
  using Digest = std::array<std::uint8_t, kDigestSize>;

  TShaHash() { Init(); }

  // Starts a new message.
  void Init();
  // Adds bytes to the message; may be called any number of times.
  void Calc(std::span<const std::uint8_t> data);
  // Finishes the message and returns its digest; the object must be Init()ed before reuse.
  Digest Done();

  static Digest Hash(std::span<const std::uint8_t> data);
  static Digest Hash(std::string_view bytes);

 private:
  void Transform(const std::uint8_t* block);

  std::array<std::uint32_t, 5> state_{};
  std::array<std::uint8_t, 64> block_{};
  std::size_t block_used_ = 0;
  std::uint64_t total_bytes_ = 0;
};

}  // namespace dlr::store
