#include "report/html_report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/cp437.h"
#include "report/bulletin_layout.h"
#include "report/month_section.h"

namespace logtally {

namespace {

// The PC's 16 text colours, in the order of its attribute nibble, but for
// its light blue: #5555ff on black has a contrast of 4.13 to 1, below the
// 4.5 to 1 that text needs on the web (WCAG AA); #6666ff has 4.9.
constexpr std::string_view kPalette[16] = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#6666ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};
// ANSI colour n (30 + n, 40 + n) as a PC colour.
constexpr uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The text is 16 pixels high where the 80 columns and their margins fit
// (a window of 824 pixels or more); on a narrower screen, a phone's, it
// shrinks with the width so that the columns still fit and nothing scrolls
// sideways: 82 character advances of a monospace font (0.6 em or less) in
// the width less a scroll bar's.
constexpr std::string_view kStyle =
    ":root{color-scheme:dark}"
    "body{margin:0;padding:1em 0;background:#000;color:#aaaaaa;"
    "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,\"Courier New\",monospace;"
    "font-size:min(16px,calc((100vw - 24px) / 50));line-height:1.2;font-variant-ligatures:none}"
    "main{display:flex;flex-direction:column;align-items:center;gap:1.5em}"
    "header{max-width:80ch;padding:0 1ch;text-align:center}"
    "h1{margin:0;font-size:1em;font-weight:normal;color:#ffff55}"
    "header p{margin:.2em 0 0}"
    "section{max-width:100%;box-sizing:border-box;overflow-x:auto;padding:.5em 1ch}"
    "pre,h2{margin:0;white-space:pre;font:inherit}"
    // A blinking cell hides its character and keeps its background, as on
    // the PC, about twice a second, for three blinks: then it stays.
    ".k{animation:blink .94s step-end 3}"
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

// The page's name, in its title and its h1: the system's name and the day
// of the lists.
std::string PageName(const ReportInputs& inputs) {
  std::string name = inputs.system_name.empty() ? "C" : Escaped(inputs.system_name) + ": c";
  return name + "allers and mail calls of " + IsoDate(inputs.date);
}

// How a cell looks, in one byte: the foreground (PC colour 0 to 15) in bits
// 0 to 3, the background (0 to 7) in bits 4 to 6, blinking in bit 7.
uint8_t Look(uint8_t foreground, uint8_t background, bool blink) {
  return uint8_t(foreground | background << 4 | (blink ? 0x80 : 0));
}
constexpr uint8_t kDefaultLook = 7;  // light grey on black

struct Cell {
  uint8_t byte = ' ';
  uint8_t look = kDefaultLook;
  // 0, or 1 + the index of the character's own UTF-8 bytes in the row's
  // own characters, shown in place of the byte's glyph.
  uint16_t own = 0;
};

// Each look's opening tag, and each byte's glyph escaped, made once.
struct HtmlPieces {
  struct Glyph {
    char bytes[8];
    uint8_t size;
  };
  std::string openers[256];
  Glyph glyphs[256];
  size_t longest_opener = 0;

  HtmlPieces() {
    for (int look = 0; look < 256; ++look) {
      std::string& tag = openers[look];
      tag = "<span class=\"f" + std::to_string(look & 15);
      if ((look >> 4 & 7) != 0) tag += " b" + std::to_string(look >> 4 & 7);
      if (look & 0x80) tag += " k";
      tag += "\">";
      longest_opener = std::max(longest_opener, tag.size());
    }
    for (int byte = 0; byte < 256; ++byte) {
      std::string_view glyph = EscapedGlyph(uint8_t(byte));
      std::memcpy(glyphs[byte].bytes, glyph.data(), glyph.size());
      glyphs[byte].size = uint8_t(glyph.size());
    }
  }
};

const HtmlPieces& Pieces() {
  static const HtmlPieces pieces;
  return pieces;
}

constexpr std::string_view kCloser = "</span>";

// The HTML of some rows, in a buffer that grows as it must and is never
// filled ahead of what is written into it.
class HtmlText {
 public:
  void Append(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    size_ += text.size();
  }
  // At least `bytes` bytes at the end, to write into; Took counts them in.
  char* Room(size_t bytes) {
    if (capacity_ - size_ < bytes) {
      capacity_ = std::max(2 * capacity_, size_ + bytes);
      auto grown = std::make_unique_for_overwrite<char[]>(capacity_);
      if (size_ != 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
    }
    return data_.get() + size_;
  }
  void Took(const char* end) { size_ = size_t(end - data_.get()); }
  std::string_view Text() const { return {data_.get(), size_}; }
  void Clear() { size_ = 0; }

 private:
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// An ANSI terminal as DOS's ANSI.SYS is one, reading the bytes of a
// coloured page and writing the screens it shows as HTML. It keeps only the
// row the cursor is on: nothing the bulletin writes moves the cursor up.
// Select-graphic-rendition sets the colours and ESC [2J starts a new screen
// (its cursor home); any other complete control sequence shows nothing; an
// ESC that starts no sequence shows as its glyph, as does every other byte
// but CR, LF and Ctrl-A.
//
// Two rows are the web page's own: the page's heading, the third row of
// its first screen ("Todays Callers on ..."), is the section's <h2>,
// between the <pre> above it and the one below; and the row of the wait
// for Enter, the one Ctrl-A ends ("Press [ENTER] To Continue:"), means
// nothing on the web and is left out.
class AnsiScreen : public PageSink {
 public:
  // A screen for a page.
  AnsiScreen(int page, PageSink& out) : PageSink(16 * 1024), page_(page), out_(out) {}

  // What is left of the bytes taken, and the end of the page's last screen.
  void Finish() {
    Drain();
    ShowSequenceAsText();
    if (!row_.empty()) EndRow();
    if (in_screen_) html_.Append("</pre></section>\n");
    Flush();
  }

 private:
  enum class State { kText, kEscape, kControlSequence };
  // The page's heading: the row below its title and an empty row.
  static constexpr int kHeadingRow = 2;
  // Longer control sequences are not ones the bulletin writes.
  static constexpr size_t kMaxSequence = 32;

  // The bytes that are not text to the screen when it is between sequences.
  static bool Acts(uint8_t byte) { return byte == 0x1B || byte == '\r' || byte == '\n' || byte == 0x01; }

  void Deliver(std::string_view bytes) override {
    const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.data());
    const uint8_t* end = at + bytes.size();
    while (at < end) {
      if (state_ == State::kText) {
        const uint8_t* text = at;
        while (at < end && !Acts(*at)) ++at;
        if (at > text) {
          PutText(text, size_t(at - text));
          continue;
        }
        // A whole control sequence within these bytes, as the report's
        // colours are, is carried out at once.
        if (*at == 0x1B && end - at > 2 && at[1] == '[') {
          const uint8_t* parameters = at + 2;
          const uint8_t* final_byte = parameters;
          while (final_byte < end && *final_byte >= 0x20 && *final_byte <= 0x3F &&
                 final_byte - at < ptrdiff_t(kMaxSequence))
            ++final_byte;
          if (final_byte < end && *final_byte >= 0x40 && *final_byte <= 0x7E) {
            Execute(std::string_view(reinterpret_cast<const char*>(parameters), size_t(final_byte - parameters)),
                    *final_byte);
            at = final_byte + 1;
            continue;
          }
        }
      }
      Take(*at++);
    }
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
        } else if (byte == 0x01) {
          waits_ = true;
        } else {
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
    rows_ = 0;
    if (screens_++ == 0)
      html_.Append("<section id=\"page-" + std::to_string(page_) + "\"><pre>\n");
    else
      html_.Append("<section><pre>\n");
  }

  void ClearScreen() {
    if (!row_.empty()) EndRow();
    if (in_screen_) html_.Append("</pre></section>\n");
    in_screen_ = false;
    column_ = 0;
    OpenScreen();
  }

  void Put(uint8_t byte) { PutText(&byte, 1); }

  // The own text's characters in the cells its field's bytes would take:
  // its ASCII (printable) escaped as the glyphs of those bytes are, the
  // others as they are.
  void AppendOwnText(std::string_view field, std::string_view own) override {
    Drain();
    if (state_ != State::kText) ShowSequenceAsText();
    size_t characters = 0;
    for (size_t at = 0; at < own.size(); ++characters) {
      const size_t bytes = Utf8SequenceBytes(uint8_t(own[at]));
      const uint8_t shown = characters < field.size() ? uint8_t(field[characters]) : '?';
      Put(bytes == 1 ? uint8_t(own[at]) : shown);
      if (bytes > 1 && owns_.size() < UINT16_MAX) {
        HtmlPieces::Glyph& glyph = owns_.emplace_back();
        std::memcpy(glyph.bytes, own.data() + at, bytes);
        glyph.size = uint8_t(bytes);
        row_[column_ - 1].own = uint16_t(owns_.size());
      }
      at += bytes;
    }
    Append(field.substr(std::min(characters, field.size())));
  }

  // Characters from the cursor on, in the colours of now; the cursor ends
  // after them.
  void PutText(const uint8_t* bytes, size_t count) {
    uint8_t look = Look(uint8_t(colour_ + (bold_ ? 8 : 0)), background_, blink_);
    if (row_.size() < column_ + count) row_.resize(column_ + count);
    Cell* cell = row_.data() + column_;
    for (size_t i = 0; i < count; ++i) cell[i] = Cell{bytes[i], look};
    column_ += count;
  }

  // The row as runs of cells that look the same; the cursor goes down and
  // keeps its column.
  void EndRow() {
    OpenScreen();
    if (waits_) {
      waits_ = false;
      row_.clear();
      owns_.clear();
      return;
    }
    bool heading = screens_ == 1 && rows_++ == kHeadingRow;
    if (heading) html_.Append("</pre><h2>");
    const HtmlPieces& pieces = Pieces();
    // Room for the worst: every cell a run of its own.
    char* out = html_.Room(row_.size() * (pieces.longest_opener + sizeof(HtmlPieces::Glyph::bytes) +
                                          kCloser.size()) + 1);
    for (size_t i = 0; i < row_.size();) {
      uint8_t look = row_[i].look;
      const std::string& opener = pieces.openers[look];
      std::memcpy(out, opener.data(), opener.size());
      out += opener.size();
      for (; i < row_.size() && row_[i].look == look; ++i) {
        const HtmlPieces::Glyph& glyph = row_[i].own == 0 ? pieces.glyphs[row_[i].byte] : owns_[row_[i].own - 1];
        std::memcpy(out, glyph.bytes, sizeof glyph.bytes);
        out += glyph.size;
      }
      std::memcpy(out, kCloser.data(), kCloser.size());
      out += kCloser.size();
    }
    *out++ = '\n';
    html_.Took(out);
    row_.clear();
    owns_.clear();
    if (heading) html_.Append("</h2><pre>\n");
  }

  void Flush() {
    out_.Append(html_.Text());
    html_.Clear();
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
  // The UTF-8 bytes of the row's own characters (Cell::own).
  std::vector<HtmlPieces::Glyph> owns_;
  size_t column_ = 0;
  bool in_screen_ = false;
  int screens_ = 0;
  // The rows of the screen so far.
  int rows_ = 0;
  // A Ctrl-A in the row: the wait for Enter.
  bool waits_ = false;
  HtmlText html_;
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
      "<title>" +
      PageName(inputs) + "</title>\n<style>";
  head += kStyle;
  for (int colour = 0; colour < 16; ++colour)
    head += ".f" + std::to_string(colour) + "{color:" + std::string(kPalette[colour]) + "}";
  for (int colour = 1; colour < 8; ++colour)
    head += ".b" + std::to_string(colour) + "{background:" + std::string(kPalette[colour]) + "}";
  head += "</style>\n</head>\n<body>\n<main>\n";
  // When the page was made: a page left from a night whose run failed
  // shows its age.
  std::string made = IsoDate(inputs.made.date) + " " + HourMinute(inputs.made);
  std::string machine_time = IsoDate(inputs.made.date) + "T" + HourMinute(inputs.made);
  head += "<header>\n<h1>" + PageName(inputs) + "</h1>\n<p>Made <time datetime=\"" + machine_time + "\">" + made +
          "</time></p>\n</header>\n";
  sink.Append(head);
}

void HtmlReport::Page(int page, const ReportInputs& inputs, PageSink& sink) const {
  AnsiScreen screen(page, sink);
  WriteReportPage(ReportStyle::kColoured, page, inputs, screen);
  screen.Finish();
}

void HtmlReport::End(const ReportInputs& inputs, PageSink& sink) const {
  // With the history, its last 30 days after the day's screens.
  if (inputs.recent != nullptr) sink.Append(MonthSection(*inputs.recent));
  sink.Append("</main>\n</body>\n</html>\n");
}

}  // namespace logtally
