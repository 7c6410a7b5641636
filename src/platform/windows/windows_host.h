#ifndef LOGTALLY_PLATFORM_WINDOWS_WINDOWS_HOST_H_
#define LOGTALLY_PLATFORM_WINDOWS_WINDOWS_HOST_H_

// The process environment, the clock and the standard handles of Windows.

#include <string_view>

#include "platform/platform.h"

namespace logtally {

class WindowsEnvironment : public Environment {
 public:
  // Windows compares variable names ignoring case; the value comes back in
  // code page 437.
  std::optional<std::string> Get(std::string_view name) const override;
  // The directory of the program's own file (GetModuleFileNameW).
  std::string ProgramDirectory() const override;
  char PathListSeparator() const override { return ';'; }
  bool WindowsConventions() const override { return true; }
  // "Windows x64" or "Windows x86".
  std::string BuildTarget() const override;
};

class WindowsClock : public Clock {
 public:
  CivilDate Today() override;
  LocalTime Now() override;
  void SleepMs(int ms) override;
  int UtcOffsetSeconds(CivilDate date, uint32_t second) override;
};

// Writes UTF-8 text to a standard handle: as characters to a console, as
// the bytes themselves to a file or a pipe. `handle` is a HANDLE. 0, or
// the Windows error of the write that failed (ERROR_INVALID_HANDLE where
// the handle is closed).
unsigned long WriteUtf8ToHandle(void* handle, std::string_view utf8);

// Writes all of `bytes` to `handle` (a HANDLE) with WriteFile: 0, or the
// Windows error of the write that failed (ERROR_DISK_FULL for one that took
// nothing).
unsigned long WriteAllToHandle(void* handle, std::string_view bytes);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_WINDOWS_WINDOWS_HOST_H_
