// A fresh directory under the system's temporary folder for one test, removed afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace dlr::cases::testing {

class TempDir {
 public:
  TempDir() {
    // The process id and the counter keep the names apart, both within one process and between
    // test processes that run at once.
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("dlr-cases-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // Anything left from an earlier run under the same name is removed first, so the directory
    // always starts empty.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  // Copying is deleted, so only one object ever removes the directory.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path File(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace dlr::cases::testing
