/*
 * Sets a one-byte open-file-description lock through fcntl without waiting, and maps the errno of
 * a refusal to a result.
 */
#include "platform/byte_lock.h"

#include <fcntl.h>

#include <cerrno>

namespace dlr::platform {

ByteLockResult SetByteLock(int fd, std::int64_t pos, ByteLock lock) {
  struct flock fl {};
  switch (lock) {
    case ByteLock::kShared:
      fl.l_type = F_RDLCK;
      break;
    case ByteLock::kExclusive:
      fl.l_type = F_WRLCK;
      break;
    case ByteLock::kNone:
      fl.l_type = F_UNLCK;
      break;
  }
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(pos);
  fl.l_len = 1;
  fl.l_pid = 0;  // required to be zero for open-file-description locks
  if (::fcntl(fd, F_OFD_SETLK, &fl) == 0) return ByteLockResult::kDone;
  switch (errno) {
    case EAGAIN:
    case EACCES:
    case EINTR:
      return ByteLockResult::kBusy;
    // EBADF comes back when the descriptor's open mode does not allow the lock type asked for, as
    // with a write lock on a read-only descriptor.
    case EBADF:
      return ByteLockResult::kReadOnly;
    default:
      return ByteLockResult::kFailed;
  }
}

}  // namespace dlr::platform
