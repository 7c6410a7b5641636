#ifndef LOGTALLY_REPORT_UTF8_REPORT_H_
#define LOGTALLY_REPORT_UTF8_REPORT_H_

// LOGTALLY.UTF: the plain bulletin for terminals that speak UTF-8 rather
// than code page 437. Its lines and pages are those of LOGTALLY.ASC, byte
// for byte, with every code page 437 character drawn as the Unicode glyph
// the PC screen shows for it (the console's glyphs: box lines, the bullet,
// accented letters, the pictures of the bytes below 0x20). The three
// control bytes that make the file's structure stay as they are: CR and LF
// (the line ends) and Ctrl-A, RemoteAccess's wait for Enter after each
// page's prompt.

#include <string>
#include <string_view>

#include "report/report_renderer.h"

namespace logtally {

class Utf8Report : public ReportRenderer {
 public:
  void Page(int page, const ReportInputs& inputs, PageSink& sink) const override;
};

// Code page 437 text as UTF-8, the bytes CR, LF and Ctrl-A kept.
std::string DrawnAsUtf8(std::string_view cp437);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_UTF8_REPORT_H_
