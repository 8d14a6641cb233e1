/*
 * Wraps ICU's windows-936 converter for UTF-8 to GBK and back, going through UTF-16 in both
 * directions. The converter opened by the constructor is set to substitute '?' and serves FromUtf8
 * and ToUtf8; each resets it first so that no state from an earlier conversion carries over.
 * ToUtf8 also keeps its UTF-16 buffer in utf16_ between calls. FromUtf8Exactly opens and closes
 * its own converter on every call, so that an unmappable character fails instead of being
 * replaced, and TruncateAtCharBoundary works on the bytes alone.
 */
#include "base/gbk_codec.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <stdexcept>
#include <vector>

namespace dlr::base {

GbkCodec::GbkCodec() {
  UErrorCode status = U_ZERO_ERROR;
  // "windows-936" is ICU's name for the Windows code page 936 mapping (GBK).
  converter_ = ucnv_open("windows-936", &status);
  // A codec whose converter cannot be opened is never constructed, so converter_ is open in every
  // other method.
  if (U_FAILURE(status)) throw std::runtime_error("cannot open the GBK converter");
  // Sets the byte written in place of a character GBK lacks when converting from Unicode.
  ucnv_setSubstChars(converter_, "?", 1, &status);
}

GbkCodec::~GbkCodec() {
  ucnv_close(converter_);
}

std::string GbkCodec::FromUtf8(std::string_view utf8) {
  if (utf8.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  // At most one UTF-16 unit per UTF-8 byte, plus room for a terminator.
  std::vector<UChar> utf16(utf8.size() + 1);
  int32_t utf16_len = 0;
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_len, utf8.data(),
                       static_cast<int32_t>(utf8.size()), 0xFFFD, nullptr, &status);
  // Malformed UTF-8 is replaced with U+FFFD rather than failing; a failure of another kind gives
  // one '?' per input byte.
  if (U_FAILURE(status)) return std::string(utf8.size(), '?');
  // At most two GBK bytes per UTF-16 unit, plus one for a terminator.
  std::string out(static_cast<std::size_t>(utf16_len) * 2 + 1, '\0');
  status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(converter_);
  const int32_t n = ucnv_fromUChars(converter_, out.data(), static_cast<int32_t>(out.size()),
                                    utf16.data(), utf16_len, &status);
  // A failure gives one '?' per UTF-16 unit rather than an empty string.
  if (U_FAILURE(status)) return std::string(static_cast<std::size_t>(utf16_len), '?');
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::optional<std::string> GbkCodec::FromUtf8Exactly(std::string_view utf8) {
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t units = 0;
  // This preflight has no buffer and only counts the UTF-16 units. The U_BUFFER_OVERFLOW_ERROR it
  // is expected to report is cleared, while malformed UTF-8 leaves a failure that skips the second
  // pass.
  u_strFromUTF8(nullptr, 0, &units, utf8.data(), static_cast<std::int32_t>(utf8.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
  std::u16string utf16(static_cast<std::size_t>(units), u'\0');
  if (U_SUCCESS(status))
    u_strFromUTF8(utf16.data(), units, nullptr, utf8.data(), static_cast<std::int32_t>(utf8.size()),
                  &status);
  if (U_FAILURE(status)) return std::nullopt;
  // A separate converter: the shared one substitutes '?' for what GBK lacks.
  UConverter* exact = ucnv_open("windows-936", &status);
  if (U_FAILURE(status)) throw std::runtime_error("cannot open the GBK converter");
  // With the stop callback, a character GBK cannot map makes ucnv_fromUChars fail, so the result
  // is nothing rather than a '?'.
  ucnv_setFromUCallBack(exact, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // Two bytes per unit and a small margin.
  const std::int32_t capacity = 2 * units + 8;
  std::string out(static_cast<std::size_t>(capacity), '\0');
  const std::int32_t n = ucnv_fromUChars(exact, out.data(), capacity, utf16.data(), units, &status);
  // Closed before the status is checked, so every path releases it.
  ucnv_close(exact);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string GbkCodec::ToUtf8(std::string_view gbk) {
  std::string out;
  ToUtf8(gbk, out);
  return out;
}

void GbkCodec::ToUtf8(std::string_view gbk, std::string& out) {
  out.clear();
  if (gbk.empty()) return;
  UErrorCode status = U_ZERO_ERROR;
  // A GBK byte never gives more than one UTF-16 unit.
  utf16_.resize(gbk.size() + 1);
  ucnv_resetToUnicode(converter_);
  const int32_t utf16_len =
      ucnv_toUChars(converter_, utf16_.data(), static_cast<int32_t>(utf16_.size()), gbk.data(),
                    static_cast<int32_t>(gbk.size()), &status);
  // On failure out stays empty, as cleared above.
  if (U_FAILURE(status)) return;
  // Three UTF-8 bytes per UTF-16 unit always suffice, since a surrogate pair takes two units and
  // four bytes.
  out.resize(static_cast<std::size_t>(utf16_len) * 3 + 1);
  int32_t out_len = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &out_len, utf16_.data(),
                     utf16_len, 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) {
    out.clear();
    return;
  }
  out.resize(static_cast<std::size_t>(out_len));
}

std::string_view GbkCodec::TruncateAtCharBoundary(std::string_view gbk,
                                                        std::size_t max_bytes) {
  if (gbk.size() <= max_bytes) return gbk;
  // Walk from the start: in GBK a lead byte 0x81..0xFE always begins a two-byte character,
  // so only a forward scan knows where characters begin.
  std::size_t pos = 0;
  while (pos < max_bytes) {
    const auto c = static_cast<unsigned char>(gbk[pos]);
    // A lead byte in the last position of gbk counts as a single byte. Example: with lead bytes at
    // 0 and 2 and max_bytes 3, pos moves to 2; the next character would end at 4, so the first 2
    // bytes are returned.
    const std::size_t width = (c >= 0x81 && c <= 0xFE && pos + 1 < gbk.size()) ? 2 : 1;
    if (pos + width > max_bytes) break;
    pos += width;
  }
  return gbk.substr(0, pos);
}

}  // namespace dlr::base
