#include "platform/windows/windows_errors.h"

#include <windows.h>

#include <string>

#include "base/exit_code.h"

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
    {ERROR_SHARING_VIOLATION, kDosAccessDenied, "file in use by another program"},
    {ERROR_LOCK_VIOLATION, kDosAccessDenied, "file locked by another program"},
    {ERROR_WRITE_PROTECT, kDosAccessDenied, "disk write-protected"},
    {ERROR_INVALID_HANDLE, kDosFileNotOpen, "file not open"},
    {ERROR_HANDLE_EOF, kDosReadError, "end of file"},
    {ERROR_DISK_FULL, kDosWriteError, "disk full"},
    {ERROR_HANDLE_DISK_FULL, kDosWriteError, "disk full"},
};

bool Writing(FileOperation operation) {
  return operation == FileOperation::kCreate || operation == FileOperation::kWrite ||
         operation == FileOperation::kClose || operation == FileOperation::kReplace;
}

const char* OperationText(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen: return "cannot open";
    case FileOperation::kRead: return "cannot read";
    case FileOperation::kSeek: return "cannot seek in";
    case FileOperation::kCreate: return "cannot create";
    case FileOperation::kWrite: return "cannot write";
    case FileOperation::kClose: return "cannot close";
    case FileOperation::kDelete: return "cannot delete";
    case FileOperation::kReplace: return "cannot replace";
  }
  return "cannot use";
}

const ErrorEntry* Find(uint32_t windows_error) {
  for (const ErrorEntry& entry : kErrors)
    if (entry.windows_error == windows_error) return &entry;
  return nullptr;
}

}  // namespace

int DosErrorFromWindows(uint32_t windows_error, FileOperation operation) {
  if (const ErrorEntry* entry = Find(windows_error)) return entry->dos_error;
  return Writing(operation) ? kDosWriteError : kDosReadError;
}

Status FromWindowsError(uint32_t windows_error, FileOperation operation, std::string_view path) {
  int dos = DosErrorFromWindows(windows_error, operation);
  const ErrorEntry* entry = Find(windows_error);
  std::string message = OperationText(operation);
  message += ' ';
  message += path;
  message += ": ";
  message += entry != nullptr ? std::string(entry->reason)
                              : "Windows error " + std::to_string(windows_error);
  message += " (error " + std::to_string(dos) + ")";
  return Status::Error(dos, std::move(message));
}

}  // namespace logtally
