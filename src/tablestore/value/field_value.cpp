/*
 * Translates a field between three forms: the plain record bytes, a TStoreValue and text.
 * DecodeFieldValue is the hub: CompFieldData decodes both sides with it and hands them to
 * CompFieldValues, and FieldValueText decodes before formatting. FieldValueFromText goes the other
 * way. It parses text and writes integers as little-endian bytes, floats through PutDouble, blobs
 * from Base64 and strings as GBK. Every bad text becomes the same DatabaseError.
 */
#include "tablestore/value/field_value.h"

#include <botan/base64.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "base/ascii.h"
#include "tablestore/format/database_error.h"
#include "tablestore/format/file_format.h"
#include "tablestore/value/date.h"

namespace dlr::store {
namespace {

// The first width bytes of v, zero-padded.
std::array<std::uint8_t, 8> Padded(std::span<const std::uint8_t> v, std::size_t width) {
  // Bytes past width are ignored and missing ones stay zero, so a one-byte ftSmallint value 05
  // reads as 5.
  std::array<std::uint8_t, 8> out{};
  if (!v.empty()) std::memcpy(out.data(), v.data(), std::min(v.size(), width));
  return out;
}

std::string_view TextOf(std::span<const std::uint8_t> v, bool up_to_nul) {
  const auto* p = reinterpret_cast<const char*>(v.data());
  // A fixed string ends at its first NUL; a blob keeps every byte, including embedded NULs.
  const auto* end = up_to_nul ? std::find(p, p + v.size(), '\0') : p + v.size();
  return std::string_view(p, static_cast<std::size_t>(end - p));
}

bool IsMemoType(TFieldType t) {
  return t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo || t == TFieldType::ftOraClob;
}

std::string FloatText(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
  std::array<char, 32> buf{};
  // to_chars with no format writes the shortest text that reads back to the same double; 32
  // characters hold the longest such text.
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  (void)ec;
  return std::string(buf.data(), end);
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

bool SameLetters(std::string_view a, std::string_view b) {
  return base::EqualsIgnoringAsciiCase(a, b);
}

template <typename T>
std::optional<T> ReadNumber(std::string_view s) {
  T v{};
  // from_chars accepts no leading blanks or '+', which is why callers trim and strip the sign
  // first; a value out of T's range gives nothing.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> ReadFloat(std::string_view s) {
  if (SameLetters(s, "Infinity") || SameLetters(s, "+Infinity"))
    return std::numeric_limits<double>::infinity();
  if (SameLetters(s, "-Infinity")) return -std::numeric_limits<double>::infinity();
  // Only a leading '+' needs stripping here, since from_chars reads "NaN" as FloatText writes it.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  return ReadNumber<double>(s);
}

// "day:N" or "ms:N", the text of a value that has no calendar reading.
std::optional<std::string_view> Tagged(std::string_view s, std::string_view tag) {
  // "day:42" and "day: 42" both give "42"; "day:" with nothing after it, or "DAY:1", is not
  // tagged.
  if (s.size() <= tag.size() + 1 || s.substr(0, tag.size()) != tag || s[tag.size()] != ':')
    return std::nullopt;
  return Trim(s.substr(tag.size() + 1));
}

TFieldValue LittleEndian(std::int64_t v, std::size_t width) {
  TFieldValue b(width);
  for (std::size_t i = 0; i < width; ++i)
    b[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(v) >> (8 * i));
  return b;
}

TFieldValue DoubleBytes(double v) {
  TFieldValue b(8);
  PutDouble(b, 0, v);
  return b;
}

}  // namespace

void DecodeFieldValue(TFieldType type, std::span<const std::uint8_t> plain, base::GbkCodec& codec,
                      TStoreValue& out) {
  switch (type) {
    case TFieldType::ftSmallint:
      out.SetInteger(type, GetInt16(Padded(plain, 2), 0));
      return;
    case TFieldType::ftWord:
      out.SetInteger(type, GetUInt16(Padded(plain, 2), 0));
      return;
    case TFieldType::ftBoolean:
      // A boolean is stored as a 16-bit word, and any nonzero word reads as true.
      out.SetBoolean(GetUInt16(Padded(plain, 2), 0) != 0);
      return;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
      // The type given to SetInteger is what later comparisons branch on, for example when
      // TemporalMs turns a date into milliseconds.
      out.SetInteger(type, GetInt32(Padded(plain, 4), 0));
      return;
    case TFieldType::ftLargeint:
      out.SetInteger(type, GetInt64(Padded(plain, 8), 0));
      return;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftDateTime:
      out.SetFloat(type, GetDouble(Padded(plain, 8), 0));
      return;
    default:
      break;
  }
  const auto text = TextOf(plain, !IsBlobType(type));
  // A type without a value kind (not creatable, but possible in a forged file) reads as a memo,
  // so that the value still compares as text.
  const TFieldType as = ValueKindOf(type) == TValueKind::vkString ? type : TFieldType::ftMemo;
  auto& s = out.MutableString(as);
  // ASCII needs no conversion; most keys and texts of other sorts are short enough for one.
  if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; }))
    s.assign(text);
  else
    codec.ToUtf8(text, s);
}

int CompFieldData(TFieldType type, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                  const Collation& collation, base::GbkCodec& codec, bool case_insensitive,
                  bool partial) {
  // Each call decodes into fresh values, while TKeyComparer keeps scratch values so it can reuse
  // their buffers.
  TStoreValue va;
  TStoreValue vb;
  DecodeFieldValue(type, a, codec, va);
  DecodeFieldValue(type, b, codec, vb);
  return CompFieldValues(va, vb, collation, case_insensitive, partial);
}

std::string FieldValueText(TFieldType type, std::span<const std::uint8_t> plain,
                           base::GbkCodec& codec) {
  TStoreValue v;
  switch (type) {
    case TFieldType::ftBoolean:
      DecodeFieldValue(type, plain, codec, v);
      return v.AsBoolean() ? "true" : "false";
    case TFieldType::ftSmallint:
    case TFieldType::ftWord:
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
      DecodeFieldValue(type, plain, codec, v);
      return std::to_string(v.AsInteger());
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
      DecodeFieldValue(type, plain, codec, v);
      return FloatText(v.AsFloat());
    case TFieldType::ftDate: {
      DecodeFieldValue(type, plain, codec, v);
      const auto text = IsoDateText(v.AsInteger());
      // A day outside the years 1 to 9999 falls back to its raw number, so day 0 prints as "day:0"
      // and still reads back.
      return text ? *text : "day:" + std::to_string(v.AsInteger());
    }
    case TFieldType::ftTime: {
      DecodeFieldValue(type, plain, codec, v);
      const auto text = IsoTimeText(v.AsInteger());
      // Negative counts, and counts of a whole day or more, print as "ms:N".
      return text ? *text : "ms:" + std::to_string(v.AsInteger());
    }
    case TFieldType::ftDateTime: {
      DecodeFieldValue(type, plain, codec, v);
      if (const auto split = SplitDateTime(v.AsFloat())) {
        const auto date = IsoDateText(split->day);
        const auto time = IsoTimeText(split->ms);
        // Both halves must format; otherwise the whole double is printed, so NaN gives "ms:NaN",
        // which reads back through ReadFloat.
        if (date && time) return *date + "T" + *time;
      }
      return "ms:" + FloatText(v.AsFloat());
    }
    default:
      break;
  }
  // Memos decode as text below; every other blob type prints as Base64 of its raw bytes.
  if (IsBlobType(type) && !IsMemoType(type))
    return Botan::base64_encode(plain.data(), plain.size());
  DecodeFieldValue(type, plain, codec, v);
  return std::string(v.AsString());
}

TFieldValue FieldValueFromText(TFieldType type, std::int32_t size, std::string_view text,
                               base::GbkCodec& codec) {
  // Builds the error only when it is thrown, and quotes the text as given, before trimming.
  const auto invalid = [&]() -> DatabaseError {
    const auto name = FieldTypeName(type);
    return DatabaseError(ErrorKind::kUsage,
                         "'" + std::string(text) + "' is not a valid " +
                             (name.empty() ? std::string("field") : std::string(name)) + " value");
  };
  const std::string_view t = Trim(text);
  const auto integer = [&](std::int64_t lo, std::int64_t hi, std::size_t width) {
    // One leading '+' is dropped. The ftLargeint bounds are enforced by from_chars itself, which
    // rejects values beyond int64.
    const auto v = ReadNumber<std::int64_t>(!t.empty() && t.front() == '+' ? t.substr(1) : t);
    if (!v || *v < lo || *v > hi) throw invalid();
    return LittleEndian(*v, width);
  };
  switch (type) {
    case TFieldType::ftSmallint:
      return integer(std::numeric_limits<std::int16_t>::min(),
                     std::numeric_limits<std::int16_t>::max(), 2);
    case TFieldType::ftWord:
      return integer(0, std::numeric_limits<std::uint16_t>::max(), 2);
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
      return integer(std::numeric_limits<std::int32_t>::min(),
                     std::numeric_limits<std::int32_t>::max(), 4);
    case TFieldType::ftLargeint:
      return integer(std::numeric_limits<std::int64_t>::min(),
                     std::numeric_limits<std::int64_t>::max(), 8);
    case TFieldType::ftBoolean:
      // Besides the words in any case, only the exact digits 1 and 0 are taken, so "2" or "yes"
      // throws.
      if (SameLetters(t, "true") || t == "1") return LittleEndian(1, 2);
      if (SameLetters(t, "false") || t == "0") return LittleEndian(0, 2);
      throw invalid();
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency: {
      const auto v = ReadFloat(t);
      if (!v) throw invalid();
      return DoubleBytes(*v);
    }
    case TFieldType::ftDate: {
      if (const auto tagged = Tagged(t, "day")) {
        // The tagged form takes any 32-bit day, even one that has no calendar reading.
        const auto v = ReadNumber<std::int32_t>(*tagged);
        if (!v) throw invalid();
        return LittleEndian(*v, 4);
      }
      const auto read = ReadIsoTemporal(t);
      // Only a bare date is taken: a time part, or a day number above the 32-bit range, makes the
      // text invalid.
      if (!read || !read->day || read->ms || *read->day > std::numeric_limits<std::int32_t>::max())
        throw invalid();
      return LittleEndian(*read->day, 4);
    }
    case TFieldType::ftTime: {
      if (const auto tagged = Tagged(t, "ms")) {
        const auto v = ReadNumber<std::int32_t>(*tagged);
        if (!v) throw invalid();
        return LittleEndian(*v, 4);
      }
      const auto read = ReadIsoTemporal(t);
      // A time field takes only a time, so "2020-01-02 10:30" is rejected.
      if (!read || read->day || !read->ms) throw invalid();
      return LittleEndian(*read->ms, 4);
    }
    case TFieldType::ftDateTime: {
      if (const auto tagged = Tagged(t, "ms")) {
        // The tagged form reads a double, so it also takes NaN and the infinities.
        const auto v = ReadFloat(*tagged);
        if (!v) throw invalid();
        return DoubleBytes(*v);
      }
      const auto read = ReadIsoTemporal(t);
      if (!read || !read->day) throw invalid();
      // A date alone reads as midnight: "2020-01-02" gives its day number times 86 400 000, plus
      // 0.
      return DoubleBytes(DateTimeValue(*read->day, read->ms.value_or(0)));
    }
    default:
      break;
  }
  if (IsBlobType(type) && !IsMemoType(type)) {
    try {
      // Botan throws on malformed Base64, and that is turned into the usual invalid-value error.
      const auto bytes = Botan::base64_decode(std::string(t));
      return TFieldValue(bytes.begin(), bytes.end());
    } catch (const std::exception&) {
      throw invalid();
    }
  }
  // Strings use the untrimmed text, so any blanks around them are kept.
  const auto gbk = codec.FromUtf8(text);
  if (HasDeclaredSize(type) && size >= 0) {
    // size counts GBK bytes, not characters. A negative size, or a type without a declared size,
    // keeps the whole text.
    const auto cut = base::GbkCodec::TruncateAtCharBoundary(gbk, static_cast<std::size_t>(size));
    return TFieldValue(cut.begin(), cut.end());
  }
  return TFieldValue(gbk.begin(), gbk.end());
}

}  // namespace dlr::store
