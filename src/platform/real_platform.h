#ifndef LOGTALLY_PLATFORM_REAL_PLATFORM_H_
#define LOGTALLY_PLATFORM_REAL_PLATFORM_H_

#include <memory>

#include "platform/platform.h"

namespace logtally {

// The host platform of a real run, whichever host the program is built for
// (platform/posix/ or platform/windows/). Built once in main; while it
// lives, the break keys do not interrupt the run, and a closed pipe on
// standard output is an ordinary write error. Its destruction gives the
// console and the break keys back as they were.
class RealPlatform {
 public:
  RealPlatform();
  ~RealPlatform();
  RealPlatform(const RealPlatform&) = delete;
  RealPlatform& operator=(const RealPlatform&) = delete;

  Platform platform();

 private:
  struct Host;
  std::unique_ptr<Host> host_;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_REAL_PLATFORM_H_
