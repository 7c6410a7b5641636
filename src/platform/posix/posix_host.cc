#include "platform/posix/posix_host.h"

#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "platform/dos_path.h"
#include "platform/local_time.h"

extern char** environ;

namespace logtally {

std::optional<std::string> PosixEnvironment::Get(std::string_view name) const {
  std::optional<std::string> folded;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view item(*entry);
    size_t eq = item.find('=');
    if (eq == std::string_view::npos) continue;
    std::string_view key = item.substr(0, eq);
    if (key == name) return std::string(item.substr(eq + 1));
    if (!folded && EqualsIgnoringCase(key, name)) folded = std::string(item.substr(eq + 1));
  }
  return folded;
}

std::string PosixEnvironment::ProgramDirectory() const {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string path(buffer, size_t(n));
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return "";
  path.resize(slash + 1);
  return path;
}

CivilDate PosixClock::Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

int PosixClock::UtcOffsetSeconds(CivilDate date, uint32_t second) { return UtcOffsetOfLocalTime(date, second); }

LocalTime PosixClock::Now() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  return LocalTime{{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour, local.tm_min};
}

void PosixClock::SleepMs(int ms) {
  if (ms <= 0) return;
  struct timespec wait = {ms / 1000, long(ms % 1000) * 1000000L};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace logtally
