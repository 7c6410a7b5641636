#ifndef LOGTALLY_REPORT_JSON_REPORT_H_
#define LOGTALLY_REPORT_JSON_REPORT_H_

// LOGTALLY.JSN: the day as data for the board's scripts, one JSON object
// whose schema (docs/logtally-jsn.md) carries a version number: the date,
// the system's name, the callers with their count, and for each direction
// the mail sessions with their numbers and the totals. Texts are those the
// bulletin shows without their padding, each code page 437 character as
// its PC glyph; besides the quote and the backslash, "<", ">" and "&" are
// written as \u escapes so that the text can stand inside an HTML script
// element as it is. The file is written a list at a time: page 1 of the
// bulletin is the callers, pages 2 and 3 the sessions made and received.

#include <string>
#include <string_view>

#include "report/report_renderer.h"

namespace logtally {

// The version of the schema; a change that takes away or changes a member
// raises it, a new member does not.
constexpr int kJsonReportVersion = 2;

class JsonReport : public ReportRenderer {
 public:
  void Begin(const ReportInputs& inputs, PageSink& sink) const override;
  void Page(int page, const ReportInputs& inputs, PageSink& sink) const override;
  void End(const ReportInputs& inputs, PageSink& sink) const override;
};

// Code page 437 text as a JSON string, quotes included.
std::string JsonString(std::string_view cp437);
// The same, appended to *out.
void AppendJsonString(std::string_view cp437, std::string* out);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_JSON_REPORT_H_
