/*
 * Converts the shen-sha selection between lines of UTF-8 text and the file's bytes, and reads or
 * writes that file. DecodeSelectionText and EncodeSelectionText do the text work.
 * ReadSelectionFile and WriteSelectionFile add the disk access around them. File-level failures go
 * through Fail, which builds a SelectionFileError that names the path.
 */
#include "readings/shensha_selection_file.h"

#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <system_error>

#include "base/gbk_codec.h"
#include "platform/atomic_file.h"

namespace dlr::readings {
namespace {

// The path's UTF-8 bytes are copied as they are so they can be joined into a message.
std::string PathText(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

[[noreturn]] void Fail(const char* what, const std::filesystem::path& path,
                       const std::string& reason) {
  throw SelectionFileError(std::string(what) + "“" + PathText(path) + "”：" + reason);
}

std::string ErrnoText(int error) {
  return std::generic_category().message(error);
}

// Decoding never fails: the converter substitutes U+FFFD for what it cannot read.
std::string ToUtf8(std::string_view bytes, const char* codepage) {
  const icu::UnicodeString text(bytes.data(), static_cast<std::int32_t>(bytes.size()), codepage);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

// A CR LF pair counts as one break, and a break at the very end adds no empty line, but empty
// lines in between are kept: "a\r\rb" gives "a", "" and "b".
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair so that it does not end a second, empty line.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Keeps a last line that has no break after it.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string LineToGbk(base::GbkCodec& gbk, const std::string& line) {
  if (line.find_first_of("\r\n") != std::string::npos)
    throw SelectionFileError("神煞名称不能含有换行：" + line);
  UErrorCode status = U_ZERO_ERROR;
  // This first pass, with no output buffer, only checks that the line is valid UTF-8. An overflow
  // status is the expected result of a zero-size buffer, so it is cleared and only a real
  // conversion error remains.
  u_strFromUTF8(nullptr, 0, nullptr, line.data(), static_cast<std::int32_t>(line.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
  if (U_FAILURE(status)) throw SelectionFileError("神煞名称不是有效的 UTF-8 文本");
  // An empty result means some character has no GBK form.
  auto out = gbk.FromUtf8Exactly(line);
  if (!out) throw SelectionFileError("神煞名称含有 GBK 无法表示的字符：" + line);
  return std::move(*out);
}

}  // namespace

std::vector<std::string> DecodeSelectionText(std::string_view bytes) {
  // substr clamps to the input's length, so input shorter than a mark simply fails to match.
  const auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  // The mark is cut off before decoding so that it does not end up in the first line.
  if (starts("\xEF\xBB\xBF")) return SplitLines(ToUtf8(bytes.substr(3), "UTF-8"));
  if (starts("\xFF\xFE")) return SplitLines(ToUtf8(bytes.substr(2), "UTF-16LE"));
  if (starts("\xFE\xFF")) return SplitLines(ToUtf8(bytes.substr(2), "UTF-16BE"));
  // Input without a mark is taken as GBK.
  return SplitLines(base::GbkCodec().ToUtf8(bytes));
}

std::string EncodeSelectionText(const std::vector<std::string>& lines) {
  base::GbkCodec gbk;
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += LineToGbk(gbk, line);
    // The last line also gets CR LF, and an empty list gives no bytes at all.
    bytes += "\r\n";
  }
  return bytes;
}

std::optional<std::vector<std::string>> ReadSelectionFile(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  // The not-found case is checked before ec, so a missing file means no saved selection rather
  // than an error.
  if (st.type() == std::filesystem::file_type::not_found) return std::nullopt;
  if (ec) Fail("无法读取神煞选择文件", path, ec.message());
  if (std::filesystem::is_directory(st)) Fail("无法读取神煞选择文件", path, "这是一个目录");
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("无法读取神煞选择文件", path, ErrnoText(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // bad() reports a read failure partway through the file.
  if (in.bad()) Fail("无法读取神煞选择文件", path, ErrnoText(errno));
  return DecodeSelectionText(bytes.str());
}

void WriteSelectionFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  const std::string bytes = EncodeSelectionText(lines);  // before touching the disk
  const std::error_code error = platform::ReplaceFileContents(
      path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
  // An error from the replacement is reported with the path in the message.
  if (error) Fail("无法写入神煞选择文件", path, error.message());
}

}  // namespace dlr::readings
