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
// leaving it gives the user's screen back as it was. The cursor is hidden
// during the run. On every way out -- the end of the run, a fatal stop,
// SIGTERM or SIGHUP -- the terminal gets its normal screen, its cursor and
// its own colours back.
class TerminalConsole : public ConsoleDevice {
 public:
  // Terminal bytes go to `out_fd`, diagnostics to `err_fd`.
  TerminalConsole(int out_fd, int err_fd, TerminalCaps caps, ColorMode mode);
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  // Hides the cursor and, for SIGTERM and SIGHUP, sets handlers that give
  // the terminal back and then end the process as the signal would.
  void Start() override;
  // Streams text of the plain screen; text inside a window shows through
  // Present.
  void Text(std::string_view cp437, uint8_t attr, Area area) override;
  // The first call enters the alternate screen.
  void WindowOpened() override;
  // Paints what changed in the model, as far as the terminal is big enough.
  void Present(const TextScreen& screen) override;
  // Leaves the alternate screen: the user's screen is back.
  void LeaveWindows() override;
  void RestoreCursor() override;
  void ErrorLine(std::string_view line) override;
  void OutputLine(std::string_view line) override;
  bool Monochrome() const override { return mode_ == ColorMode::kNoColor; }

 private:
  class FdSink : public ByteSink {
   public:
    explicit FdSink(int fd) : fd_(fd) {}
    void Write(std::string_view bytes) override;

   private:
    int fd_;
  };

  void InstallSignalHandlers();
  void RemoveSignalHandlers();
  // The terminal's size in cells, 80 by 25 when it cannot be told.
  void QuerySize(int* columns, int* rows) const;

  FdSink out_;
  FdSink err_;
  int out_fd_;
  TerminalCaps caps_;
  ColorMode mode_;
  TerminalRenderer renderer_;
  bool in_windows_ = false;
  bool handlers_installed_ = false;
  int streamed_attr_ = -1;
  // What a signal handler writes: outside and inside the window phase.
  std::string restore_plain_;
  std::string restore_windows_;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_TERMINAL_CONSOLE_H_
