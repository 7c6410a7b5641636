#ifndef LOGTALLY_BASE_TEXT_SCREEN_H_
#define LOGTALLY_BASE_TEXT_SCREEN_H_

// The PC text screen as plain data: cells of one code page 437 byte and one
// attribute byte (high nibble background, low nibble foreground, bit 7
// blink), and the cursor. Coordinates are 1-based (column, row), as on DOS.

#include <array>
#include <cstdint>

namespace logtally {

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  // Drawn by a window (frame, interior, header, shadow): its black
  // background is the window's own. Elsewhere a black background is
  // whatever the display shows behind text.
  bool window = false;
  bool operator==(const Cell&) const = default;
};

class TextScreen {
 public:
  static constexpr int kColumns = 80;
  static constexpr int kRows = 25;

  TextScreen() = default;

  // REQUIRES: 1 <= x <= kColumns, 1 <= y <= kRows.
  Cell& At(int x, int y) { return cells_[(y - 1) * kColumns + (x - 1)]; }
  const Cell& At(int x, int y) const { return cells_[(y - 1) * kColumns + (x - 1)]; }
  static bool OnScreen(int x, int y) { return x >= 1 && x <= kColumns && y >= 1 && y <= kRows; }

  int cursor_x = 1;
  int cursor_y = 1;
  bool cursor_visible = true;

  bool operator==(const TextScreen&) const = default;

 private:
  std::array<Cell, kColumns * kRows> cells_{};
};

}  // namespace logtally

#endif  // LOGTALLY_BASE_TEXT_SCREEN_H_
