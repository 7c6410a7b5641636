#ifndef LOGTALLY_REPORT_REPORT_RENDERER_H_
#define LOGTALLY_REPORT_REPORT_RENDERER_H_

// One report file's way of making the bulletin: the run hands every
// renderer the same inputs, page by page, each into its own file's sink.

#include <string>
#include <string_view>

#include "report/report_writer.h"

namespace logtally {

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
  // Part `part` of page `page` (report_writer.h), for a long page made in
  // parts on threads of their own and written in their order. A part that
  // does not begin the page is made as the page goes on after an entry.
  // Returns whether a part made that way may follow this one: it may not
  // where this part's entries left the page otherwise than an entry leaves
  // it (as an ANSI sequence in the data does the HTML file's screen), and
  // the rest of the page is then made in one part from this one's start.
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
