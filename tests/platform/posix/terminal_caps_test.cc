#include "platform/posix/terminal_caps.h"

#include <gtest/gtest.h>

namespace logtally {
namespace {

TEST(TerminalCapsTest, XtermDescriptionGivesItsSequences) {
  TerminalCaps caps = TerminalCaps::FromTerminfo("xterm");
  EXPECT_EQ(caps.enter_alternate.rfind("\x1b[?1049h", 0), 0u);
  EXPECT_EQ(caps.leave_alternate.rfind("\x1b[?1049l", 0), 0u);
  EXPECT_EQ(caps.hide_cursor, "\x1b[?25l");
  EXPECT_EQ(caps.Move(1, 1), "\x1b[1;1H");
  EXPECT_EQ(caps.Move(80, 25), "\x1b[25;80H");
  EXPECT_EQ(caps.Move(7, 20), "\x1b[20;7H");
  EXPECT_EQ(caps.foreground[4], "\x1b[34m");
  EXPECT_EQ(caps.background[1], "\x1b[41m");
  // xterm's description has 8 colours: the bright ones are the ANSI forms.
  EXPECT_EQ(caps.foreground[12], "\x1b[94m");
}

TEST(TerminalCapsTest, SixteenColourDescriptionGivesItsBrightForegrounds) {
  TerminalCaps caps = TerminalCaps::FromTerminfo("xterm-256color");
  EXPECT_EQ(caps.foreground[9], "\x1b[91m");
  EXPECT_EQ(caps.foreground[15], "\x1b[97m");
  EXPECT_EQ(caps.colors, 256);
  EXPECT_NE(caps.enter_alternate, "") << "xterm has an alternate screen";
}

TEST(TerminalCapsTest, PaddingIsTakenOutAndMissingCapabilitiesFallBack) {
  // vt100: cup and sgr0 carry padding delays; no alternate screen, no
  // cursor hiding, no colours.
  TerminalCaps caps = TerminalCaps::FromTerminfo("vt100");
  TerminalCaps ansi = TerminalCaps::Ansi();
  EXPECT_EQ(caps.Move(3, 2), "\x1b[2;3H");
  EXPECT_EQ(caps.reset.find('$'), std::string::npos) << caps.reset;
  EXPECT_EQ(caps.enter_alternate, "") << "a VT100 has no alternate screen";
  EXPECT_EQ(caps.leave_alternate, "");
  EXPECT_EQ(caps.colors, 0);
  EXPECT_EQ(caps.hide_cursor, ansi.hide_cursor);
  EXPECT_EQ(caps.foreground, ansi.foreground);
}

TEST(TerminalCapsTest, UnknownTerminalGetsTheAnsiSequences) {
  EXPECT_EQ(TerminalCaps::FromTerminfo("no-such-terminal-anywhere"), TerminalCaps::Ansi());
  EXPECT_EQ(TerminalCaps::FromTerminfo(""), TerminalCaps::Ansi());
}

}  // namespace
}  // namespace logtally
