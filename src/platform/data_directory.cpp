/*
 * Resolves the data directory from the inputs in a fixed order, falling back to a per-platform
 * user folder, and gathers the real inputs from the running process. EnsureDirectory then creates
 * the result when a file is to be written.
 */
#include "platform/data_directory.h"

#include <cstdlib>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>

#include <vector>
#endif

namespace dlr::platform {
namespace {

constexpr std::string_view kAppFolder = "dlr";
constexpr std::string_view kCaseLibraryFile = "Anli.dat";

// A null lookup function means no variable is set, and a variable set to the empty string is
// treated as unset.
std::optional<std::string> Lookup(const DataDirectoryInputs& inputs, std::string_view name) {
  if (!inputs.environment) return std::nullopt;
  std::optional<std::string> value = inputs.environment(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

// The path's UTF-8 form as plain bytes, used for error messages and for Windows variable values.
std::string PathText(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

std::filesystem::path PerUserDirectory(const DataDirectoryInputs& inputs) {
  switch (inputs.platform) {
    case PlatformKind::kWindows: {
      const std::optional<std::string> appdata = Lookup(inputs, "APPDATA");
      if (!appdata) throw DataDirectoryError("无法确定数据目录：未设置环境变量 APPDATA");
      return PathFromUtf8(*appdata) / PathFromUtf8(kAppFolder);
    }
    case PlatformKind::kMacOs: {
      const std::optional<std::string> home = Lookup(inputs, "HOME");
      if (!home) throw DataDirectoryError("无法确定数据目录：未设置环境变量 HOME");
      return PathFromUtf8(*home) / "Library" / "Application Support" / PathFromUtf8(kAppFolder);
    }
    case PlatformKind::kUnix:
      break;
  }
  // A relative XDG_DATA_HOME is invalid and to be ignored, as the base-directory rules say.
  if (const std::optional<std::string> xdg = Lookup(inputs, "XDG_DATA_HOME")) {
    const std::filesystem::path base = PathFromUtf8(*xdg);
    // For example, XDG_DATA_HOME=data is relative, so the code goes on to HOME and returns
    // $HOME/.local/share/dlr.
    if (base.is_absolute()) return base / PathFromUtf8(kAppFolder);
  }
  const std::optional<std::string> home = Lookup(inputs, "HOME");
  if (!home) throw DataDirectoryError("无法确定数据目录：未设置环境变量 HOME");
  return PathFromUtf8(*home) / ".local" / "share" / PathFromUtf8(kAppFolder);
}

// On Windows the wide value is read and turned into UTF-8 through a path. Elsewhere the bytes are
// returned as they are.
std::optional<std::string> ProcessEnvironment(std::string_view name) {
#ifdef _WIN32
  const std::wstring wide_name(name.begin(), name.end());  // the names are ASCII
  const wchar_t* value = _wgetenv(wide_name.c_str());
  if (value == nullptr) return std::nullopt;
  return PathText(std::filesystem::path(value));
#else
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
#endif
}

}  // namespace

PlatformKind CurrentPlatform() {
#if defined(_WIN32)
  return PlatformKind::kWindows;
#elif defined(__APPLE__)
  return PlatformKind::kMacOs;
#else
  return PlatformKind::kUnix;
#endif
}

// Going through std::u8string makes the path read the bytes as UTF-8 rather than in the native
// narrow encoding.
std::filesystem::path PathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::filesystem::path ResolveDataDirectory(const DataDirectoryInputs& inputs) {
  // The option is taken as it is, without checking that it exists.
  if (!inputs.data_dir_option.empty()) return PathFromUtf8(inputs.data_dir_option);
  if (const std::optional<std::string> dir = Lookup(inputs, "DLR_DATA_DIR"))
    return PathFromUtf8(*dir);
  if (!inputs.program_directory.empty()) {
    std::error_code ec;
    // A check that fails with an error counts as the case library not being there.
    if (std::filesystem::is_regular_file(inputs.program_directory / PathFromUtf8(kCaseLibraryFile),
                                         ec))
      return inputs.program_directory;
  }
  return PerUserDirectory(inputs);
}

std::filesystem::path ProgramDirectory() {
  std::error_code ec;
#if defined(_WIN32)
  // GetModuleFileNameW returns the buffer size when it had to cut the name short. So n equal to
  // the size doubles the buffer (260, 520, ...) and repeats the call, and 0 means failure.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    buffer.resize(buffer.size() * 2);
  }
  return std::filesystem::path(buffer).parent_path();
#elif defined(__APPLE__)
  std::uint32_t size = 0;
  // The first call, with no buffer, only reports the size needed; canonical then resolves links
  // and relative parts.
  _NSGetExecutablePath(nullptr, &size);
  std::vector<char> buffer(size + 1, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0) return {};
  const std::filesystem::path exe = std::filesystem::canonical(buffer.data(), ec);
  return ec ? std::filesystem::path{} : exe.parent_path();
#else
  // /proc/self/exe is a link to the executable; when it cannot be read, the error yields an empty
  // path.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : exe.parent_path();
#endif
}

std::filesystem::path DataDirectory(std::string_view data_dir_option) {
  DataDirectoryInputs inputs;
  inputs.data_dir_option = std::string(data_dir_option);
  inputs.environment = ProcessEnvironment;
  // An empty program directory simply skips the portable-install rule.
  inputs.program_directory = ProgramDirectory();
  return ResolveDataDirectory(inputs);
}

void EnsureDirectory(const std::filesystem::path& directory) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec)
    throw DataDirectoryError("无法创建数据目录“" + PathText(directory) + "”：" + ec.message());
  // This catches an existing non-directory at the path that creation did not report; an error from
  // is_directory also ends up here.
  if (!std::filesystem::is_directory(directory, ec))
    throw DataDirectoryError("数据目录“" + PathText(directory) + "”不是一个目录");
}

}  // namespace dlr::platform
