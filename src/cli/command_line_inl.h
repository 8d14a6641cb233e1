// Template definitions for command_line.h; include that header instead.
#pragma once

#include <istream>
#include <ostream>

namespace dlr::cli {

template <class Options>
int RunBatch(const Options& base, const std::function<void(CLI::App&, Options&)>& bind,
             const std::function<Json(const Options&)>& run, std::istream& in, std::ostream& out) {
  // One parser for the whole batch, re-parsed per line: building a parser per line would cost
  // more than the work of most lines.
  Options line_options = base;
  CLI::App parser{"batch line"};
  UseLastValueOfRepeatedOptions(parser);
  parser.allow_extras(false);
  bind(parser, line_options);

  int status = kExitOk;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    try {
      std::vector<std::string> args = SplitBatchLine(line);
      std::reverse(args.begin(), args.end());
      line_options = base;
      parser.clear();
      parser.parse(args);
      PrintJsonLine(out, run(line_options));
    } catch (const CLI::ParseError& e) {
      PrintJsonLine(out, Json{{"error", e.what()}});
      status = kExitBatchLineFailed;
    } catch (const std::exception& e) {
      PrintJsonLine(out, Json{{"error", e.what()}});
      status = kExitBatchLineFailed;
    }
  }
  return status;
}

}  // namespace dlr::cli
