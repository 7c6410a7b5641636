#include "report/utf8_report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "base/cp437.h"
#include "report/bulletin_layout.h"

namespace logtally {

namespace {

// Draws `cp437` as UTF-8 at `out`, which has room for three bytes a byte
// and two more; returns the end of what it wrote. Printable ASCII is its
// own glyph, and CR, LF and Ctrl-A stay as they are.
char* DrawInto(std::string_view cp437, char* out) {
  for (char ch : cp437) {
    uint8_t c = uint8_t(ch);
    if ((c >= 0x20 && c < 0x7F) || c == '\r' || c == '\n' || c == 0x01) {
      *out++ = ch;
      continue;
    }
    // A glyph's bytes lie in a row of three: all three copied, its own kept.
    std::string_view glyph = Cp437GlyphUtf8(c);
    std::memcpy(out, glyph.data(), 3);
    out += glyph.size();
  }
  return out;
}

// Takes the plain page as WriteReportPage makes it, a buffer at a time, and
// hands it on drawn as UTF-8, straight into the next sink's buffer: the
// page is never held whole.
class DrawingSink : public PageSink {
 public:
  explicit DrawingSink(PageSink& out) : PageSink(16 * 1024), out_(out) {}
  void Finish() { Drain(); }

  // The own text as it is: its ASCII is printable, each its own glyph.
  void AppendOwnText(std::string_view field, std::string_view own) override {
    Drain();
    out_.Append(own);
    size_t characters = 0;
    for (size_t at = 0; at < own.size(); at += Utf8SequenceBytes(uint8_t(own[at]))) ++characters;
    Append(field.substr(std::min(characters, field.size())));
  }

 private:
  static constexpr size_t kPiece = (PageSink::kMaxRoom - 2) / 3;
  void Deliver(std::string_view bytes) override {
    for (size_t at = 0; at < bytes.size(); at += kPiece) {
      char* room = out_.Room();
      out_.Added(size_t(DrawInto(bytes.substr(at, kPiece), room) - room));
    }
  }

  PageSink& out_;
};

}  // namespace

std::string DrawnAsUtf8(std::string_view cp437) {
  std::string text(cp437.size() * 3 + 2, '\0');
  text.resize(size_t(DrawInto(cp437, text.data()) - text.data()));
  return text;
}

void Utf8Report::Page(int page, const ReportInputs& inputs, PageSink& sink) const {
  DrawingSink drawing(sink);
  WriteReportPage(ReportStyle::kPlain, page, inputs, drawing);
  drawing.Finish();
}

}  // namespace logtally
