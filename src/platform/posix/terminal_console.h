#ifndef LOGTALLY_PLATFORM_POSIX_TERMINAL_CONSOLE_H_
#define LOGTALLY_PLATFORM_POSIX_TERMINAL_CONSOLE_H_

#include <string>

#include "platform/platform.h"
#include "platform/posix/terminal_caps.h"
#include "platform/posix/terminal_renderer.h"

namespace logtally {

// Console text on a terminal. Text before the windows streams onto the
// user's screen in colour and stays in its scrollback; the window phase runs
// on the terminal's alternate screen, painted from the screen model, and
// leaving it gives the user's screen back as it was. A terminal smaller than
// 80 by 25, or one without an alternate screen, gets the windows' texts as
// plain lines instead. While the console holds the terminal the cursor is
// hidden and typed keys are not echoed; on every way out -- the end of the
// run, a fatal stop, a signal that ends the process -- the terminal gets its
// normal screen, its cursor, its modes and its own colours back, and Ctrl-Z
// gives it back until the run is continued, when the screen is drawn again.
class TerminalConsole : public ConsoleDevice {
 public:
  // Terminal bytes go to `out_fd`, diagnostics to `err_fd`; with `journal`
  // (`err_fd` is the systemd journal's stream) each line of diagnostics
  // starts with its priority.
  TerminalConsole(int out_fd, int err_fd, TerminalCaps caps, ColorMode mode, bool journal = false);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Takes the terminal (echo off, the signal handlers of posix_signals.h)
  // and hides the cursor.
  void Start() override;
  // Streams text of the plain screen; text inside a window shows through
  // Present, or streams as plain lines when the windows cannot be shown.
  void Text(std::string_view cp437, uint8_t attr, Area area) override;
  // The first call enters the alternate screen, when the terminal has one
  // and is big enough for the 80 by 25 screen.
  void WindowOpened() override;
  // Paints what changed in the model, as far as the terminal is big enough.
  void Present(const TextScreen& screen) override;
  // Leaves the alternate screen: the user's screen is back.
  void LeaveWindows() override;
  // Leaves the alternate screen and writes the screen's 25 rows as lines,
  // each cell in its colours, below what the run streamed before.
  void StopInWindows(const TextScreen& screen) override;
  void RestoreCursor() override;
  void ErrorLine(std::string_view line, Severity severity) override;
  Status OutputLine(std::string_view line) override;
  bool Monochrome() const override { return mode_ == ColorMode::kNoColor; }

 private:
  class FdSink : public ByteSink {
   public:
    explicit FdSink(int fd) : fd_(fd) {}
    void Write(std::string_view bytes) override;

   private:
    int fd_;
  };

  enum class Phase {
    kPlain,         // before and after the windows: text streams
    kWindows,       // on the alternate screen, painted from the model
    kPlainWindows,  // windows that cannot be shown: their texts stream as lines
  };

  // The terminal's size in cells, 80 by 25 when it cannot be told.
  void QuerySize(int* columns, int* rows) const;
  // Writes streamed text, noting whether the cursor is left at a line start.
  void Stream(const std::string& bytes);
  // Hands the signal handlers the bytes for the phase and the screen shown.
  void UpdateHold();

  FdSink out_;
  FdSink err_;
  int out_fd_;
  TerminalCaps caps_;
  ColorMode mode_;
  bool journal_;
  TerminalRenderer renderer_;
  Phase phase_ = Phase::kPlain;
  bool holding_ = false;
  bool at_line_start_ = true;
  int streamed_attr_ = -1;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_TERMINAL_CONSOLE_H_
