// ASCII letter case for names and keywords that are ASCII by definition (algorithm names, field
// types, filter keywords, option values). Bytes above 127 - every byte of a GBK or UTF-8
// multi-byte character - are never changed, so the functions are safe on any text.
// Pure functions; safe from any thread; nothing throws.
#pragma once

#include <algorithm>
#include <string_view>

namespace dlr::base {

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return AsciiLower(x) == AsciiLower(y);
         });
}

}  // namespace dlr::base
