// Byte-range locks on one byte of an open file, held by the open file description rather than
// by the process (Linux F_OFD_SETLK), so that two descriptors of one process exclude each other
// just as two processes do. The place a port fills in: LockFileEx on Windows; macOS has no
// open-file-description locks and needs its own scheme.
//
// Never waits: a lock held by someone else is reported at once. Stateless; safe from any thread.
#pragma once

#include <cstdint>

namespace dlr::platform {

enum class ByteLock { kShared, kExclusive, kNone };

enum class ByteLockResult {
  kDone,
  kBusy,      // another holder has a conflicting lock; worth retrying
  kReadOnly,  // the descriptor was opened for reading only and cannot hold an exclusive lock
  kFailed,    // anything else
};

// Sets, changes or (kNone) releases this description's lock on the byte at pos of the file open
// as descriptor fd.
ByteLockResult SetByteLock(int fd, std::int64_t pos, ByteLock lock);

}  // namespace dlr::platform
