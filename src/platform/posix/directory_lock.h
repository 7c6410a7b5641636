#ifndef LOGTALLY_PLATFORM_POSIX_DIRECTORY_LOCK_H_
#define LOGTALLY_PLATFORM_POSIX_DIRECTORY_LOCK_H_

// The exclusive lock of the report directory: a flock on the directory
// itself, and what its failures mean. An interrupted request is made
// again; "held by another" is a wait for that run; a file system that
// keeps no locks (ENOLCK, EOPNOTSUPP) lets the run go on without one,
// with a warning; any other failure stops the run with its number.

#include <string>

#include "base/status.h"

namespace logtally {

enum class LockResult {
  kHeld,         // this run holds the lock
  kBusy,         // another holder has it (EWOULDBLOCK)
  kUnsupported,  // the file system keeps no locks: go on without, and warn
  kFailed,       // anything else: stop
};

// flock(fd, LOCK_EX | LOCK_NB), made again while a signal interrupts it;
// the errno of anything but kHeld goes to *error.
LockResult LockExclusively(int fd, int* error);

// The Status of a lock request that did not end kHeld, for the directory
// `host`: error 32 when busy, the host's failure (kLock) otherwise.
Status LockFailure(LockResult result, int error, const std::string& host);

// The warning of a run that goes on without the lock (kUnsupported).
std::string NoLockWarning(int error, const std::string& host);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_DIRECTORY_LOCK_H_
