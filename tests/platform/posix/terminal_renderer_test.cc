#include "platform/posix/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace logtally {
namespace {

const TerminalCaps& Caps() {
  static const TerminalCaps caps = TerminalCaps::Ansi();
  return caps;
}

// A renderer that has shown `screen` already.
struct Shown {
  explicit Shown(const TextScreen& screen, ColorMode mode = ColorMode::kColor)
      : renderer(Caps(), mode) {
    renderer.Present(screen, out);
    out.Clear();
  }
  TerminalRenderer renderer;
  StringByteSink out;
};

TEST(TerminalRendererTest, SameScreenTwiceSendsNothingTheSecondTime) {
  TextScreen screen;
  screen.At(10, 5) = Cell{'A', 0x1E};
  TerminalRenderer renderer(Caps(), ColorMode::kColor);
  StringByteSink out;
  renderer.Present(screen, out);
  EXPECT_FALSE(out.bytes().empty());
  out.Clear();
  renderer.Present(screen, out);
  EXPECT_EQ(out.bytes(), "");
}

TEST(TerminalRendererTest, ChangedCellsSendOneMoveForEachRunAndTheAttributeOnlyOnChange) {
  TextScreen screen;
  Shown shown(screen);
  // One cell in the last attribute sent (light grey, the blank screen's).
  screen.At(10, 5).ch = 'A';
  shown.renderer.Present(screen, shown.out);
  EXPECT_EQ(shown.out.bytes(), "\x1b[5;10HA");

  // Two neighbours: one move; a new attribute: one SGR, starting from reset.
  shown.out.Clear();
  screen.At(20, 7) = Cell{'x', 0x09};
  screen.At(21, 7) = Cell{'y', 0x09};
  screen.At(40, 7) = Cell{'z', 0x07};
  shown.renderer.Present(screen, shown.out);
  EXPECT_EQ(shown.out.bytes(), "\x1b[7;20H\x1b[0m\x1b[94mxy\x1b[7;40H\x1b[0m\x1b[37mz");
}

TEST(TerminalRendererTest, DosColoursMapToAnsiWithBrightForegroundsAndBlink) {
  struct Case {
    uint8_t attr;
    bool window;  // a window's cell: its black is its own
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, false, "\x1b[0m\x1b[37m"},           // light grey on the terminal's black
      {0x01, false, "\x1b[0m\x1b[34m"},           // DOS 1 is blue
      {0x04, false, "\x1b[0m\x1b[31m"},           // DOS 4 is red
      {0x03, false, "\x1b[0m\x1b[36m"},           // cyan
      {0x06, false, "\x1b[0m\x1b[33m"},           // brown
      {0x0B, false, "\x1b[0m\x1b[96m"},           // light cyan
      {0x0C, false, "\x1b[0m\x1b[91m"},           // light red
      {0x08, false, "\x1b[0m\x1b[90m"},           // dark grey
      {0x1E, false, "\x1b[0m\x1b[93m\x1b[44m"},   // yellow on blue
      {0x70, false, "\x1b[0m\x1b[30m\x1b[47m"},   // black on light grey
      {0x8C, false, "\x1b[0m\x1b[91m\x1b[5m"},    // blinking light red
      {0x0F, true, "\x1b[0m\x1b[97m\x1b[40m"},    // a window's white on black
      {0x08, true, "\x1b[0m\x1b[90m\x1b[40m"},    // a window's shadow
      {0x1E, true, "\x1b[0m\x1b[93m\x1b[44m"},    // a background of its own anyway
  };
  TerminalRenderer renderer(Caps(), ColorMode::kColor);
  for (const Case& c : cases) EXPECT_EQ(renderer.AttributeSequence(c.attr, c.window), c.sgr) << int(c.attr);

  TerminalRenderer plain(Caps(), ColorMode::kNoColor);
  EXPECT_EQ(plain.AttributeSequence(0x0F, true), "\x1b[0m");
  EXPECT_EQ(plain.AttributeSequence(0x8C, false), "\x1b[0m");
  EXPECT_EQ(plain.AttributeSequence(0x70, true), "\x1b[0m\x1b[7m") << "the monochrome shadow";
}

// What Ctrl-Z's continue writes after a clear: everything the terminal
// showed, and at the end the attribute the terminal had, so that the next
// Present goes on from there.
TEST(TerminalRendererTest, RepaintPaintsWhatWasShownAndEndsInTheShownAttribute) {
  TextScreen screen;
  TerminalRenderer renderer(Caps(), ColorMode::kColor);
  StringByteSink out;
  EXPECT_EQ(renderer.Repaint(), "") << "nothing shown yet";
  renderer.SetSize(3, 2);
  screen.At(1, 1) = Cell{'a', 0x0F, true};
  renderer.Present(screen, out);
  screen.At(2, 1) = Cell{'b', 0x0E, true};
  renderer.Present(screen, out);  // the terminal's attribute is now yellow
  EXPECT_EQ(renderer.Repaint(),
            "\x1b[1;1H\x1b[0m\x1b[97m\x1b[40ma\x1b[0m\x1b[93m\x1b[40mb\x1b[0m\x1b[37m "
            "\x1b[2;1H   \x1b[0m\x1b[93m\x1b[40m");
}

TEST(TerminalRendererTest, CellsShowTheirCodePage437Glyphs) {
  TextScreen screen;
  Shown shown(screen);
  const uint8_t row[] = {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3, 0xF9, 0xFA, 0x1B, 0x07, 0x0D, 0x00};
  for (size_t i = 0; i < sizeof row; ++i) screen.At(int(i) + 1, 1).ch = row[i];
  shown.renderer.Present(screen, shown.out);
  EXPECT_EQ(shown.out.bytes(), "\x1b[1;1H┌┐└┘─│∙·←•♪ ");
}

TEST(TerminalRendererTest, FullScreenHasNoRawControlBytes) {
  TextScreen screen;
  for (int i = 0; i < 256; ++i) screen.At(i % 80 + 1, i / 80 + 1) = Cell{uint8_t(i), 0x07};
  TerminalRenderer renderer(Caps(), ColorMode::kColor);
  StringByteSink out;
  renderer.Present(screen, out);
  // Take out the escape sequences; what is left are glyphs.
  std::string rest;
  const std::string& b = out.bytes();
  for (size_t i = 0; i < b.size(); ++i) {
    if (b[i] == '\x1b') {
      ++i;  // '['
      while (i + 1 < b.size() && !std::isalpha(uint8_t(b[i + 1]))) ++i;
      ++i;  // the final letter
      continue;
    }
    rest += b[i];
  }
  for (char c : rest) EXPECT_GE(uint8_t(c), 0x20) << "raw control byte " << int(uint8_t(c));
}

TEST(TerminalRendererTest, SmallTerminalGetsWhatFitsAndAllAfterGrowing) {
  TextScreen screen;
  TerminalRenderer renderer(Caps(), ColorMode::kColor);
  renderer.SetSize(40, 10);
  StringByteSink out;
  renderer.Present(screen, out);
  EXPECT_EQ(out.bytes().find("\x1b[11;1H"), std::string::npos);
  EXPECT_EQ(out.bytes().find("\x1b[1;41H"), std::string::npos);
  out.Clear();

  screen.At(41, 1).ch = 'R';
  screen.At(1, 11).ch = 'B';
  screen.At(40, 10).ch = 'C';
  renderer.Present(screen, out);
  EXPECT_EQ(out.bytes(), "\x1b[10;40HC");
  out.Clear();

  renderer.SetSize(200, 60);  // a bigger terminal: still the 80 by 25 model
  renderer.Present(screen, out);
  EXPECT_NE(out.bytes().find("\x1b[1;1H\x1b[0m\x1b[37m" + std::string(40, ' ') + "R"),
            std::string::npos);
  EXPECT_NE(out.bytes().find("\x1b[11;1HB"), std::string::npos);
  EXPECT_EQ(out.bytes().find("\x1b[26;"), std::string::npos);
  EXPECT_EQ(out.bytes().find(";81H"), std::string::npos);
}

TEST(TerminalRendererTest, InvalidateRepaintsEveryCell) {
  TextScreen screen;
  Shown shown(screen);
  shown.renderer.Invalidate();
  shown.renderer.Present(screen, shown.out);
  std::string expected = "\x1b[1;1H\x1b[0m\x1b[37m" + std::string(80, ' ');
  for (int y = 2; y <= 25; ++y) expected += "\x1b[" + std::to_string(y) + ";1H" + std::string(80, ' ');
  EXPECT_EQ(shown.out.bytes(), expected);
}

}  // namespace
}  // namespace logtally
