#include "platform/posix/directory_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "support/run_binary.h"

namespace logtally {
namespace {

TEST(DirectoryLockTest, HeldThenBusyForAnotherHolder) {
  TempDir dir;
  int first = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  int second = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  int error = 0;
  EXPECT_EQ(LockExclusively(first, &error), LockResult::kHeld);
  EXPECT_EQ(LockExclusively(second, &error), LockResult::kBusy);
  Status busy = LockFailure(LockResult::kBusy, error, dir.path());
  EXPECT_EQ(busy.error_number(), kDosSharingViolation);
  EXPECT_NE(busy.message().find("another LOGTALLY run or another program"), std::string::npos);
  EXPECT_EQ(busy.file(), dir.path());
  ::close(first);
  EXPECT_EQ(LockExclusively(second, &error), LockResult::kHeld);
  ::close(second);
  EXPECT_EQ(LockExclusively(second, &error), LockResult::kFailed);
  EXPECT_EQ(error, EBADF);
}

TEST(DirectoryLockTest, AFileSystemWithoutLocksIsAWarningOtherFailuresTheirNumber) {
  Status failed = LockFailure(LockResult::kFailed, EIO, "/srv/bbs/TXT");
  EXPECT_EQ(failed.error_number(), kDosReadError);
  EXPECT_EQ(failed.message(), "cannot lock /srv/bbs/TXT: Input/output error (error 100)");
  EXPECT_EQ(NoLockWarning(ENOLCK, "/srv/bbs/TXT"),
            "the report directory /srv/bbs/TXT cannot be locked (No locks available): two runs at once could "
            "mix their reports; start one run at a time, or put the reports on a file system that keeps locks");
}

}  // namespace
}  // namespace logtally
