#include "platform/posix/plain_console.h"

#include <unistd.h>

#include <cerrno>

#include "base/cp437.h"

namespace logtally {

namespace {

// Writes everything, or gives up quietly: a closed or broken standard output
// loses the progress lines, never the bulletin.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

}  // namespace

std::string PlainConsole::ToPlain(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    if (c == '\r') continue;
    if (c == '\n')
      out += '\n';
    else
      AppendUtf8(Cp437Glyph(uint8_t(c)), &out);
  }
  return out;
}

void PlainConsole::Text(std::string_view cp437, uint8_t, Area) { Emit(ToPlain(cp437)); }

void PlainConsole::WindowOpened() {
  if (!at_line_start_) Emit("\n");
}

void PlainConsole::LeaveWindows() {
  if (!at_line_start_) Emit("\n");
}

void PlainConsole::ErrorLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  WriteAll(err_fd_, text);
}

void PlainConsole::OutputLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  Emit(text);
}

void PlainConsole::Emit(const std::string& bytes) {
  if (bytes.empty()) return;
  WriteAll(out_fd_, bytes);
  at_line_start_ = bytes.back() == '\n';
}

}  // namespace logtally
