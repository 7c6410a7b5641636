#include "base/status.h"

#include <cerrno>
#include <cstring>

namespace logtally {

namespace {

// The words of the message before the path.
std::string_view OperationText(FileOperation operation) {
  switch (operation) {
    case FileOperation::kOpen: return "cannot open";
    case FileOperation::kRead: return "cannot read";
    case FileOperation::kSeek: return "cannot seek in";
    case FileOperation::kCreate: return "cannot create";
    case FileOperation::kWrite: return "cannot write";
    case FileOperation::kSync: return "cannot write";
    case FileOperation::kClose: return "cannot close";
    case FileOperation::kDelete: return "cannot delete";
    case FileOperation::kRename: return "cannot rename";
    case FileOperation::kLock: return "cannot lock";
    case FileOperation::kList: return "cannot list";
    case FileOperation::kLookUp: return "cannot look up";
  }
  return "cannot use";
}

}  // namespace

std::string_view FileKindText(FileKind kind) {
  switch (kind) {
    case FileKind::kRegular: return {};
    case FileKind::kDirectory: return "a directory";
    case FileKind::kNamedPipe: return "a named pipe";
    case FileKind::kDevice: return "a device";
    case FileKind::kSocket: return "a socket";
  }
  return {};
}

bool WritesToDisk(FileOperation operation) {
  return operation == FileOperation::kCreate || operation == FileOperation::kWrite ||
         operation == FileOperation::kSync || operation == FileOperation::kClose ||
         operation == FileOperation::kRename;
}

int DosErrorFromErrno(int host_errno, FileOperation operation) {
  switch (host_errno) {
    case ENOENT:
      // A create in a missing directory, or a listing of one, is "path not
      // found", as on DOS.
      return operation == FileOperation::kCreate || operation == FileOperation::kList ? kDosPathNotFound
                                                                                      : kDosFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kDosPathNotFound;
    case EMFILE:
    case ENFILE:
      return kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY:
    case EAGAIN:
      return kDosAccessDenied;
    case EBADF:
      return kDosFileNotOpen;
    case EEXIST:
      return kDosFileExists;
    case ENOSPC:
#ifdef EDQUOT  // not in every C library (mingw-w64 lacks it)
    case EDQUOT:
#endif
    case EFBIG:
      return kDosWriteError;
    default:
      return WritesToDisk(operation) ? kDosWriteError : kDosReadError;
  }
}

namespace {

HostReason ReasonOfErrno(int host_errno) {
  switch (host_errno) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return HostReason::kDiskFull;
    case EFBIG: return HostReason::kFileTooLarge;
    case EIO: return HostReason::kDamaged;
    case EROFS: return HostReason::kReadOnlyFileSystem;
    case EISDIR: return HostReason::kDirectory;
    case ENOMEM: return HostReason::kNoMemory;
    default: return HostReason::kOther;
  }
}

}  // namespace

Status Status::FromErrno(int host_errno, FileOperation operation, std::string_view path) {
  Status status = HostFailure(DosErrorFromErrno(host_errno, operation), operation, path,
                              std::strerror(host_errno));
  status.host_reason_ = ReasonOfErrno(host_errno);
  return status;
}

Status Status::HostFailure(int dos_error, FileOperation operation, std::string_view path,
                           std::string_view reason) {
  std::string message(OperationText(operation));
  message += ' ';
  message += path;
  if (operation == FileOperation::kSync) message += " to the disk";
  message += ": ";
  message += reason;
  message += " (error " + std::to_string(dos_error) + ")";
  return Status(dos_error, std::string(path), std::move(message));
}

Status Status::ShortRecord(std::string_view path) {
  std::string message = "cannot read ";
  message += path;
  message += ": file ends inside a record (error 100)";
  return Status(kDosReadError, std::string(path), std::move(message));
}

}  // namespace logtally
