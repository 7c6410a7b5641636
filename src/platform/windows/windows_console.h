#ifndef LOGTALLY_PLATFORM_WINDOWS_WINDOWS_CONSOLE_H_
#define LOGTALLY_PLATFORM_WINDOWS_WINDOWS_CONSOLE_H_

#include <cstdint>

#include "platform/platform.h"

namespace logtally {

// Console text on a Windows console. Its cells are the PC's -- a character
// and a 16-colour attribute -- so the screen model goes to it cell for cell,
// code page 437 drawn as its Unicode glyphs. Text before the windows streams
// onto the user's screen buffer in its colours; the window phase runs on a
// screen buffer of its own, and leaving it (or destroying the console on
// any way out) makes the user's buffer active again as it was. The cursor
// is hidden during the run.
class WindowsConsole : public ConsoleDevice {
 public:
  // `out` is the console's screen buffer and `err` standard error (HANDLEs).
  // Without colours every attribute shows in black, grey and white.
  WindowsConsole(void* out, void* err, bool no_color);
  ~WindowsConsole() override;
  WindowsConsole(const WindowsConsole&) = delete;
  WindowsConsole& operator=(const WindowsConsole&) = delete;

  void Start() override;
  void Text(std::string_view cp437, uint8_t attr, Area area) override;
  // The first call makes the window phase's screen buffer active.
  void WindowOpened() override;
  void Present(const TextScreen& screen) override;
  void LeaveWindows() override;
  // Back on the user's buffer, the screen model drawn there below what it
  // held, so that the windows and the report stay in view after the end.
  void StopInWindows(const TextScreen& screen) override;
  void RestoreCursor() override;
  // The severity is not shown: Windows has no journal stream.
  void ErrorLine(std::string_view line, Severity severity) override;
  Status OutputLine(std::string_view line) override;
  bool Monochrome() const override { return no_color_; }

  // The console attribute that shows the PC attribute `attr`. The console
  // cannot blink: bit 7 is dropped and the background keeps its colour.
  static uint16_t ConsoleAttribute(uint8_t attr, bool no_color);

  // The cells of the screen model as the console takes them (80 by 25,
  // row by row). `cells` is CHAR_INFO[2000].
  static void ToCells(const TextScreen& screen, bool no_color, void* cells);

 private:
  void* out_;
  void* err_;
  void* window_buffer_ = nullptr;
  bool no_color_;
  bool cursor_saved_ = false;
  bool cursor_visible_ = true;
  unsigned long cursor_size_ = 25;
  uint16_t user_attributes_ = 0x07;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_WINDOWS_WINDOWS_CONSOLE_H_
