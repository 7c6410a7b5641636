#include "platform/windows/windows_console.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "base/cp437.h"
#include "base/text_screen.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_errors.h"
#include "platform/windows/windows_host.h"

namespace logtally {

namespace {

void SetCursorVisible(HANDLE buffer, bool visible, DWORD size) {
  CONSOLE_CURSOR_INFO info;
  info.dwSize = size;
  info.bVisible = visible ? TRUE : FALSE;
  ::SetConsoleCursorInfo(buffer, &info);
}

}  // namespace

WindowsConsole::WindowsConsole(void* out, void* err, bool no_color)
    : out_(out), err_(err), no_color_(no_color) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (::GetConsoleScreenBufferInfo(out_, &info)) user_attributes_ = info.wAttributes;
}

WindowsConsole::~WindowsConsole() {
  LeaveWindows();
  RestoreCursor();
}

uint16_t WindowsConsole::ConsoleAttribute(uint8_t attr, bool no_color) {
  // The PC's attribute bits are the console's: blue, green, red and
  // intensity, for the foreground and then the background.
  uint16_t value = attr & 0x7F;
  if (!no_color) return value;
  bool background = (value & 0x70) != 0;
  uint16_t bright = value & FOREGROUND_INTENSITY;
  if (background) return BACKGROUND_RED | BACKGROUND_GREEN | BACKGROUND_BLUE | bright;
  return (value & 0x07) != 0 ? uint16_t(FOREGROUND_RED | FOREGROUND_GREEN | FOREGROUND_BLUE | bright)
                             : bright;
}

void WindowsConsole::Start() {
  CONSOLE_CURSOR_INFO info;
  if (::GetConsoleCursorInfo(out_, &info)) {
    cursor_saved_ = true;
    cursor_visible_ = info.bVisible != FALSE;
    cursor_size_ = info.dwSize;
  }
  SetCursorVisible(out_, false, cursor_size_);
}

void WindowsConsole::Text(std::string_view cp437, uint8_t attr, Area area) {
  // Text inside a window shows through Present.
  if (area == Area::kWindow || window_buffer_ != nullptr) return;
  ::SetConsoleTextAttribute(out_, ConsoleAttribute(attr, no_color_));
  std::wstring wide = Cp437TextToWide(cp437);
  DWORD written;
  ::WriteConsoleW(out_, wide.data(), DWORD(wide.size()), &written, nullptr);
}

void WindowsConsole::WindowOpened() {
  if (window_buffer_ != nullptr) return;
  HANDLE buffer = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                              CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (buffer == INVALID_HANDLE_VALUE) return;
  // The PC's screen: 80 by 25 cells, when the console window allows it.
  ::SetConsoleScreenBufferSize(buffer, COORD{TextScreen::kColumns, TextScreen::kRows});
  SetCursorVisible(buffer, false, cursor_size_);
  if (!::SetConsoleActiveScreenBuffer(buffer)) {
    ::CloseHandle(buffer);
    return;
  }
  window_buffer_ = buffer;
}

void WindowsConsole::ToCells(const TextScreen& screen, bool no_color, void* cells) {
  CHAR_INFO* out = static_cast<CHAR_INFO*>(cells);
  for (int y = 1; y <= TextScreen::kRows; ++y) {
    for (int x = 1; x <= TextScreen::kColumns; ++x) {
      const Cell& cell = screen.At(x, y);
      CHAR_INFO& info = out[(y - 1) * TextScreen::kColumns + (x - 1)];
      info.Char.UnicodeChar = wchar_t(Cp437Glyph(cell.ch));
      info.Attributes = ConsoleAttribute(cell.attr, no_color);
    }
  }
}

void WindowsConsole::Present(const TextScreen& screen) {
  if (window_buffer_ == nullptr) return;
  std::vector<CHAR_INFO> cells(TextScreen::kColumns * TextScreen::kRows);
  ToCells(screen, no_color_, cells.data());
  SMALL_RECT region{0, 0, TextScreen::kColumns - 1, TextScreen::kRows - 1};
  ::WriteConsoleOutputW(window_buffer_, cells.data(), COORD{TextScreen::kColumns, TextScreen::kRows},
                        COORD{0, 0}, &region);
}

void WindowsConsole::StopInWindows(const TextScreen& screen) {
  bool shown = window_buffer_ != nullptr;
  LeaveWindows();
  if (!shown) return;
  // Room for the 25 rows below the user's text: new lines scroll the
  // buffer as far as needed, and the rows go into the space they made.
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!::GetConsoleScreenBufferInfo(out_, &info)) return;
  std::wstring room = info.dwCursorPosition.X != 0 ? L"\r\n" : L"";
  room.append(TextScreen::kRows, L'\n');
  DWORD written;
  ::WriteConsoleW(out_, room.data(), DWORD(room.size()), &written, nullptr);
  if (!::GetConsoleScreenBufferInfo(out_, &info)) return;
  SHORT top = SHORT(std::max(0, info.dwCursorPosition.Y - TextScreen::kRows));
  std::vector<CHAR_INFO> cells(TextScreen::kColumns * TextScreen::kRows);
  ToCells(screen, no_color_, cells.data());
  SMALL_RECT region{0, top, TextScreen::kColumns - 1, SHORT(top + TextScreen::kRows - 1)};
  ::WriteConsoleOutputW(out_, cells.data(), COORD{TextScreen::kColumns, TextScreen::kRows},
                        COORD{0, 0}, &region);
}

void WindowsConsole::LeaveWindows() {
  if (window_buffer_ == nullptr) return;
  ::SetConsoleActiveScreenBuffer(out_);
  ::CloseHandle(window_buffer_);
  window_buffer_ = nullptr;
}

void WindowsConsole::RestoreCursor() {
  ::SetConsoleTextAttribute(out_, user_attributes_);
  if (cursor_saved_) SetCursorVisible(out_, cursor_visible_, cursor_size_);
}

Status WindowsConsole::OutputLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  unsigned long error = WriteUtf8ToHandle(out_, text);
  return error == 0 ? Status() : FromWindowsError(uint32_t(error), FileOperation::kWrite, kStandardOutput);
}

void WindowsConsole::ErrorLine(std::string_view line, Severity) {
  std::string text(line);
  text += '\n';
  (void)WriteUtf8ToHandle(err_, text);
}

}  // namespace logtally
