#include "platform/posix/file_descriptor.h"
#include "support/dev_full.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <thread>
#include <utility>

namespace logtally {
namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(FileDescriptorTest, ClosesOnceOnEveryPath) {
  int raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    FileDescriptor fd(raw);
    FileDescriptor moved(std::move(fd));
    EXPECT_FALSE(fd.valid());
    EXPECT_EQ(moved.get(), raw);
    EXPECT_TRUE(IsOpen(raw));
  }
  EXPECT_FALSE(IsOpen(raw)) << "the destructor leaves the descriptor open";

  raw = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(raw, 0);
  {
    FileDescriptor fd(raw);
    EXPECT_EQ(fd.Release(), raw);
  }
  EXPECT_TRUE(IsOpen(raw)) << "a released descriptor was closed";

  FileDescriptor closing(raw);
  EXPECT_EQ(closing.Close(), 0);
  EXPECT_FALSE(IsOpen(raw));
  EXPECT_FALSE(closing.valid());
  EXPECT_EQ(closing.Close(), 0) << "a second close must not close again";

  // A close the host refuses is reported, and the object holds nothing.
  FileDescriptor stale(raw);
  EXPECT_EQ(stale.Close(), EBADF);
  EXPECT_FALSE(stale.valid());
}

TEST(FileDescriptorTest, WriteAllWritesEveryByteOrGivesTheReason) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FileDescriptor read_end(ends[0]), write_end(ends[1]);
  // More than one write of a pipe takes when the reader is slow.
  std::string bytes(200000, 'x');
  for (size_t i = 0; i < bytes.size(); i += 7) bytes[i] = char('a' + i % 26);
  std::string got;
  std::thread reader([&] {
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(read_end.get(), chunk, sizeof chunk)) > 0) got.append(chunk, size_t(n));
  });
  EXPECT_EQ(WriteAll(write_end.get(), bytes), 0);
  EXPECT_EQ(write_end.Close(), 0);
  reader.join();
  EXPECT_TRUE(got == bytes) << got.size() << " of " << bytes.size() << " bytes arrived";

  if (std::string why = WhyNoDevFull(); !why.empty()) GTEST_SKIP() << why;
  FileDescriptor full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(full.valid());
  EXPECT_EQ(WriteAll(full.get(), "report"), ENOSPC);
  EXPECT_EQ(WriteAll(-1, "report"), EBADF);
  EXPECT_EQ(WriteAll(-1, ""), 0) << "nothing to write is no write at all";
}

}  // namespace
}  // namespace logtally
