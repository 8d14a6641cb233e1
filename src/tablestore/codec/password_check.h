// The password check string that a database keeps in its options: the SHA-0 digest of the
// password's GBK bytes written with the store's own variant of Base64. The variant differs from
// standard Base64 in dropping the trailing zero digits of every three-byte group, so it must be
// reproduced exactly to recognise the strings already stored in files. Pure functions; safe from
// any thread; nothing here throws.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dlr::store {

// Each three-byte group (the last one padded with zero bytes) writes its 6-bit digits from the
// most significant end for as long as its unwritten bits are not all zero; then "==" follows
// when the length leaves remainder 1 by 3, "=" when it leaves 2.
std::string Base64Variant(std::span<const std::uint8_t> data);

// The check string of a password given in UTF-8.
std::string PasswordCheckString(std::string_view password_utf8);

}  // namespace dlr::store
