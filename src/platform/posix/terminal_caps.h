#ifndef LOGTALLY_PLATFORM_POSIX_TERMINAL_CAPS_H_
#define LOGTALLY_PLATFORM_POSIX_TERMINAL_CAPS_H_

// The control sequences of the terminal in use, looked up once from its
// terminfo description. Nothing else knows where a sequence came from.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace logtally {

struct TerminalCaps {
  // smcup: the alternate screen, the user's screen kept; empty for a
  // terminal that has none (the Linux console).
  std::string enter_alternate;
  std::string leave_alternate;  // rmcup: back to the user's screen as it was
  std::string clear;            // clear: blank the screen, cursor home
  std::string hide_cursor;      // civis
  std::string show_cursor;      // cnorm: the normal cursor
  std::string reset;            // sgr0: every attribute off, the terminal's own colours
  std::string blink;            // blink
  std::string reverse;          // rev: reverse video
  // setaf and setab by ANSI colour number; 8 to 15 are the bright
  // foregrounds.
  std::array<std::string, 16> foreground;
  std::array<std::string, 8> background;
  // cup for every cell of the 80 by 25 screen, row by row.
  std::vector<std::string> moves;
  // How many colours the terminal shows; below 8 (none) the windows take
  // their monochrome colour set.
  int colors = 8;

  // The cursor move to (x, y), 1-based. REQUIRES: the cell is on the 80 by
  // 25 screen.
  const std::string& Move(int x, int y) const;

  bool operator==(const TerminalCaps&) const = default;

  // The ANSI (ECMA-48 and xterm) sequences.
  static TerminalCaps Ansi();
  // From the terminfo description of `term`. A capability the description
  // lacks, and every one when there is no description, takes its ANSI form,
  // except the alternate screen, which a description without it does not
  // get; bright foregrounds take the ANSI form when the description has
  // fewer than 16 colours.
  static TerminalCaps FromTerminfo(const std::string& term);
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_TERMINAL_CAPS_H_
