#ifndef LOGTALLY_PLATFORM_TERMINAL_CONSOLE_H_
#define LOGTALLY_PLATFORM_TERMINAL_CONSOLE_H_

#include <string>

#include "platform/platform.h"

namespace logtally {

// Console text on a terminal, in colour: the cursor hidden during the run
// and shown again, and the terminal's colours given back, on every exit.
class TerminalConsole : public Console {
 public:
  TerminalConsole(int out_fd, int err_fd, bool colour);
  ~TerminalConsole() override;

  void Start() override;
  void Text(std::string_view cp437, uint8_t attr, Area area) override;
  void WindowOpened() override {}
  void Present(const TextScreen&) override {}
  void LeaveWindows() override {}
  void RestoreCursor() override;
  void ErrorLine(std::string_view line) override;

  // The SGR sequence that shows a DOS attribute (colours swapped from DOS
  // numbering to ANSI numbering; a black background is the terminal's own).
  static std::string AttributeSgr(uint8_t attr);

 private:
  void Emit(std::string_view bytes);

  int out_fd_;
  int err_fd_;
  bool colour_;
  int shown_attr_ = -1;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_TERMINAL_CONSOLE_H_
