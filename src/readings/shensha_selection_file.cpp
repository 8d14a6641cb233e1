#include "readings/shensha_selection_file.h"

#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace dlr::readings {
namespace {

constexpr const char* kGbkConverter = "windows-936";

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

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};

// Decoding never fails: the converter substitutes U+FFFD for what it cannot read.
std::string ToUtf8(std::string_view bytes, const char* codepage) {
  const icu::UnicodeString text(bytes.data(), static_cast<std::int32_t>(bytes.size()), codepage);
  std::string utf8;
  text.toUTF8String(utf8);
  return utf8;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

std::string LineToGbk(UConverter* gbk, const std::string& line) {
  if (line.find_first_of("\r\n") != std::string::npos)
    throw SelectionFileError("神煞名称不能含有换行：" + line);
  UErrorCode status = U_ZERO_ERROR;
  std::int32_t units = 0;
  u_strFromUTF8(nullptr, 0, &units, line.data(), static_cast<std::int32_t>(line.size()), &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) status = U_ZERO_ERROR;
  std::u16string utf16(static_cast<std::size_t>(units), u'\0');
  if (U_SUCCESS(status))
    u_strFromUTF8(utf16.data(), units, nullptr, line.data(), static_cast<std::int32_t>(line.size()),
                  &status);
  if (U_FAILURE(status)) throw SelectionFileError("神煞名称不是有效的 UTF-8 文本");

  const std::int32_t capacity = 2 * units + 8;
  std::string out(static_cast<std::size_t>(capacity), '\0');
  const std::int32_t n = ucnv_fromUChars(gbk, out.data(), capacity, utf16.data(), units, &status);
  if (U_FAILURE(status)) throw SelectionFileError("神煞名称含有 GBK 无法表示的字符：" + line);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void FlushToDevice(std::FILE* f) {
#ifdef _WIN32
  if (_commit(_fileno(f)) != 0) throw std::system_error(errno, std::generic_category());
#else
  if (fsync(fileno(f)) != 0) throw std::system_error(errno, std::generic_category());
#endif
}

std::FILE* OpenNew(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"wbx");
#else
  return std::fopen(path.c_str(), "wbx");
#endif
}

// A new temporary file beside target; "x" makes the open fail rather than reuse a name.
std::pair<std::FILE*, std::filesystem::path> CreateTemporary(const std::filesystem::path& target) {
  std::random_device random;
  int last_error = 0;
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::ostringstream name;
    name << '.' << PathText(target.filename()) << '.' << std::hex << random() << ".tmp";
    std::filesystem::path candidate = target;
    candidate.replace_filename(std::filesystem::path(name.str()));
    errno = 0;
    if (std::FILE* f = OpenNew(candidate)) return {f, candidate};
    last_error = errno;
    if (last_error != EEXIST) break;
  }
  Fail("无法写入神煞选择文件", target, ErrnoText(last_error));
}

}  // namespace

std::vector<std::string> DecodeSelectionText(std::string_view bytes) {
  const auto starts = [&](std::string_view bom) { return bytes.substr(0, bom.size()) == bom; };
  if (starts("\xEF\xBB\xBF")) return SplitLines(ToUtf8(bytes.substr(3), "UTF-8"));
  if (starts("\xFF\xFE")) return SplitLines(ToUtf8(bytes.substr(2), "UTF-16LE"));
  if (starts("\xFE\xFF")) return SplitLines(ToUtf8(bytes.substr(2), "UTF-16BE"));
  return SplitLines(ToUtf8(bytes, kGbkConverter));
}

std::string EncodeSelectionText(const std::vector<std::string>& lines) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, ConverterCloser> gbk(ucnv_open(kGbkConverter, &status));
  if (U_FAILURE(status)) throw SelectionFileError("GBK 编码转换不可用");
  ucnv_setFromUCallBack(gbk.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  std::string bytes;
  for (const std::string& line : lines) {
    bytes += LineToGbk(gbk.get(), line);
    bytes += "\r\n";
  }
  return bytes;
}

std::optional<std::vector<std::string>> ReadSelectionFile(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(path, ec);
  if (st.type() == std::filesystem::file_type::not_found) return std::nullopt;
  if (ec) Fail("无法读取神煞选择文件", path, ec.message());
  if (std::filesystem::is_directory(st)) Fail("无法读取神煞选择文件", path, "这是一个目录");
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("无法读取神煞选择文件", path, ErrnoText(errno));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) Fail("无法读取神煞选择文件", path, ErrnoText(errno));
  return DecodeSelectionText(bytes.str());
}

void WriteSelectionFile(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  const std::string bytes = EncodeSelectionText(lines);  // before touching the disk
  auto [file, temporary] = CreateTemporary(path);
  try {
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size())
      throw std::system_error(errno, std::generic_category());
    if (std::fflush(file) != 0) throw std::system_error(errno, std::generic_category());
    FlushToDevice(file);
    const int closed = std::fclose(file);
    file = nullptr;
    if (closed != 0) throw std::system_error(errno, std::generic_category());
    std::filesystem::rename(temporary, path);
  } catch (const std::system_error& e) {
    if (file != nullptr) std::fclose(file);
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    Fail("无法写入神煞选择文件", path, e.code().message());
  }
}

}  // namespace dlr::readings
