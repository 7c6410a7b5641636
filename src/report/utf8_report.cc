#include "report/utf8_report.h"

#include <cstdint>

#include "base/cp437.h"

namespace logtally {

namespace {

// Takes the plain page as WriteReportPage makes it, a buffer at a time, and
// hands it on drawn as UTF-8: the page is never held whole.
class DrawingSink : public PageSink {
 public:
  explicit DrawingSink(PageSink& out) : PageSink(16 * 1024), out_(out) {}
  void Finish() { Drain(); }

 private:
  void Deliver(std::string_view bytes) override { out_.Append(DrawnAsUtf8(bytes)); }

  PageSink& out_;
};

}  // namespace

std::string DrawnAsUtf8(std::string_view cp437) {
  std::string text;
  text.reserve(cp437.size() + cp437.size() / 2);
  for (char c : cp437) {
    if (c == '\r' || c == '\n' || c == '\x01')
      text += c;
    else
      text += Cp437GlyphUtf8(uint8_t(c));
  }
  return text;
}

void Utf8Report::Page(int page, const ReportInputs& inputs, PageSink& sink) const {
  DrawingSink drawing(sink);
  WriteReportPage(ReportStyle::kPlain, page, inputs, drawing);
  drawing.Finish();
}

}  // namespace logtally
