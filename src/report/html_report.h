#ifndef LOGTALLY_REPORT_HTML_REPORT_H_
#define LOGTALLY_REPORT_HTML_REPORT_H_

// LOGTALLY.HTM: the coloured bulletin as one HTML5 page for the board's web
// site. It is LOGTALLY.ANS as an ANSI terminal shows it: the bytes of each
// coloured page are interpreted (colour sequences, clear screen, CR, LF;
// Ctrl-A, the wait for Enter, shows nothing) into rows of cells, and every
// screen, each started by a clear-screen sequence, becomes a <section>
// holding one <pre>; on a page's first screen its heading row is an <h2>
// between two of them, and the row of the wait for Enter is left out. An
// <h1> above the pages names the system and the day, and a line under it
// the date and time the page was made. A cell keeps its character, drawn
// as the PC's glyph, in its column, and its colours as CSS classes: fN the
// foreground (the 16 PC colours, bold being the bright half, light blue
// lighter for contrast), bN a background other than black, k blinking (an
// animation of three blinks, none where the reader asks for reduced
// motion). The page is UTF-8, has no script and loads nothing: the style
// is inline, and its content-security policy forbids everything else.
// Lines never wrap; on a narrow screen the text shrinks so that the 80
// columns fit its width.
//
// Every character from the BBS's files is escaped, so no text of a caller,
// a nodelist or the configuration can make an element or an attribute.

#include <string>
#include <string_view>

#include "report/report_renderer.h"

namespace logtally {

class HtmlReport : public ReportRenderer {
 public:
  // The document's head (title: the system name and the date) and the
  // opening of its body.
  void Begin(const ReportInputs& inputs, PageSink& sink) const override;
  void Page(int page, const ReportInputs& inputs, PageSink& sink) const override;
  void End(const ReportInputs& inputs, PageSink& sink) const override;
};

}  // namespace logtally

#endif  // LOGTALLY_REPORT_HTML_REPORT_H_
