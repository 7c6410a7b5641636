#include "base/status.h"

#include <cerrno>
#include <cstring>

namespace logtally {

int DosErrorFromErrno(int host_errno, bool writing) {
  switch (host_errno) {
    case ENOENT:
      return kDosFileNotFound;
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
    case ENOSPC:
#ifdef EDQUOT  // not in every C library (mingw-w64 lacks it)
    case EDQUOT:
#endif
    case EFBIG:
      return kDosWriteError;
    default:
      return writing ? kDosWriteError : kDosReadError;
  }
}

Status Status::FromErrno(int host_errno, std::string_view operation,
                         std::string_view path) {
  bool writing = operation.find("writ") != std::string_view::npos ||
                 operation.find("creat") != std::string_view::npos ||
                 operation.find("clos") != std::string_view::npos;
  int dos = DosErrorFromErrno(host_errno, writing);
  // A create in a missing directory is "path not found", as on DOS.
  if (host_errno == ENOENT && operation.find("creat") != std::string_view::npos)
    dos = kDosPathNotFound;
  std::string message(operation);
  message += ' ';
  message += path;
  message += ": ";
  message += std::strerror(host_errno);
  message += " (error " + std::to_string(dos) + ")";
  return Status(dos, std::move(message));
}

Status Status::ShortRecord(std::string_view path) {
  std::string message = "cannot read ";
  message += path;
  message += ": file ends inside a record (error 100)";
  return Status(kDosReadError, std::move(message));
}

}  // namespace logtally
