/*
 * Writes a whole file by creating a uniquely named temporary file in the target's directory,
 * writing the bytes and flushing them to the device, closing it and renaming it over the target.
 * Any failure after the temporary file exists removes it and returns the first error met.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdio>
#include <random>
#include <sstream>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace dlr::platform {
namespace {

std::error_code LastError() {
  return {errno, std::generic_category()};
}

std::FILE* OpenNew(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wfopen(path.c_str(), L"wbx");
#else
  return std::fopen(path.c_str(), "wbx");
#endif
}

bool FlushToDevice(std::FILE* f) {
#ifdef _WIN32
  return _commit(_fileno(f)) == 0;
#else
  int rc;
  do {
    rc = ::fsync(fileno(f));
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
#endif
}

}  // namespace

std::error_code ReplaceFileContents(const std::filesystem::path& target,
                                    std::span<const std::uint8_t> bytes) {
  // A new temporary file beside the target; "x" makes the open fail rather than reuse a name.
  std::random_device random;
  std::FILE* file = nullptr;
  std::filesystem::path temporary;
  std::error_code error;
  // Up to 16 random names are tried, and only a name that already exists (EEXIST) leads to another
  // try; any other open error is returned at once. For a target a.dat the names look like
  // .a.dat.<hex>.tmp.
  for (int attempt = 0; attempt < 16 && file == nullptr; ++attempt) {
    std::ostringstream name;
    name << '.' << target.filename().string() << '.' << std::hex << random() << ".tmp";
    temporary = target;
    temporary.replace_filename(std::filesystem::path(name.str()));
    errno = 0;
    file = OpenNew(temporary);
    if (file == nullptr) {
      error = LastError();
      if (errno != EEXIST) return error;
    }
  }
  if (file == nullptr) return error;

  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = written && std::fflush(file) == 0 && FlushToDevice(file);
  if (!written) error = LastError();
  // A close failure replaces the error only when everything before it succeeded, so an earlier
  // write or flush error is the one reported.
  if (std::fclose(file) != 0 && written) {
    written = false;
    error = LastError();
  }
  if (written) std::filesystem::rename(temporary, target, error);
  if (!written || error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return error;
  }
  return {};
}

}  // namespace dlr::platform
