#ifndef LOGTALLY_REPORT_REPORT_RENDERER_H_
#define LOGTALLY_REPORT_REPORT_RENDERER_H_

// One report file's way of making the bulletin: the run hands every
// renderer the same inputs, page by page, each into its own file's sink.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "activity/activity_lists.h"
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
struct ReportInputs {
  std::string_view system_name;
  std::string_view report_title;
  const ActivityLists& lists;
  CivilDate date{};
};

// A part of a page: what stands before the entries if `head`, the entries
// from `from` to before `to` (cut to those there are), and what stands after
// them if `tail`. The whole page is the one part of its default.
struct PagePart {
  bool head = true;
  size_t from = 0;
  size_t to = SIZE_MAX;
  bool tail = true;

  // Of a list of `count` entries, the part holds those from First to
  // before Last.
  size_t Last(size_t count) const { return std::min(to, count); }
  size_t First(size_t count) const { return std::min(from, Last(count)); }
};

class ReportRenderer {
 public:
  virtual ~ReportRenderer() = default;
  // Before the first page: whatever the file holds ahead of the pages.
  virtual void Begin(const ReportInputs& inputs, PageSink& sink) const {
    (void)inputs;
    (void)sink;
  }
  // Page `page` (1 callers, 2 mail calls made, 3 mail calls received).
  void Page(int page, const ReportInputs& inputs, PageSink& sink) const {
    Part(page, inputs, PagePart(), sink);
  }
  // Part `part` of page `page`, for a long page made in parts on threads
  // of their own and written in their order. A part that does not begin
  // the page is made as the page goes on after an entry. Returns whether a
  // part made that way may follow this one: it may not where this part's
  // entries left the page otherwise than an entry leaves it (as an ANSI
  // sequence in the data does the HTML file's screen), and the rest of the
  // page is then made in one part from this one's start.
  virtual bool Part(int page, const ReportInputs& inputs, const PagePart& part,
                    PageSink& sink) const = 0;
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
