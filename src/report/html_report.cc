#include "report/html_report.h"

#include <cstdint>
#include <vector>

#include "base/cp437.h"

namespace logtally {

namespace {

// The PC's 16 text colours, in the order of its attribute nibble.
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};
// ANSI colour n (30 + n, 40 + n) as a PC colour.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view kStyle =
    ":root{color-scheme:dark}"
    "body{margin:0;padding:1em 0;background:#000;color:#aaaaaa}"
    "main{display:flex;flex-direction:column;align-items:center;gap:1.5em}"
    "section{max-width:100%;overflow-x:auto}"
    "pre{margin:0;padding:.5em 1ch;white-space:pre;font-size:16px;line-height:1.2;"
    "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,\"Courier New\",monospace;"
    "font-variant-ligatures:none}"
    // A blinking cell hides its character and keeps its background, as on
    // the PC, about twice a second.
    ".k{animation:blink .94s step-end infinite}"
    "@keyframes blink{50%{-webkit-text-fill-color:transparent}}"
    "@media (prefers-reduced-motion:reduce){.k{animation:none}}";

// A character of BBS text drawn as its PC glyph, escaped for HTML text and
// attribute values alike.
std::string_view EscapedGlyph(uint8_t byte) {
  switch (byte) {
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '&': return "&amp;";
    case '"': return "&quot;";
    case '\'': return "&#39;";
    default: return Cp437GlyphUtf8(byte);
  }
}

std::string Escaped(std::string_view cp437) {
  std::string out;
  for (char c : cp437) out += EscapedGlyph(uint8_t(c));
  return out;
}

struct Cell {
  uint8_t byte = ' ';
  uint8_t foreground = 7;  // PC colour 0 to 15
  uint8_t background = 0;  // PC colour 0 to 7
  bool blink = false;

  bool SameLook(const Cell& other) const {
    return foreground == other.foreground && background == other.background &&
           blink == other.blink;
  }
};

// An ANSI terminal as DOS's ANSI.SYS is one, reading the bytes of a
// coloured page and writing the screens it shows as HTML. It keeps only the
// row the cursor is on: nothing the bulletin writes moves the cursor up.
// Select-graphic-rendition sets the colours and ESC [2J starts a new screen
// (its cursor home); any other complete control sequence shows nothing; an
// ESC that starts no sequence shows as its glyph, as does every other byte
// but CR, LF and Ctrl-A.
class AnsiScreen : public PageSink {
 public:
  AnsiScreen(int page, PageSink& out) : PageSink(16 * 1024), page_(page), out_(out) {}

  // The rest of the page, and the end of its last screen.
  void Finish() {
    Drain();
    ShowSequenceAsText();
    if (!row_.empty()) EndRow();
    if (in_screen_) html_ += "</pre></section>\n";
    Flush();
  }

 private:
  enum class State { kText, kEscape, kControlSequence };
  // Longer control sequences are not ones the bulletin writes.
  static constexpr size_t kMaxSequence = 32;

  void Deliver(std::string_view bytes) override {
    for (char c : bytes) Take(uint8_t(c));
    Flush();
  }

  void Take(uint8_t byte) {
    switch (state_) {
      case State::kText:
        if (byte == 0x1B) {
          state_ = State::kEscape;
          sequence_.assign(1, char(byte));
        } else if (byte == '\r') {
          column_ = 0;
        } else if (byte == '\n') {
          EndRow();
        } else if (byte != 0x01) {
          Put(byte);
        }
        return;
      case State::kEscape:
        if (byte == '[') {
          state_ = State::kControlSequence;
          sequence_ += char(byte);
          return;
        }
        break;
      case State::kControlSequence:
        if (byte >= 0x40 && byte <= 0x7E) {
          Execute(std::string_view(sequence_).substr(2), byte);
          sequence_.clear();
          state_ = State::kText;
          return;
        }
        if (byte >= 0x20 && byte <= 0x3F && sequence_.size() < kMaxSequence) {
          sequence_ += char(byte);
          return;
        }
        break;
    }
    // Not a sequence after all: what was taken shows as text, and the byte
    // starts afresh.
    ShowSequenceAsText();
    Take(byte);
  }

  void ShowSequenceAsText() {
    std::string taken;
    taken.swap(sequence_);
    state_ = State::kText;
    for (char c : taken) Put(uint8_t(c));
  }

  void Execute(std::string_view parameters, uint8_t final_byte) {
    if (final_byte == 'J') {
      if (parameters == "2") ClearScreen();
      return;
    }
    if (final_byte != 'm') return;
    for (char c : parameters) {
      if ((c < '0' || c > '9') && c != ';') return;
    }
    size_t start = 0;
    for (;;) {
      size_t end = parameters.find(';', start);
      std::string_view number = parameters.substr(start, end - start);
      int value = 0;
      for (char c : number) value = value > 999 ? value : value * 10 + (c - '0');
      SelectRendition(value);
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
  }

  void SelectRendition(int value) {
    if (value == 0) {
      colour_ = 7;
      background_ = 0;
      bold_ = false;
      blink_ = false;
    } else if (value == 1) {
      bold_ = true;
    } else if (value == 5) {
      blink_ = true;
    } else if (value == 22) {
      bold_ = false;
    } else if (value == 25) {
      blink_ = false;
    } else if (value >= 30 && value <= 37) {
      colour_ = kAnsiToPc[value - 30];
    } else if (value == 39) {
      colour_ = 7;
    } else if (value >= 40 && value <= 47) {
      background_ = kAnsiToPc[value - 40];
    } else if (value == 49) {
      background_ = 0;
    }
  }

  void OpenScreen() {
    if (in_screen_) return;
    in_screen_ = true;
    if (screens_++ == 0)
      html_ += "<section id=\"page-" + std::to_string(page_) + "\"><pre>\n";
    else
      html_ += "<section><pre>\n";
  }

  void ClearScreen() {
    if (!row_.empty()) EndRow();
    if (in_screen_) html_ += "</pre></section>\n";
    in_screen_ = false;
    column_ = 0;
    OpenScreen();
  }

  void Put(uint8_t byte) {
    Cell cell{byte, uint8_t(colour_ + (bold_ ? 8 : 0)), background_, blink_};
    if (row_.size() < column_) row_.resize(column_);
    if (column_ < row_.size())
      row_[column_] = cell;
    else
      row_.push_back(cell);
    ++column_;
  }

  // The row as runs of cells that look the same; the cursor goes down and
  // keeps its column.
  void EndRow() {
    OpenScreen();
    static constexpr std::string_view kColours[16] = {"0", "1", "2",  "3",  "4",  "5",  "6",  "7",
                                                     "8", "9", "10", "11", "12", "13", "14", "15"};
    for (size_t i = 0; i < row_.size();) {
      const Cell& look = row_[i];
      html_ += "<span class=\"f";
      html_ += kColours[look.foreground];
      if (look.background != 0) {
        html_ += " b";
        html_ += kColours[look.background];
      }
      if (look.blink) html_ += " k";
      html_ += "\">";
      for (; i < row_.size() && row_[i].SameLook(look); ++i) html_ += EscapedGlyph(row_[i].byte);
      html_ += "</span>";
    }
    html_ += '\n';
    row_.clear();
  }

  void Flush() {
    out_.Append(html_);
    html_.clear();
  }

  int page_;
  PageSink& out_;
  State state_ = State::kText;
  std::string sequence_;
  uint8_t colour_ = 7;
  uint8_t background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  std::vector<Cell> row_;
  size_t column_ = 0;
  bool in_screen_ = false;
  int screens_ = 0;
  std::string html_;
};

}  // namespace

void HtmlReport::Begin(const ReportInputs& inputs, PageSink& sink) const {
  std::string head =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
      "style-src 'unsafe-inline'\">\n"
      "<title>";
  if (!inputs.system_name.empty()) head += Escaped(inputs.system_name) + ": c";
  else head += "C";
  head += "allers and mail calls of " + IsoDate(inputs.date) + "</title>\n<style>";
  head += kStyle;
  for (int colour = 0; colour < 16; ++colour)
    head += ".f" + std::to_string(colour) + "{color:" + std::string(kPalette[colour]) + "}";
  for (int colour = 1; colour < 8; ++colour)
    head += ".b" + std::to_string(colour) + "{background:" + std::string(kPalette[colour]) + "}";
  head += "</style>\n</head>\n<body>\n<main>\n";
  sink.Append(head);
}

void HtmlReport::Page(int page, const ReportInputs& inputs, PageSink& sink) const {
  AnsiScreen screen(page, sink);
  WriteReportPage(ReportStyle::kColoured, page, inputs, screen);
  screen.Finish();
}

void HtmlReport::End(const ReportInputs& inputs, PageSink& sink) const {
  (void)inputs;
  sink.Append("</main>\n</body>\n</html>\n");
}

}  // namespace logtally
