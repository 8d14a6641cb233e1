// The error of the case and analysis libraries: a failure of the table store on one of their
// files, carrying the store's own message and the file's path, so that whoever shows it can say
// both what failed and where (the windows show Text(), the command line what()).
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

namespace dlr::cases {

class LibraryError : public std::runtime_error {
 public:
  LibraryError(std::string message, std::filesystem::path path)
      : std::runtime_error(Compose(message, path)),
        message_(std::move(message)),
        path_(std::move(path)) {}

  // The store's message as it stands, e.g. "Table 'Anli' not found".
  const std::string& Message() const { return message_; }
  const std::filesystem::path& Path() const { return path_; }

  // "<path>: <message>", the form what() returns.
  static std::string Compose(const std::string& message, const std::filesystem::path& path) {
    return path.string() + ": " + message;
  }

 private:
  std::string message_;
  std::filesystem::path path_;
};

}  // namespace dlr::cases
