#ifndef LOGTALLY_RUN_TEXT_WINDOW_H_
#define LOGTALLY_RUN_TEXT_WINDOW_H_

// The text-window layer: framed windows that pop up over the screen model of
// ScreenConsole, with a header, a see-through shadow and an explosion, and
// that give back what they covered when they are erased.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "base/text_screen.h"
#include "run/screen_console.h"

namespace logtally {

// The attribute bytes a window draws with (high nibble background, low
// nibble foreground).
struct WindowColors {
  uint8_t text;    // the interior and the text written into it
  uint8_t frame;   // the frame lines
  uint8_t header;  // the header on the top frame line
  uint8_t shadow;  // the cells under the shadow
  bool operator==(const WindowColors&) const = default;
};

// The colour set of the run's windows on a colour display and on a
// monochrome one.
inline constexpr WindowColors kColorWindowColors{0x0F, 0x09, 0x0E, 0x08};
inline constexpr WindowColors kMonochromeWindowColors{0x0F, 0x0F, 0x0F, 0x70};
const WindowColors& WindowColorsFor(bool monochrome);

// Frame characters (code page 437).
struct FrameChars {
  uint8_t upper_left, lower_left, upper_right, lower_right;
  uint8_t top, bottom, left, right;
};
inline constexpr FrameChars kSingleLineFrame{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xC4, 0xB3, 0xB3};

struct WindowOptions {
  bool framed = true;   // a frame one cell outside the interior on every side
  bool cleared = true;  // the interior is blanked in the text colour when drawn
};

// One window. Use: Open, then the Set/Add calls, then Draw; Erase gives the
// screen back; Dispose releases what the window holds.
class TextWindow {
 public:
  // The number of steps of an explosion (and of an implosion).
  static constexpr int kExplosionSteps = 6;

  TextWindow(ScreenConsole& console, Clock& clock) : console_(&console), clock_(&clock) {}

  // Prepares the window for `interior` (screen coordinates, inclusive).
  // Returns false, and the window then stays closed (Draw does nothing), when
  // the interior is empty or the window with its frame does not fit the
  // screen.
  bool Open(const Rect& interior, const WindowColors& colors, WindowOptions options);
  // The window grows from its centre when drawn and shrinks back when
  // erased, pausing `pause_ms` between steps (0: no pause at all).
  void SetExplosion(int pause_ms);
  // A see-through shadow at the bottom right: the two columns right of the
  // window from its second row to its last, and the row below it from its
  // third column to two columns past its right edge. The cells keep their
  // characters and take the shadow attribute; cells off the screen are
  // skipped.
  void AddShadow() { shadow_ = true; }
  // `text` on the top frame line, starting at column
  // x1 + (interior width - length) / 2, in the header colour.
  void AddHeader(std::string_view text) { header_ = std::string(text); }
  void SetFrameChars(const FrameChars& chars) { frame_chars_ = chars; }

  // Saves the screen under the window and its shadow, runs the explosion,
  // draws the frame, header and shadow, clears the interior, and makes the
  // window current: console output goes into the interior from its top-left
  // corner in the window's text colour. The output area, cursor, colour and
  // cursor shape current before are remembered.
  void Draw();
  // Runs the implosion, puts the saved screen back and makes the remembered
  // output area, cursor, colour and cursor shape current again. Nothing
  // happens when the window is not drawn.
  void Erase();
  // Releases the saved screen, header and shadow; the window is closed.
  void Dispose();

  bool is_open() const { return open_; }
  bool is_drawn() const { return drawn_; }
  const Rect& interior() const { return interior_; }
  // The window's outer rectangle: the frame, or the interior when unframed.
  Rect Outer() const;

 private:
  // The rectangle that holds the window and its shadow, cut to the screen.
  Rect Bounds() const;
  bool InShadow(int x, int y) const;
  // A frame (when framed) around a blank interior, for `outer`.
  void DrawBox(const Rect& outer);
  // The outer rectangle of explosion step `step` of kExplosionSteps.
  Rect StepRect(int step) const;
  void RestoreSaved();
  void Pause();

  ScreenConsole* console_;
  Clock* clock_;
  bool open_ = false;
  bool drawn_ = false;
  Rect interior_;
  WindowColors colors_ = kColorWindowColors;
  WindowOptions options_;
  FrameChars frame_chars_ = kSingleLineFrame;
  bool explode_ = false;
  int pause_ms_ = 0;
  bool shadow_ = false;
  std::string header_;

  // What lay under Bounds(), row by row.
  std::vector<Cell> saved_;
  // What was current before Draw.
  Rect saved_area_;
  int saved_cursor_x_ = 1;
  int saved_cursor_y_ = 1;
  uint8_t saved_attribute_ = 0x07;
  bool saved_cursor_visible_ = false;
};

}  // namespace logtally

#endif  // LOGTALLY_RUN_TEXT_WINDOW_H_
