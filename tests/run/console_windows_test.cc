#include "run/console_windows.h"

#include <gtest/gtest.h>
#include <string>

#include "platform/plain_console.h"
#include "run/fatal_error.h"
#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

// Keeps the screen shown after the last text written inside a window (the
// status window after the report-files line), and can claim a monochrome
// display.
class WindowPhaseConsole : public RecordingConsole {
 public:
  void Text(std::string_view cp437, uint8_t attr, Area area) override {
    RecordingConsole::Text(cp437, attr, area);
    text_in_window = area == Area::kWindow;
  }
  void Present(const TextScreen& screen) override {
    RecordingConsole::Present(screen);
    if (text_in_window) after_last_text = screen;
    text_in_window = false;
  }
  bool Monochrome() const override { return monochrome; }

  bool monochrome = false;
  bool text_in_window = false;
  TextScreen after_last_text;
};

// Row `y` from column x1 to x2 as text.
std::string RowText(const TextScreen& screen, int y, int x1, int x2) {
  std::string text;
  for (int x = x1; x <= x2; ++x) text += char(screen.At(x, y).ch);
  return text;
}

struct RunResult {
  int code;
  WindowPhaseConsole console;
};

void RunSample(RunResult* result, bool monochrome = false,
               const ProgramTitles& titles = kStandardTitles) {
  FakePlatform fake;
  AddSampleBbs(fake);
  result->console.monochrome = monochrome;
  Platform platform{fake.env, fake.files, fake.clock, result->console};
  result->code = RunProgram(platform, titles);
}

// Both windows as they stand after the report-files line: a single-line
// frame in light blue, and a shadow of dark grey on black two columns wide
// on the right and one row high below, offset by two columns.
TEST(ConsoleWindowsTest, WindowFramesAndShadows) {
  RunResult run;
  RunSample(&run);
  ASSERT_EQ(run.code, 0);
  const TextScreen& s = run.console.after_last_text;
  struct Frame {
    const char* what;
    int x1, y1, x2, y2;
    int header_x1, header_x2;  // the top edge's header, 0 for none
  };
  const Frame frames[] = {
      {"title window", 1, 1, 80, 3, 0, 0},
      {"status window", 5, 19, 76, 24, 32, 48},
  };
  for (const Frame& f : frames) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(s.At(f.x1, f.y1), (Cell{0xDA, 0x09, true}));
    EXPECT_EQ(s.At(f.x2, f.y1), (Cell{0xBF, 0x09, true}));
    EXPECT_EQ(s.At(f.x1, f.y2), (Cell{0xC0, 0x09, true}));
    EXPECT_EQ(s.At(f.x2, f.y2), (Cell{0xD9, 0x09, true}));
    for (int x = f.x1 + 1; x < f.x2; ++x) {
      if (x < f.header_x1 || x > f.header_x2) {
        EXPECT_EQ(s.At(x, f.y1), (Cell{0xC4, 0x09, true})) << x;
      }
      EXPECT_EQ(s.At(x, f.y2), (Cell{0xC4, 0x09, true})) << x;
    }
    for (int y = f.y1 + 1; y < f.y2; ++y) {
      EXPECT_EQ(s.At(f.x1, y), (Cell{0xB3, 0x09, true})) << y;
      EXPECT_EQ(s.At(f.x2, y), (Cell{0xB3, 0x09, true})) << y;
    }
    // The shadow, cut at the screen's edges; nothing else around the window
    // is dark grey.
    for (int y = f.y1; y <= f.y2 + 2 && y <= TextScreen::kRows; ++y)
      for (int x = 1; x <= TextScreen::kColumns; ++x) {
        bool right = (x == f.x2 + 1 || x == f.x2 + 2) && y > f.y1 && y <= f.y2;
        bool below = y == f.y2 + 1 && x >= f.x1 + 2 && x <= f.x2 + 2;
        EXPECT_EQ(s.At(x, y).attr == 0x08, right || below) << x << "," << y;
      }
  }
}

TEST(ConsoleWindowsTest, TitleWindowText) {
  RunResult run;
  RunSample(&run);
  ASSERT_EQ(run.code, 0);
  const TextScreen& s = run.console.after_last_text;

  // The 75-character title on one row of the 78-column interior, in light
  // cyan; the rest of the interior blank in the window's white.
  const std::string title =
      "  LOGTALLY \xF9 RemoteAccess & D'Bridge Calls Today \xF9 Version 3.50 \xF9 19-Apr-93";
  ASSERT_EQ(title.size(), 75u);
  EXPECT_EQ(RowText(s, 2, 2, 76), title);
  for (int x = 2; x <= 76; ++x) EXPECT_EQ(s.At(x, 2).attr, 0x0B) << x;
  EXPECT_EQ(RowText(s, 2, 77, 79), "   ");
  EXPECT_EQ(s.At(79, 2).attr, 0x0F);

  // The shadow lies over "Initialising....", whose characters stay.
  EXPECT_EQ(RowText(s, 4, 1, 16), "Initialising....");
  EXPECT_EQ(s.At(1, 4).attr, 0x8C);
  EXPECT_EQ(s.At(2, 4).attr, 0x8C);
}

TEST(ConsoleWindowsTest, The286TitleHasTheSameLength) {
  RunResult run;
  RunSample(&run, false, k286Titles);
  ASSERT_EQ(run.code, 0);
  EXPECT_EQ(RowText(run.console.after_last_text, 2, 2, 79),
            "  LOGTALLY/286\xF9RemoteAccess & D'Bridge Calls Today\xF9Version 3.50 \xF9 19-Apr-93   ");
}

TEST(ConsoleWindowsTest, StatusWindowHeaderAndItsRowsAfterTheReportLine) {
  RunResult run;
  RunSample(&run);
  ASSERT_EQ(run.code, 0);
  const TextScreen& s = run.console.after_last_text;

  EXPECT_EQ(RowText(s, 19, 32, 48), " Do NOT disturb! ");
  for (int x = 32; x <= 48; ++x) EXPECT_EQ(s.At(x, 19).attr, 0x0E) << x;

  auto padded = [](std::string text) { return text + std::string(70 - text.size(), ' '); };
  EXPECT_EQ(RowText(s, 20, 6, 75), padded(" Processing.... "));
  EXPECT_EQ(RowText(s, 21, 6, 75), padded(""));
  EXPECT_EQ(RowText(s, 22, 6, 75),
            padded(" Writing report files: LOGTALLY.ASC / .ANS  ( ASCII / ANSI )"));
  EXPECT_EQ(RowText(s, 23, 6, 75), padded(""));
  for (int y = 20; y <= 23; ++y)
    for (int x = 6; x <= 75; ++x) ASSERT_EQ(s.At(x, y).attr, 0x0F) << x << "," << y;
  EXPECT_EQ(s.cursor_x, 6);
  EXPECT_EQ(s.cursor_y, 23);
}

TEST(ConsoleWindowsTest, MonochromeDisplayTakesTheMonochromeColourSet) {
  RunResult run;
  RunSample(&run, /*monochrome=*/true);
  ASSERT_EQ(run.code, 0);
  const TextScreen& s = run.console.after_last_text;
  EXPECT_EQ(s.At(5, 19).attr, 0x0F);
  EXPECT_EQ(s.At(32, 19).attr, 0x0F);
  EXPECT_EQ(s.At(77, 20).attr, 0x70);
  EXPECT_EQ(s.At(3, 4).attr, 0x70);
}

TEST(ConsoleWindowsTest, ClosingGivesBackTheScreenBeneathAndTheWindowPhaseEnds) {
  RunResult run;
  RunSample(&run);
  ASSERT_EQ(run.code, 0);
  // The plain screen as its own text builds it, without any window code.
  RecordingConsole scratch;
  ScreenConsole plain(scratch);
  plain.Start();
  for (const RecordingConsole::Piece& piece : run.console.pieces) {
    if (piece.area != ConsoleDevice::Area::kScreen) break;
    plain.SetAttribute(piece.attr);
    plain.Write(piece.text);
  }
  TextScreen expected = plain.screen();
  EXPECT_EQ(run.console.last_screen, expected);
  EXPECT_EQ(run.console.events,
            (std::vector<std::string>{"start", "window", "window", "leave", "cursor"}));
  // The empty line of the end is written on the plain screen again.
  EXPECT_EQ(run.console.pieces.back().area, ConsoleDevice::Area::kScreen);
}

TEST(WindowStackTest, CounterRuleAndCloseAllInOrder) {
  RecordingConsole sink;
  FakeClock clock;
  ScreenConsole console(sink);
  console.SetColor(kWhite);
  console.WriteLine("before");
  TextScreen before = console.screen();
  Rect area = console.area();
  int cursor_x = console.cursor_x(), cursor_y = console.cursor_y();

  WindowStack stack(console, clock);
  EXPECT_EQ(stack.counter(), 1);
  stack.OpenTitleWindow();
  EXPECT_EQ(stack.counter(), 2);
  EXPECT_EQ(console.attribute(), 0x0B);
  ASSERT_NE(stack.slot(1), nullptr);
  EXPECT_EQ(stack.slot(1)->interior(), kTitleWindowInterior);
  stack.OpenStatusWindow();
  EXPECT_EQ(stack.counter(), 2) << "the last window leaves the counter on its slot";
  ASSERT_NE(stack.slot(2), nullptr);
  EXPECT_EQ(stack.slot(2)->interior(), kStatusWindowInterior);
  EXPECT_EQ(console.attribute(), 0x0F);
  EXPECT_EQ(console.area(), kStatusWindowInterior);
  console.Write("inside");

  stack.CloseAll();
  EXPECT_EQ(stack.counter(), 0);
  EXPECT_EQ(console.screen(), before);
  EXPECT_EQ(console.attribute(), 0x0F) << "the colour current before the title window";
  EXPECT_EQ(console.area(), area);
  EXPECT_EQ(console.cursor_x(), cursor_x);
  EXPECT_EQ(console.cursor_y(), cursor_y);
  EXPECT_FALSE(console.in_window_phase());
  EXPECT_FALSE(stack.slot(1)->is_open());
  EXPECT_FALSE(stack.slot(2)->is_open());
}

// A fatal stop inside the window phase: the windows stay in the model, the
// report goes into the status window there, and the platform is handed the
// final screen so that it stays in view once the program has ended.
TEST(WindowStackTest, FatalStopLeavesTheWindowsStanding) {
  RecordingConsole sink;
  FakeClock clock;
  ScreenConsole console(sink);
  console.Start();
  console.SetColor(kWhite);
  WindowStack stack(console, clock);
  stack.OpenTitleWindow();
  stack.OpenStatusWindow();
  console.Write("\r\n Processing.... \r\n");
  size_t before = sink.pieces.size();

  EXPECT_EQ(FatalError(console, 250, {}), 250);
  EXPECT_EQ(sink.events,
            (std::vector<std::string>{"start", "window", "window", "stop in windows", "cursor"}));
  TextScreen handed = sink.last_screen;
  handed.cursor_visible = console.screen().cursor_visible;  // shown only after
  EXPECT_EQ(handed, console.screen()) << "the final screen, report and all";
  ASSERT_GT(sink.pieces.size(), before);
  for (size_t i = before; i < sink.pieces.size(); ++i)
    EXPECT_EQ(sink.pieces[i].area, ConsoleDevice::Area::kWindow) << sink.pieces[i].text;
  EXPECT_EQ(stack.counter(), 2);
  EXPECT_EQ(console.area(), kStatusWindowInterior);
  const TextScreen& s = console.screen();
  EXPECT_EQ(s.At(1, 1).ch, 0xDA);
  EXPECT_EQ(s.At(5, 19).ch, 0xDA);
  EXPECT_EQ(RowText(s, 19, 32, 48), " Do NOT disturb! ");
  bool aborting_inside = false;
  for (int y = 20; y <= 23; ++y)
    aborting_inside |= RowText(s, y, 6, 20) == "Aborting! (250)";
  EXPECT_TRUE(aborting_inside);
}

TEST(ConsoleWindowsTest, FatalStopInTheRunLeavesBothWindowsOnTheScreen) {
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.files.Find("/c/RA/LASTCALL.BBS")->locked_for_attempts = 3;
  ASSERT_EQ(RunProgram(fake.platform(), kStandardTitles), 250);
  EXPECT_EQ(fake.console.events,
            (std::vector<std::string>{"start", "window", "window", "stop in windows", "cursor"}));
  const TextScreen& s = fake.console.last_screen;
  EXPECT_EQ(s.At(1, 1).ch, 0xDA);
  EXPECT_EQ(s.At(5, 19).ch, 0xDA);
  EXPECT_EQ(RowText(s, 19, 32, 48), " Do NOT disturb! ");
  size_t panic = 0;
  for (size_t i = 0; i < fake.console.pieces.size(); ++i)
    if (fake.console.pieces[i].text.find("PANIC!") != std::string::npos) panic = i;
  ASSERT_NE(panic, 0u);
  EXPECT_EQ(fake.console.pieces[panic].area, ConsoleDevice::Area::kWindow);
}

// The plain console of a pipe or a log: the window texts come as lines,
// each window starting on a new line, and no escape sequence at all.
TEST(ConsoleWindowsTest, PlainConsoleShowsTheWindowTextsAsLines) {
  FakePlatform fake;
  AddSampleBbs(fake);
  std::string text;
  auto to_text = [&text](std::string_view bytes) {
    text.append(bytes);
    return Status();
  };
  PlainConsole plain(to_text, to_text);
  Platform platform{fake.env, fake.files, fake.clock, plain};
  ASSERT_EQ(RunProgram(platform, kStandardTitles), 0);

  const std::string bullet = "\xE2\x88\x99";  // U+2219, code page 437 0xF9
  EXPECT_NE(text.find("\nInitialising....\n  LOGTALLY " + bullet +
                      " RemoteAccess & D'Bridge Calls Today " + bullet + " Version 3.50 " +
                      bullet + " 19-Apr-93\n\n Processing.... \n\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\n Writing report files: LOGTALLY.ASC / .ANS  ( ASCII / ANSI )\n\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(text.find('\x1b'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

}  // namespace
}  // namespace logtally
