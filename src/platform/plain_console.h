#ifndef LOGTALLY_PLATFORM_PLAIN_CONSOLE_H_
#define LOGTALLY_PLATFORM_PLAIN_CONSOLE_H_

#include <functional>
#include <string>

#include "platform/platform.h"

namespace logtally {

// Console text as plain UTF-8 lines, for a pipe, a log file or a dumb
// terminal: code page 437 converted, each CR LF one newline, no escape
// sequence ever. Windows draw nothing; their texts appear in order, each
// window starting on a new line.
class PlainConsole : public ConsoleDevice {
 public:
  // Where the bytes go: standard output and standard error of the host,
  // each writer telling how its write went. A failed write of progress
  // lines or diagnostics is let go quietly: a closed or broken standard
  // output loses the progress lines, never the bulletin. Only OutputLine
  // passes its failure on.
  // With `journal` (standard error is the systemd journal's stream), each
  // line of diagnostics starts with its priority.
  using Writer = std::function<Status(std::string_view bytes)>;
  PlainConsole(Writer out, Writer err, bool journal = false)
      : out_(std::move(out)), err_(std::move(err)), journal_(journal) {}

  void Start() override {}
  void Text(std::string_view cp437, uint8_t attr, Area area) override;
  void WindowOpened() override;
  void Present(const TextScreen&) override {}
  void LeaveWindows() override;
  // The windows' texts are already on the lines.
  void StopInWindows(const TextScreen&) override { LeaveWindows(); }
  void RestoreCursor() override {}
  void ErrorLine(std::string_view line, Severity severity) override;
  Status OutputLine(std::string_view line) override;

  // The UTF-8 text of console output: CR dropped, LF a newline.
  static std::string ToPlain(std::string_view cp437);

 private:
  void Emit(const std::string& bytes);

  Writer out_;
  Writer err_;
  bool journal_;
  bool at_line_start_ = true;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_PLAIN_CONSOLE_H_
