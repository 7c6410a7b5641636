#include "base/status.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace logtally {
namespace {

// The DOS error number follows from the host's reason and, where the reason
// says nothing a DOS program would know, from what was being done.
TEST(StatusTest, FromErrnoGivesTheDosErrorOfTheOperation) {
  struct Case {
    int host_errno;
    FileOperation operation;
    int dos;
    const char* message;
  };
  const Case cases[] = {
      {ENOENT, FileOperation::kOpen, kDosFileNotFound, "cannot open C:\\X: "},
      {ENOENT, FileOperation::kDelete, kDosFileNotFound, "cannot delete C:\\X: "},
      {ENOENT, FileOperation::kCreate, kDosPathNotFound, "cannot create C:\\X: "},
      {ENOTDIR, FileOperation::kOpen, kDosPathNotFound, "cannot open C:\\X: "},
      {EMFILE, FileOperation::kOpen, kDosTooManyOpenFiles, "cannot open C:\\X: "},
      {EACCES, FileOperation::kCreate, kDosAccessDenied, "cannot create C:\\X: "},
      {EBADF, FileOperation::kRead, kDosFileNotOpen, "cannot read C:\\X: "},
      {ENOSPC, FileOperation::kWrite, kDosWriteError, "cannot write C:\\X: "},
      // An errno with no DOS counterpart: a write error for what puts bytes
      // on the disk, a read error for everything else.
      {EIO, FileOperation::kRead, kDosReadError, "cannot read C:\\X: "},
      {EIO, FileOperation::kSeek, kDosReadError, "cannot seek in C:\\X: "},
      {EIO, FileOperation::kOpen, kDosReadError, "cannot open C:\\X: "},
      {EIO, FileOperation::kDelete, kDosReadError, "cannot delete C:\\X: "},
      // A rename changes the disk too: a failed one is a write error.
      {EIO, FileOperation::kRename, kDosWriteError, "cannot rename C:\\X: "},
      {EIO, FileOperation::kWrite, kDosWriteError, "cannot write C:\\X: "},
      {EIO, FileOperation::kCreate, kDosWriteError, "cannot create C:\\X: "},
      {EIO, FileOperation::kClose, kDosWriteError, "cannot close C:\\X: "},
      {EIO, FileOperation::kSync, kDosWriteError, "cannot write C:\\X to the disk: "},
      {ENOSPC, FileOperation::kSync, kDosWriteError, "cannot write C:\\X to the disk: "},
  };
  for (const Case& c : cases) {
    Status status = Status::FromErrno(c.host_errno, c.operation, "C:\\X");
    SCOPED_TRACE(c.message);
    EXPECT_FALSE(status.ok());
    EXPECT_FALSE(status.is_fatal());
    EXPECT_EQ(status.error_number(), c.dos);
    EXPECT_EQ(status.file(), "C:\\X");
    const std::string& message = status.message();
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
    std::string ending = " (error " + std::to_string(c.dos) + ")";
    ASSERT_GE(message.size(), ending.size());
    EXPECT_EQ(message.substr(message.size() - ending.size()), ending) << message;
  }
}

// A DOS error and a fatal stop each name the file they are about apart
// from their texts; a fatal stop keeps its cause's number and message.
TEST(StatusTest, TheFileIsAFieldOfEitherKind) {
  Status short_record = Status::ShortRecord("C:\\RA\\LASTCALL.BBS");
  EXPECT_FALSE(short_record.is_fatal());
  EXPECT_EQ(short_record.error_number(), kDosReadError);
  EXPECT_EQ(short_record.file(), "C:\\RA\\LASTCALL.BBS");
  EXPECT_EQ(short_record.message(), "cannot read C:\\RA\\LASTCALL.BBS: file ends inside a record (error 100)");

  Status locked = Status::HostFailure(kDosSharingViolation, FileOperation::kOpen, "/c/ra/LASTCALL.BBS",
                                      "locked");
  Status fatal = Status::Fatal(kExitActivityUnusable, "C:\\RA\\LASTCALL.BBS", locked);
  EXPECT_FALSE(fatal.ok());
  EXPECT_TRUE(fatal.is_fatal());
  EXPECT_EQ(fatal.error_number(), kExitActivityUnusable);
  EXPECT_EQ(fatal.file(), "C:\\RA\\LASTCALL.BBS");
  EXPECT_EQ(fatal.message(), "");
  EXPECT_EQ(fatal.cause_error(), kDosSharingViolation);
  EXPECT_EQ(fatal.cause_message(), "cannot open /c/ra/LASTCALL.BBS: locked (error 32)");

  Status search = Status::Fatal(kExitNoRaDirectory);
  EXPECT_TRUE(search.is_fatal());
  EXPECT_EQ(search.file(), "");
  EXPECT_EQ(search.cause_error(), 0);
  EXPECT_EQ(Status::Error(kDosAccessDenied, "no").file(), "");
}

}  // namespace
}  // namespace logtally
