// Mutual exclusion between the openers of one database file, in this process and in others,
// by byte-range locks on the open file description (Linux F_OFD_SETLK): two databases open on
// the same file in one process exclude each other just as two processes do.
//
// Two bytes are used, both counted from the start of the file whatever the database's start
// offset:
//   byte 1: the writer's lock, taken around every change of the file and released after it,
//           retried LockRetryCount times with LockWaitTime milliseconds between tries;
//   byte 0: held for the life of the open database, shared by ordinary openers and exclusive
//           for an exclusive one, so an exclusive opener and any other opener refuse each other.
//
// A TFileLock does not own the descriptor and must not outlive it; closing the descriptor
// releases both locks. Lock and Unlock nest: only the outermost pair touches the file. One
// thread at a time. Lock throws DatabaseError(ErrorKind::kLocked, "Wait for unlock time out") when
// the retries are used up.
#pragma once

namespace dlr::store {

// The lock settings of the session that opens a database.
struct TLockSettings {
  int LockRetryCount = 20;  // retries after the first try; 0 retries without limit
  int LockWaitTime = 100;   // milliseconds between tries
};

class TFileLock {
 public:
  TFileLock() = default;
  explicit TFileLock(int fd) : fd_(fd) {}

  // Takes the life-long lock on byte 0; false when another opener holds a conflicting one. A
  // descriptor opened for reading only cannot hold an exclusive lock; it takes a shared one.
  bool AcquireOpenLock(bool exclusive);

  // Takes (or, nested, counts) the writer's lock on byte 1.
  void Lock(const TLockSettings& settings);
  void Unlock();
  bool Locked() const { return depth_ > 0; }

 private:
  int fd_ = -1;
  int depth_ = 0;
};

// Holds the writer's lock for a scope.
class TFileLockGuard {
 public:
  TFileLockGuard(TFileLock& lock, const TLockSettings& settings) : lock_(lock) {
    lock_.Lock(settings);
  }
  ~TFileLockGuard() { lock_.Unlock(); }
  TFileLockGuard(const TFileLockGuard&) = delete;
  TFileLockGuard& operator=(const TFileLockGuard&) = delete;

 private:
  TFileLock& lock_;
};

}  // namespace dlr::store
