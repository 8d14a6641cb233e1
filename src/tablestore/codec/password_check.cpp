/*
 * Base64Variant encodes data by the rule stated at its declaration. PasswordCheckString hashes the
 * password's GBK bytes with SHA-0 and encodes the 20-byte digest, which therefore always ends in a
 * single "=".
 */
#include "tablestore/codec/password_check.h"

#include "base/gbk_codec.h"
#include "tablestore/codec/sha0.h"

namespace dlr::store {

std::string Base64Variant(std::span<const std::uint8_t> data) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t pos = 0; pos < data.size(); pos += 3) {
    std::uint32_t group = 0;
    for (std::size_t i = 0; i < 3; ++i) {
      group = (group << 8) | (pos + i < data.size() ? data[pos + i] : 0u);
    }
    // The mask keeps the bits not yet written, so the loop stops once they are all zero. The bytes
    // 41 00 00 give only "QQ" where standard Base64 writes "QQAA", and an all-zero group writes
    // nothing.
    for (int shift = 18; shift >= 0 && (group & ((1u << (shift + 6)) - 1)) != 0; shift -= 6) {
      out += kAlphabet[(group >> shift) & 0x3F];
    }
  }
  switch (data.size() % 3) {
    case 1:
      out += "==";
      break;
    case 2:
      out += '=';
      break;
    default:
      break;
  }
  return out;
}

std::string PasswordCheckString(std::string_view password_utf8) {
  base::GbkCodec codec;
  return Base64Variant(TShaHash::Hash(codec.FromUtf8(password_utf8)));
}

}  // namespace dlr::store
