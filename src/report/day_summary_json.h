#ifndef LOGTALLY_REPORT_DAY_SUMMARY_JSON_H_
#define LOGTALLY_REPORT_DAY_SUMMARY_JSON_H_

// A day file of the history: the run's day summary (activity/day_summary.h)
// as JSON, schema "logtally-summary" (docs/logtally-summary.md), written
// with the report files and replaced together with them.

#include <string>
#include <utility>

#include "activity/day_summary.h"
#include "report/report_renderer.h"

namespace logtally {

// The day file's text. Texts are written as LOGTALLY.JSN writes them (each
// code page 437 character as its glyph); a caller and a link are each an
// array on a line of its own, without blanks, so that a hub's day of
// thousands of them stays small.
std::string DaySummaryJson(const DaySummary& day);

// The day file as a report file: the whole file made ahead of the pages,
// from the run's day summary.
class DayFileRenderer : public ReportRenderer {
 public:
  explicit DayFileRenderer(DaySummary day) : day_(std::move(day)) {}
  void Begin(const ReportInputs& inputs, PageSink& sink) const override;

 private:
  DaySummary day_;
};

}  // namespace logtally

#endif  // LOGTALLY_REPORT_DAY_SUMMARY_JSON_H_
