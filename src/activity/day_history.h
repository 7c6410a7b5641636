#ifndef LOGTALLY_ACTIVITY_DAY_HISTORY_H_
#define LOGTALLY_ACTIVITY_DAY_HISTORY_H_

// The history: a directory (--history, a host path) of day files, one a
// day, named YYYYMMDD.JSN (an 8.3 name, for DOS and Windows tools), each a
// day summary (day_summary.h). A run writes its own day's file with the
// report files and reads the days before it; it never changes another.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "activity/day_summary.h"
#include "base/civil_date.h"
#include "platform/platform.h"

namespace logtally {

// The largest day file read: a hub's day of thousands of links is well
// under a megabyte.
constexpr uint64_t kDayFileMaxBytes = 16 * 1024 * 1024;

// "YYYYMMDD.JSN".
std::string DayFileName(CivilDate date);
// The day file of `date` in `directory`, joined with the directory's own
// separator ("/" for a host path that starts with "/", else "\").
std::string DayFilePath(std::string_view directory, CivilDate date);

// The days a run shows beside its own: the `kRecentDays` days that end
// with the run's day, oldest first, each nullopt where it is unknown (no
// day file, or one skipped). The last is the run's own day, from its lists.
constexpr int kRecentDays = 30;
struct RecentDays {
  CivilDate last;
  std::vector<std::optional<DaySummary>> days;

  // The day `back` days before the last (0 the last itself), or nullptr
  // when it is unknown or outside the days held.
  const DaySummary* DaysBack(int back) const {
    int at = int(days.size()) - 1 - back;
    return at >= 0 && at < int(days.size()) && days[size_t(at)] ? &*days[size_t(at)] : nullptr;
  }
};

// The names in `directory`, in upper case, to be looked up as DayFileName
// gives them whatever case a tool gave a day file's name; a directory that
// cannot be listed gives the failure.
Status ListDayFileNames(const Platform& platform, std::string_view directory, std::vector<std::string>* names);

// The day file of `date`: its summary, or nullopt when there is none, or
// when it is skipped with one warning that names it and says why (it
// cannot be read, is not JSON, is of another format or a later version, or
// holds another day).
std::optional<DaySummary> ReadDayFile(const Platform& platform, std::string_view directory, CivilDate date);

// The `days` days that end with `last`, oldest first, each as ReadDayFile
// gives it.
std::vector<std::optional<DaySummary>> ReadPastDays(const Platform& platform, std::string_view directory,
                                                    CivilDate last, int days);

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_DAY_HISTORY_H_
