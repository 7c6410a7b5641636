#ifndef LOGTALLY_REPORT_REPORT_RENDERER_H_
#define LOGTALLY_REPORT_REPORT_RENDERER_H_

// One report file's way of making the bulletin: the run hands every
// renderer the same inputs, page by page, each into its own file's sink.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "activity/activity_lists.h"
#include "activity/day_history.h"
#include "base/civil_date.h"
#include "report/page_sink.h"

namespace logtally {

// The bulletin's pages: 1 callers, 2 mail calls made, 3 mail calls
// received.
constexpr int kReportPages = 3;

// The mail sessions each page lists, page 1 (the callers) none.
constexpr MailSessionLists ActivityLists::*kPageSessions[kReportPages] = {
    nullptr, &ActivityLists::outbound, &ActivityLists::inbound};

// The sessions page `page` lists, or nullptr on the callers' page.
inline const MailSessionLists* PageSessions(const ActivityLists& lists, int page) {
  MailSessionLists ActivityLists::*sessions = kPageSessions[page - 1];
  return sessions == nullptr ? nullptr : &(lists.*sessions);
}

// The number of entries page `page` lists.
inline size_t PageEntries(const ActivityLists& lists, int page) {
  const MailSessionLists* sessions = PageSessions(lists, page);
  return sessions == nullptr ? lists.callers.size() : sessions->sessions.size();
}

// What the pages are made of. `report_title` is the first part of each
// page's title, up to the version text (the 80286 build has its own).
// `date` is the day the lists are of; the bulletin itself prints no date,
// only the files that carry the day as data or name it in their title do.
// `made` is when the files are made, which the web page shows.
struct ReportInputs {
  std::string_view system_name;
  std::string_view report_title;
  const ActivityLists& lists;
  CivilDate date{};
  // The days before the run's and the run's own, with a history; null
  // without one.
  const RecentDays* recent = nullptr;
  // The local time's offset from UTC at the start of each hour of `date`,
  // in seconds east, for the files that write a session's start as a
  // moment (LOGTALLY.JSN); null where no file asks for them (then 0).
  const std::array<int, 24>* utc_offsets = nullptr;
  LocalTime made{};
};

// A renderer makes what its file holds ahead of the pages, each page and
// what follows them; each part it has nothing for is left as it is (the
// bulletin's renderers have pages only, a file made whole from the lists
// has a beginning only).
class ReportRenderer {
 public:
  virtual ~ReportRenderer() = default;
  // Before the first page.
  virtual void Begin(const ReportInputs& inputs, PageSink& sink) const {
    (void)inputs;
    (void)sink;
  }
  // Page `page` (1 callers, 2 mail calls made, 3 mail calls received).
  virtual void Page(int page, const ReportInputs& inputs, PageSink& sink) const {
    (void)page;
    (void)inputs;
    (void)sink;
  }
  // After the last page.
  virtual void End(const ReportInputs& inputs, PageSink& sink) const {
    (void)inputs;
    (void)sink;
  }
};

// The whole file a renderer makes, as one text (for tests and fuzzing).
std::string RenderWhole(const ReportRenderer& renderer, const ReportInputs& inputs);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_REPORT_RENDERER_H_
