// Writes JSON values one line at a time, straight into a reused buffer: no document objects, no
// copies of earlier keys, one allocation for a whole batch once the buffer has grown to the
// longest line. Keys keep the order in which they are written.
//
// Values are UTF-8; an ill-formed sequence in one is written as U+FFFD, so the output is always
// valid JSON. Control characters are escaped (\b \f \n \r \t, others as \u00XX). The writer does
// not check the nesting: callers close what they open, and `EndLine` is called after exactly one
// complete value. One owner, one thread.
#pragma once

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <iosfwd>
#include <string>
#include <string_view>

namespace dlr::cli {

class JsonLineWriter {
 public:
  JsonLineWriter();

  void StartObject() { writer_.StartObject(); }
  void EndObject() { writer_.EndObject(); }
  void StartArray() { writer_.StartArray(); }
  void EndArray() { writer_.EndArray(); }

  // A key is one of the program's own ASCII names: written as it stands, never checked.
  void Key(std::string_view key) { writer_.Key(key.data(), Size(key)); }
  void String(std::string_view value);
  void Int(int value) { writer_.Int(value); }
  void Bool(bool value) { writer_.Bool(value); }
  // A complete JSON text written as it stands, e.g. one serialised by another library.
  void Raw(std::string_view json);

  // Writes the line and its line feed to out and starts the next line in the same buffer.
  void EndLine(std::ostream& out);

  // Drops what was written since the last EndLine, e.g. half a value whose making failed.
  void DiscardLine();

  // The value written since the last EndLine, without a line feed (for tests).
  std::string_view Pending() const { return {buffer_.GetString(), buffer_.GetSize()}; }

 private:
  static rapidjson::SizeType Size(std::string_view text) {
    return static_cast<rapidjson::SizeType>(text.size());
  }

  // The string with every ill-formed UTF-8 sequence replaced, or empty when it was well formed.
  const std::string* Repaired(std::string_view text);

  rapidjson::StringBuffer buffer_;
  rapidjson::Writer<rapidjson::StringBuffer> writer_;
  std::string repaired_;
};

}  // namespace dlr::cli
