#ifndef LOGTALLY_RUN_HISTORY_STAGE_H_
#define LOGTALLY_RUN_HISTORY_STAGE_H_

// The history of a run (--history DIR, LOGTALLY_HISTORY): the run's day
// kept as DIR/YYYYMMDD.JSN (activity/day_history.h), written with the
// report files and replaced together with them.

#include <functional>
#include <memory>
#include <vector>
#include <span>
#include <optional>
#include <string>
#include <string_view>

#include "activity/day_history.h"
#include "base/civil_date.h"
#include "platform/platform.h"
#include "platform/stage_report.h"
#include "report/day_summary_json.h"
#include "report/report_files.h"

namespace logtally {

// The variable of the history's directory.
inline constexpr char kHistoryVariable[] = "LOGTALLY_HISTORY";

struct HistoryRun {
  // The history's directory, a host path as given (or a DOS path); empty
  // when the run keeps no history.
  std::string directory;
  // Whether the run's callers are its day's: LASTCALL.BBS holds today's
  // only, so a run of another day (--date) keeps its mail alone.
  bool callers_known = true;
  // --backfill N: the day files of the N days before the run's day that
  // the history lacks are made too, from the mail logs (0 to
  // kMostBackfillDays).
  int backfill = 0;
};

constexpr int kMostBackfillDays = 366;

// The day file of the run's day `day` as a report file, with the renderer
// it needs, or nullopt when the history's directory is not there and cannot
// be made (its parent must exist): a warning then says so, and the run
// writes its report files without it.
struct DayFileOutput {
  std::unique_ptr<DayFileRenderer> renderer;
  ReportFile file;
};
std::optional<DayFileOutput> PrepareDayFile(const Platform& platform, const HistoryRun& history,
                                            DaySummary day);

// Whether any of the files is made from the days before the run's (the
// week's bulletin, LOGTALLY.JSN's history, LOGTALLY.HTM's 30 days).
bool NeedsRecentDays(std::span<const ReportFile> files);
// Whether any of the files cannot be made without the history (the week's
// bulletin).
bool NeedsHistory(std::span<const ReportFile> files);

// The days of `history.backfill` before `day` whose day file the history
// lacks, each made by `read_mail` (the mail sources' sessions of the day
// its platform's clock gives as today) with its callers unknown, oldest
// first. The days before the recent days go to `write_days` as they are
// made, at most kBackfillBatch at a time, so that a backfill of a year
// holds no more summaries than a month's; the recent days (within
// kRecentDays of `day`), which the run's own files are made from, go to
// *made. A failure of `read_mail` or of `write_days` stops the run with it.
using ReadMailOfDay = std::function<Status(const Platform& dated, ActivityLists* lists)>;
using WriteBackfilledDays = std::function<Status(std::vector<DaySummary>* days)>;
constexpr size_t kBackfillBatch = kRecentDays;
Status BackfillDays(const Platform& platform, const HistoryRun& history, const DaySummary& day,
                    const ReadMailOfDay& read_mail, const WriteBackfilledDays& write_days,
                    std::vector<DaySummary>* made);

// The kRecentDays days that end with the run's day `day`: the days before
// it from their day files (a file that cannot be used warned of, its day
// unknown), the run's own from its lists.
// Days of `made` (backfilled, not yet written) stand in for their files.
RecentDays ReadRecentDays(const Platform& platform, const HistoryRun& history, const DaySummary& day,
                          const std::vector<DaySummary>& made = {});

// What --check says of the history a run of the day `day` would keep: its
// directory, a problem where the day would not be kept (the parent
// missing: the run warns) or could not be written (the run stops with 5),
// and, when `files` are made from the days before, each day file the run
// would skip, worded as the run's warning.
void CheckHistory(const Platform& platform, const HistoryRun& history, CivilDate day,
                  std::span<const ReportFile> files, StageReport& report);

}  // namespace logtally

#endif  // LOGTALLY_RUN_HISTORY_STAGE_H_
