/*
 * Serialises access to one database file with fcntl open-file-description locks on two single
 * bytes: byte 0 is held shared or exclusive while the file is open, and byte 1 is taken
 * exclusively around each write. Lock nests through a depth counter, and only the outermost Unlock
 * releases byte 1.
 */
#include "tablestore/file_lock.h"

#include <fcntl.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "tablestore/database_error.h"

namespace dlr::store {
namespace {

constexpr off_t kOpenLockByte = 0;
constexpr off_t kWriteLockByte = 1;

// 0 on success, else errno.
int SetLock(int fd, short type, off_t byte) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = byte;
  fl.l_len = 1;
  fl.l_pid = 0;  // required to be zero for open-file-description locks
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return 0;
  return errno;
}

}  // namespace

// An exclusive request that fails with EBADF, as for a descriptor not open for writing, falls back
// to a shared hold. Any other failure, such as another holder, returns false.
bool TFileLock::AcquireOpenLock(bool exclusive) {
  if (exclusive) {
    const int err = SetLock(fd_, F_WRLCK, kOpenLockByte);
    if (err == 0) return true;
    if (err != EBADF) return false;
  }
  return SetLock(fd_, F_RDLCK, kOpenLockByte) == 0;
}

void TFileLock::Lock(const TLockSettings& settings) {
  if (depth_ > 0) {
    ++depth_;
    return;
  }
  for (int tries = 0;; ++tries) {
    const int err = SetLock(fd_, F_WRLCK, kWriteLockByte);
    if (err == 0) break;
    if (err != EAGAIN && err != EACCES && err != EINTR)
      throw DatabaseError("Wait for unlock time out");
    // A LockRetryCount of 0 retries without end. With 3, four attempts are made with three waits
    // of LockWaitTime milliseconds, and the fourth failure throws.
    if (settings.LockRetryCount != 0 && tries >= settings.LockRetryCount)
      throw DatabaseError("Wait for unlock time out");
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.LockWaitTime));
  }
  depth_ = 1;
}

void TFileLock::Unlock() {
  if (depth_ == 0) return;
  if (--depth_ == 0) SetLock(fd_, F_UNLCK, kWriteLockByte);
}

}  // namespace dlr::store
