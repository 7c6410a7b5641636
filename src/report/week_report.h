#ifndef LOGTALLY_REPORT_WEEK_REPORT_H_
#define LOGTALLY_REPORT_WEEK_REPORT_H_

// The week's bulletin, LOGWEEK.ASC and LOGWEEK.ANS (--also week), made
// from the history's last 30 days in the bulletin's look: its title line
// and colours, 80 columns, pages of at most 25 lines, each ending in the
// prompt and Ctrl-A. Page 1: calls per day for the seven days that end with
// the run's day, with a bar of block characters, and the week's calls by
// hour as a chart; page 2: the ten callers with most calls in 7 and in 30
// days; page 3: mail per day for the seven days; then the links heard in
// the 30 days but not in the last 7, on as many pages as they need. A day
// whose file is missing or skipped, or whose callers are not known, says
// "unknown".

#include <cstdint>
#include <string>
#include <vector>

#include "activity/day_history.h"
#include "report/bulletin_layout.h"
#include "report/report_renderer.h"

namespace logtally {

// The callers with most calls over the last `days` of the recent days,
// most first, then by name; at most `count`.
struct CallerCount {
  std::string name;
  uint64_t calls = 0;
};
std::vector<CallerCount> TopCallers(const RecentDays& recent, int days, size_t count);

// The links heard in the recent days but not in their last 7, by
// address, each with the system's name and the last day it was heard.
struct QuietLink {
  std::string address;
  std::string system_name;
  CivilDate last_heard;
};
std::vector<QuietLink> QuietLinks(const RecentDays& recent);

// The most lines a page of the week's bulletin has, its prompt's included.
constexpr int kWeekPageLines = 25;

// The week's pages in one of the bulletin's two looks. `recent` holds the
// 30 days (RecentDays); `report_title` and `system_name` as the bulletin's.
std::string WeekPages(ReportStyle style, const RecentDays& recent, std::string_view report_title,
                      std::string_view system_name);

// LOGWEEK.ASC or LOGWEEK.ANS as a report file: the whole file made ahead of
// the pages, from the inputs' recent days (none: every day unknown).
class WeekReport : public ReportRenderer {
 public:
  explicit WeekReport(ReportStyle style) : style_(style) {}
  void Begin(const ReportInputs& inputs, PageSink& sink) const override;

 private:
  ReportStyle style_;
};

}  // namespace logtally

#endif  // LOGTALLY_REPORT_WEEK_REPORT_H_
