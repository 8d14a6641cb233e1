/*
 * Tests TFileLock using two descriptors, a_ and b_, that SetUp opens on one temporary file, so one
 * descriptor can hold a lock while the other tries to take it. The counted writer lock is driven
 * through Lock, Unlock and Locked. A bounded wait on it ends in a DatabaseError of kind kLocked.
 * The open lock is driven through AcquireOpenLock, which reports a conflicting mode by returning
 * false.
 */
#include "tablestore/file/file_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

#include "support/temp_dir.h"
#include "tablestore/format/database_error.h"

namespace dlr::store {
namespace {

class FileLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("lock.bin");
    // O_TRUNC gives every test an empty file; b_ is opened without O_CREAT because a_ has just
    // created the file.
    a_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    b_ = ::open(path_.c_str(), O_RDWR);
    ASSERT_GE(a_, 0);
    ASSERT_GE(b_, 0);
  }
  void TearDown() override {
    ::close(a_);
    ::close(b_);
  }
  dlr::testing::TempDir dir_{"dlr-lock"};
  std::string path_;
  int a_ = -1;
  int b_ = -1;
};

// Two descriptors of one file in one process exclude each other, as two processes would.
TEST_F(FileLockTest, WriterLockTimesOutAfterItsRetriesWhileAnotherDescriptorHoldsIt) {
  TFileLock first(a_);
  TFileLock second(b_);
  first.Lock({});
  const auto start = std::chrono::steady_clock::now();
  try {
    // With {3, 10} the elapsed time checked below must be at least 30 ms, which is three times
    // ten.
    second.Lock({3, 10});
    FAIL() << "second lock taken";
  } catch (const DatabaseError& e) {
    EXPECT_STREQ(e.what(), "Wait for unlock time out");
    EXPECT_EQ(e.kind(), ErrorKind::kLocked);
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
  EXPECT_FALSE(second.Locked());
  first.Unlock();
  // The same bounded call now succeeds, so the earlier timeout came from first holding the lock,
  // not from anything left behind in second.
  second.Lock({3, 10});
  EXPECT_TRUE(second.Locked());
  second.Unlock();
}

TEST_F(FileLockTest, NestedLocksReleaseOnlyAtTheOutermostUnlock) {
  TFileLock first(a_);
  TFileLock second(b_);
  first.Lock({});
  first.Lock({});
  // Two Lock calls need two Unlock calls; after the first Unlock the lock is still held and
  // second's one-try wait still fails.
  first.Unlock();
  EXPECT_TRUE(first.Locked());
  EXPECT_THROW(second.Lock({1, 1}), DatabaseError);
  first.Unlock();
  EXPECT_FALSE(first.Locked());
  EXPECT_NO_THROW(second.Lock({1, 1}));
  second.Unlock();
}

TEST_F(FileLockTest, ExclusiveOpenLockRefusesAndIsRefusedBySharedOnes) {
  TFileLock a(a_);
  TFileLock b(b_);
  ASSERT_TRUE(a.AcquireOpenLock(false));
  EXPECT_TRUE(b.AcquireOpenLock(false));  // shared with shared
  const int c_fd = ::open(path_.c_str(), O_RDWR);
  TFileLock c(c_fd);
  // An exclusive open lock is refused while any shared holder remains.
  EXPECT_FALSE(c.AcquireOpenLock(true));
  ::close(a_);
  ::close(b_);
  // Closing the old descriptors dropped their shared locks; reopening them keeps TearDown's close
  // calls on live descriptors.
  a_ = ::open(path_.c_str(), O_RDWR);
  b_ = ::open(path_.c_str(), O_RDWR);
  EXPECT_TRUE(c.AcquireOpenLock(true));  // the shared holders are gone
  // The converse: a shared open lock on a fresh descriptor is refused while c holds the exclusive
  // one.
  EXPECT_FALSE(TFileLock(a_).AcquireOpenLock(false));
  ::close(c_fd);
}

}  // namespace
}  // namespace dlr::store
