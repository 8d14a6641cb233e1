/*
 * Holds the plain helpers of the command line: the batch-line splitter, the TakeLast policy, the
 * batch error object, one-line JSON text and line-end conversion.
 */
#include "cli/command_line.h"

#include <ostream>

namespace dlr::cli {

std::vector<std::string> SplitBatchLine(std::string_view line) {
  std::vector<std::string> args;
  std::string current;
  bool in_word = false;
  bool in_quotes = false;
  for (const char c : line) {
    if (in_quotes) {
      if (c == '"') {
        in_quotes = false;
      } else {
        current.push_back(c);
      }
    } else if (c == '"') {
      // An opening quote starts a word, so "" yields an empty word, and quoted text joins what
      // touches it: ab"c d" gives the single word abc d.
      in_quotes = true;
      in_word = true;
    } else if (c == ' ' || c == '\t') {
      // Testing in_word keeps runs of blanks from producing empty words.
      if (in_word) args.push_back(std::move(current));
      current.clear();
      in_word = false;
    } else {
      current.push_back(c);
      in_word = true;
    }
  }
  if (in_quotes) throw UsageError("unterminated double quote in: " + std::string(line));
  if (in_word) args.push_back(std::move(current));
  return args;
}

void UseLastValueOfRepeatedOptions(CLI::App& app) {
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

void WriteBatchError(JsonLineWriter& writer, std::string_view message) {
  writer.DiscardLine();
  writer.StartObject();
  writer.Key("error");
  writer.String(message);
  writer.EndObject();
}

std::string DumpJson(const Json& value) {
  // An indent of -1 keeps the value on one line; ill-formed UTF-8 is replaced instead of throwing.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void PrintJsonLine(std::ostream& out, const Json& value) {
  out << DumpJson(value) << '\n';
}

std::string ToPlatformLineEnds(std::string_view text) {
#ifdef _WIN32
  return std::string(text);
#else
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped only before an LF; a lone CR is kept.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out.push_back(text[i]);
  }
  return out;
#endif
}

}  // namespace dlr::cli
