#include "tablestore/field_value.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "tablestore/file_format.h"

namespace dlr::store {
namespace {

// The first width bytes of v, zero-padded.
std::array<std::uint8_t, 8> Padded(std::span<const std::uint8_t> v, std::size_t width) {
  std::array<std::uint8_t, 8> out{};
  if (!v.empty()) std::memcpy(out.data(), v.data(), std::min(v.size(), width));
  return out;
}

std::string_view TextOf(std::span<const std::uint8_t> v, bool up_to_nul) {
  const auto* p = reinterpret_cast<const char*>(v.data());
  const auto* end = up_to_nul ? std::find(p, p + v.size(), '\0') : p + v.size();
  return std::string_view(p, static_cast<std::size_t>(end - p));
}

}  // namespace

void DecodeFieldValue(TFieldType type, std::span<const std::uint8_t> plain, GbkCodec& codec,
                      TStoreValue& out) {
  switch (type) {
    case TFieldType::ftSmallint:
      out.SetInteger(type, GetInt16(Padded(plain, 2), 0));
      return;
    case TFieldType::ftWord:
      out.SetInteger(type, GetUInt16(Padded(plain, 2), 0));
      return;
    case TFieldType::ftBoolean:
      out.SetBoolean(GetUInt16(Padded(plain, 2), 0) != 0);
      return;
    case TFieldType::ftInteger:
    case TFieldType::ftAutoInc:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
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
    s = codec.ToUtf8(text);
}

int CompFieldData(TFieldType type, std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                  const Collation& collation, GbkCodec& codec, bool case_insensitive,
                  bool partial) {
  TStoreValue va;
  TStoreValue vb;
  DecodeFieldValue(type, a, codec, va);
  DecodeFieldValue(type, b, codec, vb);
  return CompFieldValues(va, vb, collation, case_insensitive, partial);
}

}  // namespace dlr::store
