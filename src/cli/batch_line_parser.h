// Applies the words of one batch line to the options bound in a CLI11 parser without CLI11's
// general parse, which costs more than casting a chart. It takes only the plain forms a batch
// line nearly always has: a long option of the parser followed by one value that does not start
// with '-', or a flag. The values are converted and checked by CLI11's own option callbacks in
// the order the options were defined, as a full parse runs them, so the bound values and the
// errors are the same. For any other line (an unknown word, `--name=value`, `--help`, a value
// that looks like an option, an option taking several values) it applies nothing and answers
// false: the caller parses that line fully.
//
// A parser whose options need, exclude or require each other, read the environment or trigger
// on parse is never taken quickly. The parser must outlive this object and keep its options.
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dlr::cli {

class BatchLineParser {
 public:
  explicit BatchLineParser(CLI::App& parser);

  // Applies words (in line order) and answers true; or answers false having applied nothing.
  // Throws what the options' own conversions throw (CLI::ParseError).
  bool TryApply(const std::vector<std::string>& words);

 private:
  struct Entry {
    CLI::Option* option = nullptr;
    bool flag = false;
    std::string flag_value;  // the result a flag adds
    std::size_t order = 0;   // place among the parser's options
  };

  const Entry* Find(std::string_view word) const;

  std::unordered_map<std::string, Entry> by_name_;  // "--name" -> entry
  std::vector<std::pair<const Entry*, const std::string*>> pending_;
  std::vector<const Entry*> touched_;  // one entry per option given
  bool usable_ = true;
};

}  // namespace dlr::cli
