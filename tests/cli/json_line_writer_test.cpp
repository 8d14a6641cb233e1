#include "cli/json_line_writer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace dlr::cli {
namespace {

std::string OneString(std::string_view value) {
  JsonLineWriter w;
  w.String(value);
  std::ostringstream out;
  w.EndLine(out);
  return out.str();
}

TEST(JsonLineWriterTest, WritesStringsAsTheJsonLibraryDoes) {
  const std::string cases[] = {
      "", "甲子", "a\"b\\c/d", "line\r\nend\ttab\b\f", "\x7f and ☯ and 😀",
  };
  for (const std::string& value : cases) {
    SCOPED_TRACE(value);
    EXPECT_EQ(OneString(value), nlohmann::json(value).dump() + "\n");
  }
}

TEST(JsonLineWriterTest, EscapesOtherControlCharactersByNumber) {
  // The same characters as the JSON library, with upper-case hexadecimal digits.
  const std::string value("nul\0and\x01\x1f", 9);
  const std::string line = OneString(value);
  EXPECT_EQ(line, "\"nul\\u0000and\\u0001\\u001F\"\n");
  EXPECT_EQ(nlohmann::json::parse(line).get<std::string>(), value);
}

// The number of replacements follows the bytes. The cut tail of a three-byte character gives one,
// the encoded surrogate gives three and the overlong pair gives two.
TEST(JsonLineWriterTest, ReplacesIllFormedUtf8SoTheLineStaysValidJson) {
  const struct {
    std::string in;
    std::string out;
  } cases[] = {
      {"\xff", "\"\xEF\xBF\xBD\"\n"},
      {"a\xe7\x94", "\"a\xEF\xBF\xBD\"\n"},  // a cut three-byte character
      {"\xed\xa0\x80z", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz\"\n"},  // an encoded surrogate
      {"甲\xc0\xaf乙", "\"甲\xEF\xBF\xBD\xEF\xBF\xBD乙\"\n"},            // an overlong slash
      {"12345678\x80", "\"12345678\xEF\xBF\xBD\"\n"},  // past the eight-byte ASCII scan
  };
  for (const auto& c : cases) {
    const std::string line = OneString(c.in);
    EXPECT_EQ(line, c.out);
    EXPECT_TRUE(nlohmann::json::accept(line));
  }
}

TEST(JsonLineWriterTest, WritesOneValuePerLineAndForgetsADiscardedOne) {
  JsonLineWriter w;
  std::ostringstream out;
  w.StartObject();
  w.Key("a");
  w.StartArray();
  w.Int(-1);
  w.Bool(true);
  w.Bool(false);
  w.EndArray();
  w.EndObject();
  w.EndLine(out);

  w.StartObject();
  w.Key("half");  // a line whose making failed
  w.DiscardLine();
  // Nothing is pending after DiscardLine, so the next object starts with no leftover key or comma.
  EXPECT_EQ(w.Pending(), "");

  w.StartObject();
  w.Key("raw");
  w.Raw(R"({"x":[1,2]})");
  w.EndObject();
  w.EndLine(out);
  EXPECT_EQ(out.str(), "{\"a\":[-1,true,false]}\n{\"raw\":{\"x\":[1,2]}}\n");
}

}  // namespace
}  // namespace dlr::cli
