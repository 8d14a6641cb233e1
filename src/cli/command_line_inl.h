// Template definitions for command_line.h; include that header instead.
#pragma once

#include <algorithm>
#include <istream>
#include <ostream>

#include "cli/batch_line_parser.h"
#include "cli/usage_messages.h"

namespace dlr::cli {

template <class Options>
int RunBatchWriting(const Options& base, const std::function<void(CLI::App&, Options&)>& bind,
                    const std::function<void(const Options&, JsonLineWriter&)>& write,
                    std::istream& in, std::ostream& out) {
  // One parser for the whole batch, re-parsed per line: building a parser per line would cost
  // more than the work of most lines. Plain lines skip even the re-parse.
  Options line_options = base;
  CLI::App parser{"batch line"};
  UseLastValueOfRepeatedOptions(parser);
  parser.allow_extras(false);
  bind(parser, line_options);
  BatchLineParser quick(parser);
  JsonLineWriter writer;

  int status = kExitOk;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    try {
      std::vector<std::string> args = SplitBatchLine(line);
      line_options = base;
      if (!quick.TryApply(args)) {
        std::reverse(args.begin(), args.end());
        parser.clear();
        parser.parse(args);
      }
      write(line_options, writer);
    } catch (const CLI::Error& e) {
      WriteBatchError(writer, ParseErrorMessage(e, parser, ""));
      status = kExitBatchLineFailed;
    } catch (const std::exception& e) {
      WriteBatchError(writer, e.what());
      status = kExitBatchLineFailed;
    }
    writer.EndLine(out);
  }
  return status;
}

template <class Options>
int RunBatch(const Options& base, const std::function<void(CLI::App&, Options&)>& bind,
             const std::function<Json(const Options&)>& run, std::istream& in, std::ostream& out) {
  const std::function<void(const Options&, JsonLineWriter&)> write =
      [&run](const Options& o, JsonLineWriter& writer) { writer.Raw(DumpJson(run(o))); };
  return RunBatchWriting<Options>(base, bind, write, in, out);
}

}  // namespace dlr::cli
