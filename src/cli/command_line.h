// Pieces shared by the verbs of the dlr command line: the global options, the usage error
// that ends a run with status 2, and the batch runner that reads one set of options per line of
// standard input and prints one JSON object per line.
//
// Exit statuses: 0 success; 1 a batch in which some line failed (each failure printed as
// {"error": "..."} in its place); 2 bad input outside a batch, with a message on standard error.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/json_line_writer.h"

namespace dlr::cli {

// JSON objects keep their keys in the order written.
using Json = nlohmann::ordered_json;

struct GlobalOptions {
  std::string data_dir;  // --data-dir, empty when not given
};

// Bad input: the message is shown as it stands and the run ends with status 2.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

inline constexpr int kExitOk = 0;
inline constexpr int kExitBatchLineFailed = 1;
inline constexpr int kExitBadInput = 2;

// Splits a batch line at white space; double quotes enclose a value that may hold blanks.
// Throws UsageError for an unterminated quote.
std::vector<std::string> SplitBatchLine(std::string_view line);

// Every option of app takes the last value given, so that a batch line overrides the command
// line. Call before adding options.
void UseLastValueOfRepeatedOptions(CLI::App& app);

// One batch: for each non-blank line of in, the options start from `base` (what the command
// line gave), the line's own options are parsed over them with `bind`, and `write` writes the
// line's JSON value into the writer. A line that fails prints {"error": message} in its place
// (whatever `write` had written of it is dropped) and the batch goes on. Returns kExitOk, or
// kExitBatchLineFailed when some line failed.
template <class Options>
int RunBatchWriting(const Options& base, const std::function<void(CLI::App&, Options&)>& bind,
                    const std::function<void(const Options&, JsonLineWriter&)>& write,
                    std::istream& in, std::ostream& out);

// Writes a batch line's {"error": message} in place of what was written of the line.
void WriteBatchError(JsonLineWriter& writer, std::string_view message);

// The same for a verb that builds its line as a Json value.
template <class Options>
int RunBatch(const Options& base, const std::function<void(CLI::App&, Options&)>& bind,
             const std::function<Json(const Options&)>& run, std::istream& in, std::ostream& out);

// The Json value in one line of text, ill-formed UTF-8 replaced by U+FFFD.
std::string DumpJson(const Json& value);

// Writes a Json value on one line.
void PrintJsonLine(std::ostream& out, const Json& value);

// The text with LF line ends as the platform writes them (CR LF becomes LF on POSIX systems).
std::string ToPlatformLineEnds(std::string_view text);

}  // namespace dlr::cli

#include "cli/command_line_inl.h"
