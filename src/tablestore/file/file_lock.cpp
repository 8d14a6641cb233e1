/*
 * Byte 0 guards the open database and byte 1 each change; depth_ counts nested Lock calls so only
 * the outermost pair sets or clears byte 1.
 */
#include "tablestore/file/file_lock.h"

#include <chrono>
#include <thread>

#include "platform/byte_lock.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

using platform::ByteLock;
using platform::ByteLockResult;

constexpr std::int64_t kOpenLockByte = 0;
constexpr std::int64_t kWriteLockByte = 1;

}  // namespace

bool TFileLock::AcquireOpenLock(bool exclusive) {
  if (exclusive) {
    const auto result = platform::SetByteLock(fd_, kOpenLockByte, ByteLock::kExclusive);
    if (result == ByteLockResult::kDone) return true;
    // A busy or failed exclusive lock gives false; only a read-only refusal falls back to a shared
    // lock.
    if (result != ByteLockResult::kReadOnly) return false;
  }
  return platform::SetByteLock(fd_, kOpenLockByte, ByteLock::kShared) == ByteLockResult::kDone;
}

void TFileLock::Lock(const TLockSettings& settings) {
  if (depth_ > 0) {
    ++depth_;
    return;
  }
  for (int tries = 0;; ++tries) {
    const auto result = platform::SetByteLock(fd_, kWriteLockByte, ByteLock::kExclusive);
    if (result == ByteLockResult::kDone) break;
    // Any failure other than busy throws at once, without retrying.
    if (result != ByteLockResult::kBusy)
      throw DatabaseError(ErrorKind::kLocked, "Wait for unlock time out");
    // tries counts retries, so the default of 20 allows 21 attempts with 20 waits.
    if (settings.LockRetryCount != 0 && tries >= settings.LockRetryCount)
      throw DatabaseError(ErrorKind::kLocked, "Wait for unlock time out");
    std::this_thread::sleep_for(std::chrono::milliseconds(settings.LockWaitTime));
  }
  depth_ = 1;
}

void TFileLock::Unlock() {
  if (depth_ == 0) return;
  if (--depth_ == 0) platform::SetByteLock(fd_, kWriteLockByte, ByteLock::kNone);
}

}  // namespace dlr::store
