#include "platform/local_time.h"

#include <ctime>

namespace logtally {

int UtcOffsetOfLocalTime(CivilDate date, uint32_t second) {
  std::tm local{};
  local.tm_year = date.year - 1900;
  local.tm_mon = date.month - 1;
  local.tm_mday = date.day;
  local.tm_hour = int(second / 3600);
  local.tm_min = int(second / 60 % 60);
  local.tm_sec = int(second % 60);
  local.tm_isdst = -1;
  std::time_t when = std::mktime(&local);
  if (when == std::time_t(-1)) return 0;
  const std::tm* utc = std::gmtime(&when);
  if (utc == nullptr) return 0;
  // Both readings as seconds of one count; mktime has set `local` to the
  // time it placed.
  auto count = [](const std::tm& t) {
    return (DayNumber({t.tm_year + 1900, t.tm_mon + 1, t.tm_mday}) * 86400L) + t.tm_hour * 3600L +
           t.tm_min * 60L + t.tm_sec;
  };
  return int(count(local) - count(*utc));
}

}  // namespace logtally
