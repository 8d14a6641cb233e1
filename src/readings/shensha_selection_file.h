// The file that keeps the shen-sha selection between runs (004.dat): one item text per line.
//
// Written in GBK (the Chinese ANSI code page the file has always used) without a byte-order
// mark, every line ended by CR LF; an empty selection is an empty file. Read with a leading UTF-8
// or UTF-16 (LE or BE) byte-order mark honoured and GBK otherwise; lines end at CR LF, CR or LF.
// Bytes that do not decode become U+FFFD and so match no item.
//
// Writing is atomic: the bytes go to a temporary file beside the target, are flushed to the
// device and then renamed over it, so a reader sees the old file or the new one, never a part.
// Any failure raises SelectionFileError with a message naming the file and leaves the old file
// as it was. Stateless; calls on different files may run on different threads.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace dlr::readings {

inline constexpr std::string_view kSelectionFileName = "004.dat";

class SelectionFileError : public std::runtime_error {
 public:
  explicit SelectionFileError(const std::string& message) : std::runtime_error(message) {}
};

// The lines of a file's bytes (UTF-8 text).
std::vector<std::string> DecodeSelectionText(std::string_view bytes);

// The file's bytes for lines of UTF-8 text. Throws SelectionFileError for a line that is not
// valid UTF-8, holds a line break, or has a character that GBK cannot write.
std::string EncodeSelectionText(const std::vector<std::string>& lines);

// The lines of the file at path, or nullopt when there is no such file. Throws
// SelectionFileError when the file exists but cannot be read.
std::optional<std::vector<std::string>> ReadSelectionFile(const std::filesystem::path& path);

// Replaces (or creates) the file at path with lines. The directory must exist.
void WriteSelectionFile(const std::filesystem::path& path, const std::vector<std::string>& lines);

}  // namespace dlr::readings
