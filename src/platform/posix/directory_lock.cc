#include "platform/posix/directory_lock.h"

#include <sys/file.h>

#include <cerrno>
#include <cstring>

namespace logtally {

LockResult LockExclusively(int fd, int* error) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockResult::kHeld;
    *error = errno;
    if (*error == EINTR) continue;
    if (*error == EWOULDBLOCK) return LockResult::kBusy;
    if (*error == ENOLCK || *error == EOPNOTSUPP) return LockResult::kUnsupported;
    return LockResult::kFailed;
  }
}

Status LockFailure(LockResult result, int error, const std::string& host) {
  if (result == LockResult::kBusy)
    return Status::HostFailure(kDosSharingViolation, FileOperation::kLock, host,
                               "held by another LOGTALLY run or another program");
  return Status::FromErrno(error, FileOperation::kLock, host);
}

std::string NoLockWarning(int error, const std::string& host) {
  return "the report directory " + host + " cannot be locked (" + std::strerror(error) +
         "): two runs at once could mix their reports; start one run at a time, or put the reports on a "
         "file system that keeps locks";
}

}  // namespace logtally
