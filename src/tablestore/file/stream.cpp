/*
 * Provides byte storage for databases through positioned reads and writes. TDiskStream works over
 * a POSIX descriptor of a regular file and retries interrupted system calls. TMemoryStream works
 * over a growable byte vector and counts every write and truncation in writes_. TMemoryStreams
 * keeps a registry that names each memory stream with a colon and a hex number, so the stream can
 * be found again by that name.
 */
#include "tablestore/file/stream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>

namespace dlr::store {

// ---- Disk ------------------------------------------------------------------------------------

std::unique_ptr<TDiskStream> TDiskStream::Open(const std::string& path, Access access) {
  int flags = O_CLOEXEC;
  switch (access) {
    case Access::ReadOnly:
      flags |= O_RDONLY;
      break;
    case Access::ReadWrite:
      flags |= O_RDWR;
      break;
    case Access::CreateNew:
      flags |= O_RDWR | O_CREAT | O_EXCL;
      break;
  }
  int fd;
  do {
    fd = ::open(path.c_str(), flags, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return nullptr;
  // A directory or a device is no database file.
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0)
    err = errno;
  else if (S_ISDIR(st.st_mode))
    err = EISDIR;
  else if (!S_ISREG(st.st_mode))
    err = EINVAL;
  if (err != 0) {
    ::close(fd);
    // close may change errno, so the reason is restored for the caller.
    errno = err;
    return nullptr;
  }
  // writable_ is false only for ReadOnly; WriteAt, Flush and Truncate check it.
  return std::unique_ptr<TDiskStream>(new TDiskStream(fd, access != Access::ReadOnly));
}

TDiskStream::~TDiskStream() {
  ::close(fd_);
}

std::int64_t TDiskStream::Size() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return -1;
  return static_cast<std::int64_t>(st.st_size);
}

bool TDiskStream::ReadAt(std::int64_t pos, std::span<std::uint8_t> out) const {
  if (pos < 0) return false;
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                              static_cast<off_t>(pos + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    // A zero-byte result means end of file, so a read that reaches past the end fails instead of
    // returning a short buffer.
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool TDiskStream::WriteAt(std::int64_t pos, std::span<const std::uint8_t> data) {
  if (pos < 0 || !writable_) return false;
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                               static_cast<off_t>(pos + static_cast<std::int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool TDiskStream::Flush() {
  if (!writable_) return true;
  int rc;
  do {
    rc = ::fsync(fd_);
  } while (rc != 0 && errno == EINTR);
  return rc == 0;
}

bool TDiskStream::Truncate(std::int64_t size) {
  return writable_ && size >= 0 && ::ftruncate(fd_, static_cast<off_t>(size)) == 0;
}

TStreamStamp TDiskStream::Stamp() const {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return {};
  // The stamp is the size and the modification time in nanoseconds; the third field is 0 for a
  // disk stream.
  return {static_cast<std::int64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec, 0};
}

bool TDiskStream::MarkChanged() {
  // A write sets the time of the kernel's last tick, which a second write within the same few
  // milliseconds shares; the precise present tells the two apart.
  timespec times[2]{};
  // UTIME_OMIT leaves the access time unchanged, so only the modification time is set.
  times[0].tv_nsec = UTIME_OMIT;
  if (::clock_gettime(CLOCK_REALTIME, &times[1]) != 0) return false;
  if (::futimens(fd_, times) == 0) return true;
  // Only the owner may set a time of its choosing; anyone who may write may set the present.
  times[1].tv_nsec = UTIME_NOW;
  ::futimens(fd_, times);
  // The result is false even when setting the present succeeds, because the precise time was not
  // set.
  return false;
}

// ---- Memory ----------------------------------------------------------------------------------

bool TMemoryStream::ReadAt(std::int64_t pos, std::span<std::uint8_t> out) const {
  // The check compares against Size() - pos, so it cannot overflow the way pos + out.size() could.
  if (pos < 0 || pos > Size() || static_cast<std::int64_t>(out.size()) > Size() - pos) return false;
  if (!out.empty()) std::memcpy(out.data(), bytes_.data() + pos, out.size());
  return true;
}

bool TMemoryStream::WriteAt(std::int64_t pos, std::span<const std::uint8_t> data) {
  if (pos < 0 || static_cast<std::uint64_t>(pos) > std::numeric_limits<std::size_t>::max() / 2)
    return false;
  ++writes_;
  const auto end = static_cast<std::size_t>(pos) + data.size();
  // A write past the end grows the vector and zero-fills the gap: 4 bytes at position 10 of a
  // 6-byte stream give 14 bytes, with bytes 6 through 9 set to zero.
  if (end > bytes_.size()) bytes_.resize(end, 0);
  if (!data.empty()) std::memcpy(bytes_.data() + pos, data.data(), data.size());
  return true;
}

bool TMemoryStream::Truncate(std::int64_t size) {
  if (size < 0) return false;
  ++writes_;
  bytes_.resize(static_cast<std::size_t>(size), 0);
  return true;
}

// ---- Registry --------------------------------------------------------------------------------

namespace {

bool ParseMemoryName(std::string_view name, std::uint64_t& id) {
  // A name is ':' followed by at least one hex digit; the loop rejects any other character, and
  // from_chars fails on values too large for 64 bits.
  if (name.size() < 2 || name.front() != ':') return false;
  const auto digits = name.substr(1);
  for (const char c : digits)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id, 16);
  return ec == std::errc() && ptr == digits.data() + digits.size();
}

}  // namespace

std::string TMemoryStreams::Register(TMemoryStream& stream) {
  // Ids come from a counter, so a name is not handed out again after Unregister; id 255 gives
  // ":ff".
  const std::uint64_t id = next_id_++;
  // Only a pointer is kept, so the stream must be unregistered before it is destroyed, or Find
  // returns a dangling pointer.
  streams_[id] = &stream;
  // 17 bytes hold the 16 hex digits of the largest 64-bit id.
  char buf[17];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, id, 16);
  (void)ec;
  return ":" + std::string(buf, end);
}

void TMemoryStreams::Unregister(std::string_view name) {
  std::uint64_t id = 0;
  if (ParseMemoryName(name, id)) streams_.erase(id);
}

TMemoryStream* TMemoryStreams::Find(std::string_view name) const {
  std::uint64_t id = 0;
  if (!ParseMemoryName(name, id)) return nullptr;
  const auto it = streams_.find(id);
  return it == streams_.end() ? nullptr : it->second;
}

bool TMemoryStreams::IsMemoryName(std::string_view name) {
  std::uint64_t id = 0;
  // Checks only the form of the name; the name need not be registered.
  return ParseMemoryName(name, id);
}

}  // namespace dlr::store
