#include "platform/posix/terminal_caps.h"

#include <unistd.h>

#include "base/text_screen.h"

// term.h defines capability names as macros; nothing below may use them.
#include <term.h>

namespace logtally {

namespace {

std::string AnsiMove(int x, int y) {
  return "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H";
}

void FillAnsiColours(TerminalCaps* caps) {
  for (int n = 0; n < 8; ++n) {
    caps->foreground[n] = "\x1b[3" + std::to_string(n) + "m";       // normal foreground
    caps->foreground[n + 8] = "\x1b[9" + std::to_string(n) + "m";   // bright foreground
    caps->background[n] = "\x1b[4" + std::to_string(n) + "m";       // background
  }
}

// Takes out the padding delays ("$<5>") that only tputs understands; a
// terminal would show them as text.
std::string WithoutPadding(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
      size_t end = text.find('>', i + 2);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// A string capability of the current terminal, or `fallback` when the
// description lacks it.
std::string Capability(const char* name, std::string_view fallback) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1) || *value == '\0')
    return std::string(fallback);
  return WithoutPadding(value);
}

// A parameterised capability, or "" when it is missing or cannot be
// expanded.
std::string Expanded(const char* name, int p1, int p2 = 0) {
  char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  char* out = tiparm(value, p1, p2);
  return out == nullptr ? "" : WithoutPadding(out);
}

}  // namespace

const std::string& TerminalCaps::Move(int x, int y) const {
  return moves[size_t((y - 1) * TextScreen::kColumns + (x - 1))];
}

TerminalCaps TerminalCaps::Ansi() {
  TerminalCaps caps;
  caps.enter_alternate = "\x1b[?1049h";  // alternate screen, cursor saved
  caps.leave_alternate = "\x1b[?1049l";  // normal screen, cursor restored
  caps.clear = "\x1b[H\x1b[2J";          // home, erase the screen
  caps.hide_cursor = "\x1b[?25l";        // cursor invisible
  caps.show_cursor = "\x1b[?25h";        // cursor visible
  caps.reset = "\x1b[0m";                // all attributes off
  caps.blink = "\x1b[5m";                // blinking
  caps.reverse = "\x1b[7m";              // reverse video
  FillAnsiColours(&caps);
  for (int y = 1; y <= TextScreen::kRows; ++y)
    for (int x = 1; x <= TextScreen::kColumns; ++x) caps.moves.push_back(AnsiMove(x, y));
  return caps;
}

TerminalCaps TerminalCaps::FromTerminfo(const std::string& term) {
  TerminalCaps ansi = Ansi();
  int status = 0;
  // setupterm gives 0 (OK) when the description was found.
  if (term.empty() || setupterm(term.c_str(), STDOUT_FILENO, &status) != 0) return ansi;

  TerminalCaps caps;
  caps.enter_alternate = Capability("smcup", "");
  caps.leave_alternate = Capability("rmcup", "");
  if (caps.enter_alternate.empty() || caps.leave_alternate.empty())
    caps.enter_alternate = caps.leave_alternate = "";
  caps.clear = Capability("clear", ansi.clear);
  caps.hide_cursor = Capability("civis", ansi.hide_cursor);
  caps.show_cursor = Capability("cnorm", ansi.show_cursor);
  caps.reset = Capability("sgr0", ansi.reset);
  caps.blink = Capability("blink", ansi.blink);
  caps.reverse = Capability("rev", ansi.reverse);

  int colours = tigetnum("colors");
  caps.colors = colours < 0 ? 0 : colours;
  for (int n = 0; n < 16; ++n) {
    std::string fg = n < 8 || colours >= 16 ? Expanded("setaf", n) : "";
    caps.foreground[n] = fg.empty() ? ansi.foreground[n] : fg;
  }
  for (int n = 0; n < 8; ++n) {
    std::string bg = Expanded("setab", n);
    caps.background[n] = bg.empty() ? ansi.background[n] : bg;
  }
  bool has_cup = !Expanded("cup", 0, 0).empty();
  for (int y = 1; y <= TextScreen::kRows; ++y)
    for (int x = 1; x <= TextScreen::kColumns; ++x)
      caps.moves.push_back(has_cup ? Expanded("cup", y - 1, x - 1) : ansi.Move(x, y));

  del_curterm(cur_term);
  return caps;
}

}  // namespace logtally
