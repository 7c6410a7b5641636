#include "platform/windows/windows_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include "base/text_screen.h"
#include "platform/real_platform.h"

namespace logtally {
namespace {

// The first character of the active screen buffer.
wchar_t ActiveFirstCell() {
  HANDLE active = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                nullptr);
  wchar_t ch = 0;
  DWORD n = 0;
  if (active != INVALID_HANDLE_VALUE) {
    ::ReadConsoleOutputCharacterW(active, &ch, 1, COORD{0, 0}, &n);
    ::CloseHandle(active);
  }
  return ch;
}

bool CursorVisible(HANDLE buffer) {
  CONSOLE_CURSOR_INFO info;
  return ::GetConsoleCursorInfo(buffer, &info) && info.bVisible;
}

// Runs on the process's console; the test process gets one when it has none.
class WindowsConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::GetConsoleWindow() == nullptr && !::AllocConsole()) {
      DWORD mode;
      HANDLE probe = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   0, nullptr);
      bool console = probe != INVALID_HANDLE_VALUE && ::GetConsoleMode(probe, &mode);
      if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
      // The suite's console run sets LOGTALLY_REQUIRE_CONSOLE: there a
      // missing console is a failure, not a reason to skip.
      if (!console && ::GetEnvironmentVariableW(L"LOGTALLY_REQUIRE_CONSOLE", nullptr, 0) != 0)
        FAIL() << "no console for this process";
      if (!console) GTEST_SKIP() << "no console can be had for this process";
    }
    user_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(user_, INVALID_HANDLE_VALUE);
    DWORD n;
    ::WriteConsoleOutputCharacterW(user_, L"U", 1, COORD{0, 0}, &n);
    CONSOLE_CURSOR_INFO shown = {25, TRUE};
    ::SetConsoleCursorInfo(user_, &shown);
  }
  void TearDown() override {
    if (user_ != INVALID_HANDLE_VALUE) ::CloseHandle(user_);
  }

  static TextScreen ScreenWith(uint8_t first) {
    TextScreen screen;
    screen.At(1, 1) = Cell{first, 0x1F};
    return screen;
  }

  HANDLE user_ = INVALID_HANDLE_VALUE;
};

TEST_F(WindowsConsoleTest, WindowPhaseRunsOnItsOwnBufferAndGivesTheUsersBack) {
  WindowsConsole console(user_, ::GetStdHandle(STD_ERROR_HANDLE), false);
  console.Start();
  EXPECT_FALSE(CursorVisible(user_));
  console.WindowOpened();
  console.Present(ScreenWith(0xDA));  // a frame corner
  EXPECT_EQ(ActiveFirstCell(), L'\u250C');
  console.LeaveWindows();
  EXPECT_EQ(ActiveFirstCell(), L'U');
  console.RestoreCursor();
  EXPECT_TRUE(CursorVisible(user_));
}

TEST_F(WindowsConsoleTest, DestroyedInTheWindowPhaseItGivesTheUsersBufferBack) {
  {
    WindowsConsole console(user_, ::GetStdHandle(STD_ERROR_HANDLE), false);
    console.Start();
    console.WindowOpened();
    console.Present(ScreenWith('W'));
    EXPECT_EQ(ActiveFirstCell(), L'W');
  }
  EXPECT_EQ(ActiveFirstCell(), L'U');
  EXPECT_TRUE(CursorVisible(user_));
}

// A fatal stop in the window phase: the user's buffer is back, with the
// windows drawn on it below what it held, and they stay there.
TEST_F(WindowsConsoleTest, AStopInTheWindowsLeavesThemOnTheUsersBuffer) {
  WindowsConsole console(user_, ::GetStdHandle(STD_ERROR_HANDLE), false);
  console.Start();
  console.WindowOpened();
  TextScreen screen = ScreenWith(0xC9);  // a double frame corner
  console.Present(screen);
  console.StopInWindows(screen);
  EXPECT_EQ(ActiveFirstCell(), L'U');
  CONSOLE_SCREEN_BUFFER_INFO info;
  ASSERT_TRUE(::GetConsoleScreenBufferInfo(user_, &info));
  ASSERT_GE(info.dwCursorPosition.Y, TextScreen::kRows);
  wchar_t corner = 0;
  DWORD n = 0;
  ::ReadConsoleOutputCharacterW(user_, &corner, 1,
                                COORD{0, SHORT(info.dwCursorPosition.Y - TextScreen::kRows)}, &n);
  EXPECT_EQ(corner, L'\u2554');
}

// While the real platform lives, Ctrl-C reaches its handler, which keeps
// the process running; without it the event would end the suite. (Wine
// cannot send Ctrl-Break to a console's processes.)
TEST_F(WindowsConsoleTest, BreakKeysDoNotEndTheRun) {
  {
    RealPlatform host;
    ASSERT_TRUE(::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    ::Sleep(300);  // the handler runs on a thread of its own
  }
  EXPECT_EQ(ActiveFirstCell(), L'U');
}

TEST(WindowsConsoleAttributeTest, PcAttributesAreConsoleAttributes) {
  struct Case {
    uint8_t pc;
    uint16_t color;
    uint16_t no_color;
  } cases[] = {
      {0x07, 0x07, 0x07},  // grey on black
      {0x0F, 0x0F, 0x0F},  // white on black
      {0x1F, 0x1F, 0x78},  // white on blue: black on grey without colours
      {0x4E, 0x4E, 0x78},  // yellow on red
      {0x0A, 0x0A, 0x0F},  // bright green: bright grey
      {0x02, 0x02, 0x07},
      {0x00, 0x00, 0x00},
      {0x9F, 0x1F, 0x78},  // blink cannot show: the background keeps its colour
      {0x8C, 0x0C, 0x0F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowsConsole::ConsoleAttribute(c.pc, false), c.color) << int(c.pc);
    EXPECT_EQ(WindowsConsole::ConsoleAttribute(c.pc, true), c.no_color) << int(c.pc);
  }
}

}  // namespace
}  // namespace logtally
