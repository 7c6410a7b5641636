#include "run/history_stage.h"

#include "activity/day_history.h"

namespace logtally {

std::optional<DayFileOutput> PrepareDayFile(const Platform& platform, const HistoryRun& history,
                                            CivilDate date) {
  if (history.directory.empty()) return std::nullopt;
  if (Status made = platform.files.MakeDirectory(history.directory); !made.ok()) {
    Warn(platform, "history: " + made.message() + ": the day is not kept; make the directory " +
                       platform.files.PathText(history.directory) + " (its parent must exist)");
    return std::nullopt;
  }
  DayFileOutput output;
  output.renderer = std::make_unique<DayFileRenderer>(date, history.callers_known);
  output.file = ReportFile{"JSN", "history", output.renderer.get(), {}, DayFilePath(history.directory, date)};
  return output;
}

}  // namespace logtally
