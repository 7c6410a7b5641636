#include "run/history_stage.h"

#include "activity/day_history.h"

namespace logtally {

std::optional<DayFileOutput> PrepareDayFile(const Platform& platform, const HistoryRun& history,
                                            const DaySummary& day) {
  if (history.directory.empty()) return std::nullopt;
  if (Status made = platform.files.MakeDirectory(history.directory); !made.ok()) {
    Warn(platform, "history: " + made.message() + ": the day is not kept; make the directory " +
                       platform.files.PathText(history.directory) + " (its parent must exist)");
    return std::nullopt;
  }
  DayFileOutput output;
  output.renderer = std::make_unique<DayFileRenderer>(day);
  output.file = ReportFile{"JSN", "history", output.renderer.get(), {}, DayFilePath(history.directory, day.date)};
  return output;
}

bool NeedsHistory(std::span<const ReportFile> files) {
  for (const ReportFile& file : files)
    if (file.option == "week") return true;
  return false;
}

bool NeedsRecentDays(std::span<const ReportFile> files) {
  for (const ReportFile& file : files)
    if (file.option == "week" || file.option == "json") return true;
  return false;
}

RecentDays ReadRecentDays(const Platform& platform, const HistoryRun& history, const DaySummary& day) {
  RecentDays recent;
  recent.last = day.date;
  recent.days = ReadPastDays(platform, history.directory, AddDays(day.date, -1), kRecentDays - 1);
  recent.days.push_back(day);
  return recent;
}

}  // namespace logtally
