// Conversion between the program's UTF-8 text and the Chinese ANSI code page (GBK, code page
// 936) in which the program stores text (the table store's names and texts, the shen-sha
// selection file), on every platform, so that files move between machines. Backed by ICU
// converters; a Codec object is cheap to create and not meant to be shared between threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct UConverter;

namespace dlr::base {

class GbkCodec {
 public:
  GbkCodec();
  ~GbkCodec();
  GbkCodec(const GbkCodec&) = delete;
  GbkCodec& operator=(const GbkCodec&) = delete;

  // UTF-8 to GBK bytes. A character that GBK lacks becomes '?'; malformed UTF-8 likewise.
  std::string FromUtf8(std::string_view utf8);
  // UTF-8 to GBK bytes, or nothing when a character has no GBK form or the text is not UTF-8:
  // for files where a substituted '?' would silently change what the user wrote.
  std::optional<std::string> FromUtf8Exactly(std::string_view utf8);
  // GBK bytes to UTF-8. An invalid byte sequence becomes U+FFFD; never fails.
  std::string ToUtf8(std::string_view gbk);
  // The same into out, reusing its buffer (and one of the codec's own): for converting value
  // after value without allocating.
  void ToUtf8(std::string_view gbk, std::string& out);

  // The longest prefix of the GBK text gbk that has at most max_bytes bytes and does not end in
  // the middle of a double-byte character.
  static std::string_view TruncateAtCharBoundary(std::string_view gbk, std::size_t max_bytes);

 private:
  UConverter* converter_;
  std::u16string utf16_;  // scratch
};

}  // namespace dlr::base
