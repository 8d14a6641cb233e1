// Where the program keeps its data files (the case library, the analysis library, the shen-sha
// selection): one directory for the whole program, so a file is found wherever the program was
// started from.
//
// The first of these that applies: the directory given with --data-dir; the environment
// variable DLR_DATA_DIR; the program's own directory when it already holds the case library
// Anli.dat (a portable install); the per-user data folder of the platform ($XDG_DATA_HOME/dlr,
// by default ~/.local/share/dlr, on Linux and other Unix systems; %APPDATA%\dlr on Windows;
// ~/Library/Application Support/dlr on macOS). Empty values count as not given.
//
// Resolving only reads; EnsureDirectory creates the directory when a file is to be written
// there. The environment and the program's directory are inputs, so the rules can be tested
// without touching the process. Failures raise DataDirectoryError with a clear message.
// Stateless; safe from any thread.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace dlr::platform {

class DataDirectoryError : public std::runtime_error {
 public:
  explicit DataDirectoryError(const std::string& message) : std::runtime_error(message) {}
};

enum class PlatformKind { kUnix, kWindows, kMacOs };

// The platform this program was built for.
PlatformKind CurrentPlatform();

// The value of an environment variable, nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

struct DataDirectoryInputs {
  std::string data_dir_option;              // --data-dir (UTF-8), empty when not given
  EnvironmentLookup environment;            // null: no variable is set
  std::filesystem::path program_directory;  // empty when unknown
  PlatformKind platform = CurrentPlatform();
};

// The data directory for these inputs. Throws DataDirectoryError when none can be found (no
// home directory or application data folder in the environment).
std::filesystem::path ResolveDataDirectory(const DataDirectoryInputs& inputs);

// The data directory of this process: the option as given, its environment, its executable.
std::filesystem::path DataDirectory(std::string_view data_dir_option);

// The directory of the running executable, empty when the system does not tell.
std::filesystem::path ProgramDirectory();

// A path from UTF-8 text (on every platform).
std::filesystem::path PathFromUtf8(std::string_view text);

// Creates the directory and its parents if missing. Throws DataDirectoryError when that fails
// or the path names something other than a directory.
void EnsureDirectory(const std::filesystem::path& directory);

}  // namespace dlr::platform
