/*
 * Writes JSON through a rapidjson Writer into a StringBuffer that is cleared, not freed, after
 * each line. String values have ill-formed UTF-8 replaced first: Repaired scans for the first bad
 * sequence and copies into the reused repaired_ member only when it finds one. EndLine and
 * DiscardLine both end with the buffer cleared and the writer reset, so a new root value can
 * follow.
 */
#include "cli/json_line_writer.h"

#include <unicode/utf8.h>

#include <cstdint>
#include <cstring>
#include <ostream>

namespace dlr::cli {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// The length of the leading run of ASCII bytes, eight at a time.
std::size_t AsciiPrefix(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    // Any byte with its high bit set ends the eight-byte fast path, and the loop below then counts
    // the remaining ASCII bytes one at a time.
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) ++i;
  return i;
}

}  // namespace

JsonLineWriter::JsonLineWriter() : writer_(buffer_) {}

const std::string* JsonLineWriter::Repaired(std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const auto length = static_cast<std::int32_t>(text.size());
  auto i = static_cast<std::int32_t>(AsciiPrefix(text));
  // Nearly every string is well formed: find the first fault without copying anything.
  while (i < length) {
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    // On a fault, i is set back to the start of the bad sequence so the copy below stops just
    // before it. For example, for "ab\xFFc" the prefix is 2, the fault is at 2, repaired_ starts
    // as "ab" and ends as "ab", U+FFFD, "c".
    if (c < 0) {
      i = start;
      break;
    }
  }
  // nullptr, not an empty string, signals that the text was well formed and is written as it
  // stands.
  if (i == length) return nullptr;

  repaired_.assign(text.substr(0, static_cast<std::size_t>(i)));
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      repaired_ += kReplacementCharacter;
    } else {
      repaired_.append(
          text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return &repaired_;
}

void JsonLineWriter::String(std::string_view value) {
  if (const std::string* fixed = Repaired(value)) value = *fixed;
  writer_.String(value.data(), Size(value));
}

void JsonLineWriter::Raw(std::string_view json) {
  // rapidjson writes any separator the position needs and then the text unescaped and unchecked.
  writer_.RawValue(json.data(), json.size(), rapidjson::kObjectType);
}

void JsonLineWriter::EndLine(std::ostream& out) {
  buffer_.Put('\n');
  out.write(buffer_.GetString(), static_cast<std::streamsize>(buffer_.GetSize()));
  DiscardLine();
}

void JsonLineWriter::DiscardLine() {
  buffer_.Clear();  // keeps the memory for the next line
  // Reset is needed because the writer has already seen a complete root value and would not accept
  // another.
  writer_.Reset(buffer_);
}

}  // namespace dlr::cli
