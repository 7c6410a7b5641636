#include "platform/terminal_console.h"

#include <unistd.h>

#include <cerrno>

#include "platform/cp437.h"

namespace logtally {

namespace {

// DOS colour numbers to ANSI ones: DOS 1 is blue, ANSI 1 is red.
constexpr int kDosToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr char kHideCursor[] = "\x1b[?25l";
constexpr char kShowCursor[] = "\x1b[?25h";
constexpr char kResetColours[] = "\x1b[0m";

}  // namespace

TerminalConsole::TerminalConsole(int out_fd, int err_fd, bool colour)
    : out_fd_(out_fd), err_fd_(err_fd), colour_(colour) {}

TerminalConsole::~TerminalConsole() {
  if (colour_) Emit(kResetColours);
  Emit(kShowCursor);
}

std::string TerminalConsole::AttributeSgr(uint8_t attr) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  std::string sgr = "\x1b[0;";
  sgr += std::to_string((fg & 8 ? 90 : 30) + kDosToAnsi[fg & 7]);
  if (bg != 0) sgr += ";" + std::to_string(40 + kDosToAnsi[bg]);
  if (attr & 0x80) sgr += ";5";
  sgr += 'm';
  return sgr;
}

void TerminalConsole::Start() { Emit(kHideCursor); }

void TerminalConsole::Text(std::string_view cp437, uint8_t attr, Area area) {
  if (area != Area::kScreen) return;
  std::string out;
  if (colour_ && attr != shown_attr_) {
    out += AttributeSgr(attr);
    shown_attr_ = attr;
  }
  for (char c : cp437) {
    if (c == '\r' || c == '\n')
      out += c;
    else
      AppendUtf8(Cp437Glyph(uint8_t(c)), &out);
  }
  Emit(out);
}

void TerminalConsole::RestoreCursor() { Emit(kShowCursor); }

void TerminalConsole::ErrorLine(std::string_view line) {
  if (colour_) Emit(kResetColours);
  shown_attr_ = -1;
  std::string text(line);
  text += '\n';
  while (!text.empty()) {
    ssize_t n = ::write(err_fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.erase(0, size_t(n));
  }
}

void TerminalConsole::Emit(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(out_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(size_t(n));
  }
}

}  // namespace logtally
