#ifndef LOGTALLY_RUN_SCREEN_CONSOLE_H_
#define LOGTALLY_RUN_SCREEN_CONSOLE_H_

// The program's console: the screen model, the current text attribute, the
// current output area and its cursor. Text is written into the model and
// handed to the platform's console, which shows it on a terminal or as plain
// lines.

#include <cstdint>
#include <string_view>

#include "platform/platform.h"
#include "base/text_screen.h"

namespace logtally {

// A rectangle of the screen, 1-based and inclusive.
struct Rect {
  int x1 = 1, y1 = 1, x2 = TextScreen::kColumns, y2 = TextScreen::kRows;
  int width() const { return x2 - x1 + 1; }
  int height() const { return y2 - y1 + 1; }
  bool operator==(const Rect&) const = default;
};

// Text colours by number.
enum ConsoleColor : int {
  kLightGrey = 7,
  kLightCyan = 11,
  kWhite = 15,
  kBlinkingLightRed = 28,
};

class ScreenConsole {
 public:
  explicit ScreenConsole(ConsoleDevice& sink) : sink_(sink) {}

  // Console start-up: break keys off, the cursor hidden.
  void Start();

  // Colour c: 0 to 15 set the foreground and clear blink; above 15 the
  // foreground becomes c mod 16 and blink is set. The background stays.
  void SetColor(int c);
  uint8_t attribute() const { return attribute_; }
  void SetAttribute(uint8_t attr) { attribute_ = attr; }

  // Writes text at the cursor of the current output area: CR goes to the
  // area's left edge, LF one row down, scrolling the area up at its bottom;
  // text wraps at the area's right edge.
  void Write(std::string_view cp437);
  // Writes the text and a line end (CR LF).
  void WriteLine(std::string_view cp437 = {});

  // The cursor shape: hidden from start-up until the run's end.
  void RestoreCursor();

  // The output area and the cursor in it (screen coordinates).
  const Rect& area() const { return area_; }
  void SetArea(const Rect& area, int cursor_x, int cursor_y);
  int cursor_x() const { return cursor_x_; }
  int cursor_y() const { return cursor_y_; }

  // The screen model, for the window layer.
  TextScreen& screen() { return screen_; }
  const TextScreen& screen() const { return screen_; }

  // Window phase: a window is about to be drawn; the model changed; every
  // window is gone (or a fatal report must stay readable on the plain
  // screen, with the windows left in the model).
  void WindowOpened();
  void Present();
  void LeaveWindows();
  // The run stops with its windows open: the platform shows the final
  // screen, windows and all, where it outlives the program.
  void StopInWindows();
  bool in_window_phase() const { return windows_shown_; }

  ConsoleDevice& sink() { return sink_; }
  // The display shows no colours (the windows' monochrome colour set).
  bool monochrome() const { return sink_.Monochrome(); }

 private:
  void NewLine();
  void ScrollArea();

  ConsoleDevice& sink_;
  TextScreen screen_;
  uint8_t attribute_ = 0x07;  // a terminal's cells cannot be read back
  Rect area_;
  int cursor_x_ = 1;
  int cursor_y_ = 1;
  bool windows_shown_ = false;
};

}  // namespace logtally

#endif  // LOGTALLY_RUN_SCREEN_CONSOLE_H_
