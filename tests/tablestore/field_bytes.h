// Field values in the record format of the store's files, for tests: little-endian numbers,
// GBK text and raw bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/gbk_codec.h"
#include "tablestore/format/file_format.h"
#include "tablestore/value/field_value.h"

namespace dlr::store::fixtures {

// The low `width` bytes of v, little-endian.
inline TFieldValue Le(std::int64_t v, std::size_t width) {
  TFieldValue b(width);
  for (std::size_t i = 0; i < width; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return b;
}
inline TFieldValue I16(std::int16_t v) {
  return Le(v, 2);
}
inline TFieldValue I32(std::int32_t v) {
  return Le(v, 4);
}
inline TFieldValue I64(std::int64_t v) {
  return Le(v, 8);
}
inline TFieldValue F64(double v) {
  TFieldValue b(8);
  PutDouble(b, 0, v);
  return b;
}
inline TFieldValue Gbk(std::string_view utf8) {
  base::GbkCodec codec;
  const auto s = codec.FromUtf8(utf8);
  return TFieldValue(s.begin(), s.end());
}
inline TFieldValue Bytes(std::string_view s) {
  return TFieldValue(s.begin(), s.end());
}

}  // namespace dlr::store::fixtures
