#ifndef LOGTALLY_PLATFORM_REAL_PLATFORM_H_
#define LOGTALLY_PLATFORM_REAL_PLATFORM_H_

#include <memory>

#include "platform/platform.h"
#include "platform/posix_files.h"
#include "platform/posix_host.h"

namespace logtally {

// The host platform of a real run. Built once in main; while it lives,
// Ctrl-C and Ctrl-\ do not interrupt the run, and a closed pipe on standard
// output is an ordinary write error. Its destruction gives the terminal and
// the signal handling back as they were.
class RealPlatform {
 public:
  RealPlatform();
  ~RealPlatform();
  RealPlatform(const RealPlatform&) = delete;
  RealPlatform& operator=(const RealPlatform&) = delete;

  Platform platform() { return Platform{env_, *files_, clock_, *console_}; }

 private:
  PosixEnvironment env_;
  std::unique_ptr<PosixFileSystem> files_;
  PosixClock clock_;
  std::unique_ptr<Console> console_;
  struct SavedSignals;
  std::unique_ptr<SavedSignals> saved_signals_;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_REAL_PLATFORM_H_
