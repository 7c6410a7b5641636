#ifndef LOGTALLY_REPORT_BULLETIN_LAYOUT_H_
#define LOGTALLY_REPORT_BULLETIN_LAYOUT_H_

// The bulletin's pages as LOGTALLY.ASC (plain text) and LOGTALLY.ANS (ANSI
// colour and clear-screen sequences) show them: on each page the title,
// the heading with its underline, the column header, one line an entry,
// the mail pages' totals, the count, and the prompt followed by Ctrl-A,
// RemoteAccess's wait for the Enter key. The other files made from the
// bulletin's text (UTF-8, HTML) start from these pages too.

#include <string>

#include "report/page_sink.h"
#include "report/report_renderer.h"

namespace logtally {

enum class ReportStyle {
  kPlain,     // LOGTALLY.ASC
  kColoured,  // LOGTALLY.ANS
};

// Makes page `page` (1 callers, 2 mail calls made, 3 mail calls received)
// of one report file into `sink`. The entry fields
// are printed as stored; the counts show the number of entries kept, also
// past 255. The heading is the page's prefix followed by the system name,
// cut to 255 bytes, and its underline has the length of the heading as
// written.
void WriteReportPage(ReportStyle style, int page, const ReportInputs& inputs, PageSink& sink);
// The same page as one text.
std::string ReportPage(ReportStyle style, int page, const ReportInputs& inputs);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_BULLETIN_LAYOUT_H_
