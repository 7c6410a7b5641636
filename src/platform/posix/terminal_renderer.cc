#include "platform/posix/terminal_renderer.h"

#include <algorithm>

#include "base/cp437.h"

namespace logtally {

namespace {

// DOS colour numbers to ANSI ones: DOS 1 is blue, ANSI 1 is red.
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the terminal's current attribute is known as: the DOS attribute,
// and whether its background was sent.
int Key(const Cell& cell) { return cell.attr | (cell.window ? 0x100 : 0); }

}  // namespace

void TerminalRenderer::SetSize(int columns, int rows) {
  columns = std::clamp(columns, 0, TextScreen::kColumns);
  rows = std::clamp(rows, 0, TextScreen::kRows);
  if (columns == columns_ && rows == rows_) return;
  columns_ = columns;
  rows_ = rows;
  Invalidate();
}

void TerminalRenderer::Invalidate() {
  front_valid_ = false;
  shown_attr_ = -1;
}

std::string TerminalRenderer::AttributeSequence(uint8_t attr, bool own_background) const {
  std::string seq = caps_.reset;
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  if (mode_ == ColorMode::kColor) {
    seq += caps_.foreground[(fg & 8) + kDosToAnsi[fg & 7]];
    if (bg != 0 || own_background) seq += caps_.background[kDosToAnsi[bg]];
  } else if (bg != 0) {
    seq += caps_.reverse;
  }
  if (mode_ == ColorMode::kColor && (attr & 0x80)) seq += caps_.blink;
  return seq;
}

void TerminalRenderer::Present(const TextScreen& back, ByteSink& out) {
  std::string bytes;
  int last_x = -1, last_y = -1;
  for (int y = 1; y <= rows_; ++y) {
    for (int x = 1; x <= columns_; ++x) {
      const Cell& cell = back.At(x, y);
      Cell& shown = front_.At(x, y);
      if (front_valid_ && cell == shown) continue;
      if (x - 1 != last_x || y != last_y) bytes += caps_.Move(x, y);
      if (Key(cell) != shown_attr_) {
        bytes += AttributeSequence(cell.attr, cell.window);
        shown_attr_ = Key(cell);
      }
      AppendUtf8(Cp437Glyph(cell.ch), &bytes);
      shown = cell;
      last_x = x;
      last_y = y;
    }
  }
  front_valid_ = true;
  if (!bytes.empty()) out.Write(bytes);
}

void TerminalRenderer::AppendRow(const TextScreen& screen, int y, int columns, int* attr,
                                 std::string* bytes) const {
  for (int x = 1; x <= columns; ++x) {
    const Cell& cell = screen.At(x, y);
    if (Key(cell) != *attr) {
      *bytes += AttributeSequence(cell.attr, cell.window);
      *attr = Key(cell);
    }
    AppendUtf8(Cp437Glyph(cell.ch), bytes);
  }
}

std::string TerminalRenderer::Repaint() const {
  if (!front_valid_) return "";
  std::string bytes;
  int attr = -1;
  for (int y = 1; y <= rows_; ++y) {
    bytes += caps_.Move(1, y);
    AppendRow(front_, y, columns_, &attr, &bytes);
  }
  if (shown_attr_ != attr && shown_attr_ >= 0)
    bytes += AttributeSequence(uint8_t(shown_attr_ & 0xFF), (shown_attr_ & 0x100) != 0);
  return bytes;
}

std::string TerminalRenderer::Lines(const TextScreen& screen, int columns) const {
  std::string bytes;
  columns = std::clamp(columns, 1, TextScreen::kColumns);
  for (int y = 1; y <= TextScreen::kRows; ++y) {
    int attr = -1;
    AppendRow(screen, y, columns, &attr, &bytes);
    bytes += caps_.reset + "\r\n";
  }
  return bytes;
}

}  // namespace logtally
