#include "run/text_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace logtally {
namespace {

// Keeps every screen the window layer presents.
class FilmingConsole : public RecordingConsole {
 public:
  void Present(const TextScreen& screen) override {
    RecordingConsole::Present(screen);
    frames.push_back(screen);
  }
  std::vector<TextScreen> frames;
};

// A screen full of distinct characters, so that restoring can be checked.
void FillScreen(ScreenConsole& console) {
  for (int y = 1; y <= TextScreen::kRows; ++y)
    for (int x = 1; x <= TextScreen::kColumns; ++x)
      console.screen().At(x, y) = Cell{uint8_t('A' + (x + y) % 26), uint8_t(0x10 + (x % 7))};
}

// The outer rectangle of the cells that differ between two screens.
Rect Changed(const TextScreen& before, const TextScreen& after) {
  Rect r{TextScreen::kColumns + 1, TextScreen::kRows + 1, 0, 0};
  for (int y = 1; y <= TextScreen::kRows; ++y)
    for (int x = 1; x <= TextScreen::kColumns; ++x)
      if (!(before.At(x, y) == after.At(x, y))) {
        r.x1 = std::min(r.x1, x);
        r.y1 = std::min(r.y1, y);
        r.x2 = std::max(r.x2, x);
        r.y2 = std::max(r.y2, y);
      }
  return r;
}

TEST(TextWindowTest, ExplosionGrowsFromTheCentreWithoutWaitingAtPauseZero) {
  FilmingConsole sink;
  FakeClock clock;
  ScreenConsole console(sink);
  FillScreen(console);
  TextScreen before = console.screen();
  TextWindow window(console, clock);
  ASSERT_TRUE(window.Open(Rect{11, 6, 50, 15}, kColorWindowColors, WindowOptions{}));
  window.SetExplosion(0);
  window.Draw();

  ASSERT_EQ(sink.frames.size(), size_t(TextWindow::kExplosionSteps));
  EXPECT_TRUE(clock.sleeps_ms.empty());
  Rect full{10, 5, 51, 16};
  Rect previous{31, 11, 30, 10};  // empty, at the centre
  for (const TextScreen& frame : sink.frames) {
    Rect r = Changed(before, frame);
    EXPECT_LE(r.x1, previous.x1);
    EXPECT_GE(r.x2, previous.x2);
    EXPECT_LE(r.y1, previous.y1);
    EXPECT_GE(r.y2, previous.y2);
    // Centred: as much room on the left as on the right, give or take one.
    EXPECT_LE(std::abs((r.x1 - full.x1) - (full.x2 - r.x2)), 1);
    EXPECT_LE(std::abs((r.y1 - full.y1) - (full.y2 - r.y2)), 1);
    previous = r;
  }
  EXPECT_LT(Changed(before, sink.frames.front()).width(), full.width());
  EXPECT_EQ(Changed(before, sink.frames.back()), full);
}

TEST(TextWindowTest, PausesBetweenStepsWhenAskedTo) {
  FilmingConsole sink;
  FakeClock clock;
  ScreenConsole console(sink);
  TextWindow window(console, clock);
  ASSERT_TRUE(window.Open(Rect{11, 6, 50, 15}, kColorWindowColors, WindowOptions{}));
  window.SetExplosion(5);
  window.Draw();
  EXPECT_EQ(clock.sleeps_ms, std::vector<int>(TextWindow::kExplosionSteps - 1, 5));
  window.Erase();
  EXPECT_EQ(clock.sleeps_ms.size(), size_t(2 * (TextWindow::kExplosionSteps - 1)));
}

TEST(TextWindowTest, EraseGivesBackScreenAreaCursorAndColour) {
  FilmingConsole sink;
  FakeClock clock;
  ScreenConsole console(sink);
  FillScreen(console);
  console.SetArea(Rect{3, 4, 70, 20}, 9, 12);
  console.SetAttribute(0x1E);
  TextScreen before = console.screen();

  TextWindow window(console, clock);
  ASSERT_TRUE(window.Open(Rect{20, 10, 60, 14}, kColorWindowColors, WindowOptions{}));
  window.SetExplosion(0);
  window.AddShadow();
  window.AddHeader(" Hi ");
  window.Draw();
  EXPECT_EQ(console.area(), (Rect{20, 10, 60, 14}));
  EXPECT_EQ(console.cursor_x(), 20);
  EXPECT_EQ(console.cursor_y(), 10);
  EXPECT_EQ(console.attribute(), 0x0F);
  // Output stays inside: it wraps at column 60 and scrolls the interior.
  console.Write(std::string(41 * 5 + 10, 'x'));
  for (int y = 10; y <= 14; ++y) {
    EXPECT_EQ(console.screen().At(19, y).ch, 0xB3) << y;
    EXPECT_EQ(console.screen().At(61, y).ch, 0xB3) << y;
  }
  EXPECT_EQ(console.screen().At(60, 10).ch, 'x');
  EXPECT_EQ(console.screen().At(29, 14).ch, 'x');
  EXPECT_EQ(console.screen().At(30, 14).ch, ' ') << "the interior scrolled up once";
  EXPECT_EQ(console.cursor_x(), 30);

  window.Erase();
  EXPECT_EQ(console.screen(), before);
  EXPECT_EQ(console.area(), (Rect{3, 4, 70, 20}));
  EXPECT_EQ(console.cursor_x(), 9);
  EXPECT_EQ(console.cursor_y(), 12);
  EXPECT_EQ(console.attribute(), 0x1E);
  EXPECT_EQ(sink.last_screen, before) << "the terminal is shown the screen given back";

  window.Dispose();
  EXPECT_FALSE(window.is_open());
  window.Draw();
  EXPECT_EQ(console.screen(), before) << "a disposed window draws nothing";
}

TEST(TextWindowTest, WindowThatDoesNotFitStaysClosed) {
  const Rect cases[] = {
      {1, 2, 40, 3},    // the frame would lie in column 0
      {2, 2, 80, 3},    // ... in column 81
      {2, 24, 40, 25},  // ... in row 26
      {10, 5, 9, 6},    // empty
  };
  for (const Rect& interior : cases) {
    RecordingConsole sink;
    FakeClock clock;
    ScreenConsole console(sink);
    TextScreen before = console.screen();
    TextWindow window(console, clock);
    EXPECT_FALSE(window.Open(interior, kColorWindowColors, WindowOptions{})) << interior.x1;
    window.Draw();
    window.Erase();
    EXPECT_EQ(console.screen(), before);
    EXPECT_TRUE(sink.events.empty());
  }
}

TEST(TextWindowTest, UnframedUnclearedWindowOnlyMovesTheOutputArea) {
  RecordingConsole sink;
  FakeClock clock;
  ScreenConsole console(sink);
  FillScreen(console);
  TextScreen before = console.screen();
  TextWindow window(console, clock);
  ASSERT_TRUE(window.Open(Rect{1, 1, 80, 25}, kColorWindowColors, WindowOptions{false, false}));
  window.Draw();
  EXPECT_EQ(console.screen(), before);
  EXPECT_EQ(console.area(), (Rect{1, 1, 80, 25}));
  EXPECT_EQ(sink.events, std::vector<std::string>{"window"});
}

}  // namespace
}  // namespace logtally
