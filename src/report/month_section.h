#ifndef LOGTALLY_REPORT_MONTH_SECTION_H_
#define LOGTALLY_REPORT_MONTH_SECTION_H_

// The web page's section of the history's last 30 days (LOGTALLY.HTM with
// --history): calls per day, sessions per day each way and bytes per day
// each way as inline SVG charts, each with its <title> and <desc> and a
// <table> of the same numbers (for screen readers and for copying), then
// the top callers of the 30 days and the links gone quiet this week. No
// script, nothing loaded: it stands within the page's content-security
// policy. A day without a day file, or without its callers, is left out
// of its chart and says "unknown" in its table.

#include <string>

#include "activity/day_history.h"

namespace logtally {

std::string MonthSection(const RecentDays& recent);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_MONTH_SECTION_H_
