#ifndef LOGTALLY_PLATFORM_POSIX_POSIX_HOST_H_
#define LOGTALLY_PLATFORM_POSIX_POSIX_HOST_H_

// The process environment and the clock of the host.

#include "platform/platform.h"

namespace logtally {

class PosixEnvironment : public Environment {
 public:
  // An exact-case name wins; otherwise any name equal to it in upper case.
  std::optional<std::string> Get(std::string_view name) const override;
  // The directory of /proc/self/exe, "/" turned into "\".
  std::string ProgramDirectory() const override;
  char PathListSeparator() const override { return ':'; }
};

class PosixClock : public Clock {
 public:
  CivilDate Today() override;
  LocalTime Now() override;
  void SleepMs(int ms) override;
  int UtcOffsetSeconds(CivilDate date, uint32_t second) override;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_POSIX_HOST_H_
