/*
 * Keeps one summary file for each day and gathers the latest days for the reports made from them.
 * BackfillDays makes the missing earlier days from the mail logs, writing the older ones in
 * batches and handing the recent ones back. ReadRecentDays takes those as its `made`, so it has to
 * come after, and PrepareDayFile turns the run's own day into one more report file. CheckHistory
 * foretells the outcome without writing anything.
 */
#include "run/history_stage.h"

#include <algorithm>

#include "activity/day_history.h"
#include "base/path_parts.h"
#include "base/warnings.h"
#include "run/trial_run.h"

namespace logtally {

std::optional<DayFileOutput> PrepareDayFile(const Platform& platform, const HistoryRun& history,
                                            DaySummary day) {
  if (history.directory.empty()) return std::nullopt;
  // A failure here costs the day file alone: the run is warned and goes on with its bulletins.
  if (Status made = platform.files.MakeDirectory(history.directory); !made.ok()) {
    Warn(platform, "history: " + made.message() + ": the day is not kept; make the directory " +
                       platform.files.PathText(history.directory) + " (its parent must exist)");
    return std::nullopt;
  }
  DayFileOutput output;
  // The path must be built before the next line, which moves `day` away.
  std::string path = DayFilePath(history.directory, day.date);
  output.renderer = std::make_unique<DayFileRenderer>(std::move(day));
  // The report file holds a plain pointer to the renderer, so the DayFileOutput must live until
  // the file is written. Moving the output is harmless, as the renderer itself stays where it is
  // on the heap.
  output.file = ReportFile{"JSN", "history", output.renderer.get(), {}, std::move(path)};
  return output;
}

bool NeedsHistory(std::span<const ReportFile> files) {
  for (const ReportFile& file : files)
    if (file.option == "week") return true;
  return false;
}

// Includes the option NeedsHistory looks for, so files that need the history also need the recent
// days.
bool NeedsRecentDays(std::span<const ReportFile> files) {
  for (const ReportFile& file : files)
    if (file.option == "week" || file.option == "json" || file.option == "html") return true;
  return false;
}

// The list runs from the oldest day to the run's own, which is last at index kRecentDays - 1. A
// day `back` days earlier sits at kRecentDays - 1 - back, so yesterday is at kRecentDays - 2. This
// counts on ReadPastDays giving one entry for each day asked for.
RecentDays ReadRecentDays(const Platform& platform, const HistoryRun& history, const DaySummary& day,
                          const std::vector<DaySummary>& made) {
  RecentDays recent;
  recent.last = day.date;
  recent.days = ReadPastDays(platform, history.directory, AddDays(day.date, -1), kRecentDays - 1);
  recent.days.push_back(day);
  for (const DaySummary& backfilled : made) {
    long back = DayNumber(day.date) - DayNumber(backfilled.date);
    if (back > 0 && back < kRecentDays) recent.days[size_t(kRecentDays - 1 - back)] = backfilled;
  }
  return recent;
}

Status BackfillDays(const Platform& platform, const HistoryRun& history, const DaySummary& day,
                    const ReadMailOfDay& read_mail, const WriteBackfilledDays& write_days,
                    std::vector<DaySummary>* made) {
  // A history that cannot be listed stops the backfill but not the run, since the missing days
  // could not be told from those kept.
  if (history.backfill <= 0) return Status::Ok();
  std::vector<std::string> names;
  if (Status listed = ListDayFileNames(platform, history.directory, &names); !listed.ok()) {
    Warn(platform, "history: " + listed.message() + ": no day is backfilled");
    return Status::Ok();
  }
  std::vector<DaySummary> batch;
  for (int back = history.backfill; back >= 1; --back) {
    // The days before the recent ones written before the next is made.
    if (!batch.empty() && (batch.size() == kBackfillBatch || back < kRecentDays)) {
      // Reached when the batch is full, or at the first recent day, so the older days are written
      // before any recent one is made.
      if (Status s = write_days(&batch); !s.ok()) return s;
      batch.clear();
    }
    CivilDate date = AddDays(day.date, -back);
    // The name alone decides: a day already listed is not made again, whatever its file holds.
    if (std::find(names.begin(), names.end(), DayFileName(date)) != names.end()) continue;
    // The mail reader takes its day from the clock, so it gets a platform that differs from the
    // run's in that one part.
    TrialClock clock(platform.clock, date);
    const Platform dated{platform.env, platform.files, clock, platform.console, platform.warnings};
    ActivityLists lists;
    if (Status s = read_mail(dated, &lists); !s.ok()) return s;
    (back < kRecentDays ? made : &batch)->push_back(SummarizeDay(lists, date, day.system_name, false));
  }
  if (!batch.empty()) return write_days(&batch);
  return Status::Ok();
}

void CheckHistory(const Platform& platform, const HistoryRun& history, CivilDate day,
                  std::span<const ReportFile> files, StageReport& report) {
  if (history.directory.empty()) return;
  FileSystem& host = platform.files;
  const std::string shown = host.PathText(history.directory);
  std::vector<std::string> names;
  if (!host.ListDirectory(history.directory, &names).ok()) {
    std::string parent(SplitPath(history.directory, PathSeparators::kAny).directory);
    // An empty parent means a name in the current directory, which is taken to exist.
    if (parent.empty() || host.ListDirectory(parent, &names).ok()) {
      report.Summary("History: " + shown + ", not there yet: a run makes it");
    } else {
      report.Problem({"history: " + shown + " cannot be made, its parent is not there: the day would not be kept",
                      "make the directory " + shown + " (its parent must exist)", ';'});
    }
    return;
  }
  const std::string day_file = DayFilePath(history.directory, day);
  // A directory closed to new files is still enough when the day's file is there and can be
  // written over.
  if (!host.CanWrite(history.directory) && !(host.IsFile(day_file).is_file() && host.CanWrite(day_file))) {
    report.Problem({"the history directory " + shown + " may not be written by this user: a run would stop there, "
                    "and write no bulletin either",
                    "let the user of the run write it", ';'});
    report.Stop(kDosAccessDenied);
    return;
  }
  report.Summary("History: " + shown + ", the day kept as " + host.PathText(day_file));
  if (!NeedsRecentDays(files)) return;
  // The day files a run would skip, in the run's own words.
  Warnings skipped;
  // The warnings go to a list of their own, so they come out as problems of the check; the days
  // read are not used.
  const Platform reading{platform.env, platform.files, platform.clock, platform.console, &skipped};
  (void)ReadPastDays(reading, history.directory, AddDays(day, -1), kRecentDays - 1);
  for (const std::string& line : skipped.lines()) report.Problem({line});
}

}  // namespace logtally
