#ifndef LOGTALLY_TESTS_SUPPORT_DEV_FULL_H_
#define LOGTALLY_TESTS_SUPPORT_DEV_FULL_H_

// /dev/full stands for a full disk: every write to it fails with ENOSPC.
// Some hosts lack it or keep it from other users (mode 0755).

#include <unistd.h>

#include <string>

namespace logtally {

// Empty when this process may write to /dev/full; otherwise why not, for
// a test's skip.
inline std::string WhyNoDevFull() {
  if (::access("/dev/full", F_OK) != 0) return "no /dev/full on this host";
  if (::access("/dev/full", W_OK) != 0) return "/dev/full is not writable by this user here";
  return {};
}

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_DEV_FULL_H_
