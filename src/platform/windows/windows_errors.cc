#include "platform/windows/windows_errors.h"

#include <windows.h>

#include <string>

#include "base/exit_code.h"
#include "platform/windows/wide_text.h"

namespace logtally {

namespace {

struct ErrorEntry {
  uint32_t windows_error;
  int dos_error;
  const char* reason;
};

// Windows kept DOS's numbers for the first errors of a file; the rest are
// mapped to the number DOS gave for the same failure.
constexpr ErrorEntry kErrors[] = {
    {ERROR_FILE_NOT_FOUND, kDosFileNotFound, "file not found"},
    {ERROR_PATH_NOT_FOUND, kDosPathNotFound, "path not found"},
    {ERROR_INVALID_DRIVE, kDosPathNotFound, "no such drive"},
    {ERROR_INVALID_NAME, kDosPathNotFound, "invalid file name"},
    {ERROR_BAD_PATHNAME, kDosPathNotFound, "invalid path"},
    {ERROR_FILENAME_EXCED_RANGE, kDosPathNotFound, "file name too long"},
    {ERROR_DIRECTORY, kDosPathNotFound, "not a directory"},
    {ERROR_BAD_NETPATH, kDosPathNotFound, "network path not found"},
    {ERROR_BAD_NET_NAME, kDosPathNotFound, "network name not found"},
    {ERROR_TOO_MANY_OPEN_FILES, kDosTooManyOpenFiles, "too many open files"},
    {ERROR_ACCESS_DENIED, kDosAccessDenied, "access denied"},
    // Another program holds the file: DOS's sharing violation, whether
    // by its share mode or by a locked range.
    {ERROR_SHARING_VIOLATION, kDosSharingViolation, "file in use by another program"},
    {ERROR_LOCK_VIOLATION, kDosSharingViolation, "file locked by another program"},
    {ERROR_WRITE_PROTECT, kDosAccessDenied, "disk write-protected"},
    {ERROR_INVALID_HANDLE, kDosFileNotOpen, "file not open"},
    {ERROR_HANDLE_EOF, kDosReadError, "end of file"},
    {ERROR_DISK_FULL, kDosWriteError, "disk full"},
    {ERROR_HANDLE_DISK_FULL, kDosWriteError, "disk full"},
};

const ErrorEntry* Find(uint32_t windows_error) {
  for (const ErrorEntry& entry : kErrors)
    if (entry.windows_error == windows_error) return &entry;
  return nullptr;
}

}  // namespace

int DosErrorFromWindows(uint32_t windows_error, FileOperation operation) {
  if (const ErrorEntry* entry = Find(windows_error)) return entry->dos_error;
  return WritesToDisk(operation) ? kDosWriteError : kDosReadError;
}

Status FromWindowsError(uint32_t windows_error, FileOperation operation, std::string_view path) {
  const ErrorEntry* entry = Find(windows_error);
  return Status::HostFailure(DosErrorFromWindows(windows_error, operation), operation,
                             Cp437NameToUtf8(path),
                             entry != nullptr ? std::string(entry->reason)
                                              : "Windows error " + std::to_string(windows_error));
}

}  // namespace logtally
