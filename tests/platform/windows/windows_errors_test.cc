#include "platform/windows/windows_errors.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "base/exit_code.h"

namespace logtally {
namespace {

TEST(WindowsErrorsTest, WindowsCodesBecomeDosErrorNumbers) {
  struct Case {
    DWORD windows_error;
    FileOperation operation;
    int dos;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, FileOperation::kOpen, kDosFileNotFound},
      {ERROR_PATH_NOT_FOUND, FileOperation::kCreate, kDosPathNotFound},
      {ERROR_INVALID_NAME, FileOperation::kOpen, kDosPathNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, FileOperation::kOpen, kDosTooManyOpenFiles},
      {ERROR_ACCESS_DENIED, FileOperation::kCreate, kDosAccessDenied},
      {ERROR_SHARING_VIOLATION, FileOperation::kOpen, kDosSharingViolation},
      {ERROR_LOCK_VIOLATION, FileOperation::kRead, kDosSharingViolation},
      {ERROR_WRITE_PROTECT, FileOperation::kWrite, kDosAccessDenied},
      {ERROR_INVALID_HANDLE, FileOperation::kWrite, kDosFileNotOpen},
      {ERROR_DISK_FULL, FileOperation::kWrite, kDosWriteError},
      {ERROR_HANDLE_DISK_FULL, FileOperation::kClose, kDosWriteError},
      // Any other failure is a read error when reading, a write error when
      // writing.
      {ERROR_CRC, FileOperation::kRead, kDosReadError},
      {ERROR_CRC, FileOperation::kSeek, kDosReadError},
      {ERROR_CRC, FileOperation::kWrite, kDosWriteError},
      {ERROR_NOT_READY, FileOperation::kCreate, kDosWriteError},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DosErrorFromWindows(c.windows_error, c.operation), c.dos) << c.windows_error;
}

TEST(WindowsErrorsTest, OneLineMessageNamesOperationPathAndReason) {
  EXPECT_EQ(FromWindowsError(ERROR_FILE_NOT_FOUND, FileOperation::kOpen, "C:\\RA\\CONFIG.RA")
                .message(),
            "cannot open C:\\RA\\CONFIG.RA: file not found (error 2)");
  EXPECT_EQ(FromWindowsError(ERROR_DISK_FULL, FileOperation::kWrite, "C:\\RA\\TXT\\LOGTALLY.ASC")
                .message(),
            "cannot write C:\\RA\\TXT\\LOGTALLY.ASC: disk full (error 101)");
  // Names are code page 437 in the program, UTF-8 in its messages.
  EXPECT_EQ(FromWindowsError(ERROR_ACCESS_DENIED, FileOperation::kCreate, "C:\\M\x81LLER\\LOGTALLY.ASC")
                .message(),
            "cannot create C:\\M\xC3\xBCLLER\\LOGTALLY.ASC: access denied (error 5)");
  Status other = FromWindowsError(ERROR_CRC, FileOperation::kRead, "A:\\X");
  EXPECT_EQ(other.message(), "cannot read A:\\X: Windows error 23 (error 100)");
  EXPECT_FALSE(other.ok());
  EXPECT_FALSE(other.is_fatal());
}

}  // namespace
}  // namespace logtally
