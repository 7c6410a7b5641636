#include "run/screen_console.h"

namespace logtally {

void ScreenConsole::Start() {
  sink_.Start();
  screen_.cursor_visible = false;
}

void ScreenConsole::SetColor(int c) {
  uint8_t background = attribute_ & 0x70;
  if (c <= 15)
    attribute_ = uint8_t(background | (c & 0x0F));
  else
    attribute_ = uint8_t(0x80 | background | (c % 16));
}

void ScreenConsole::Write(std::string_view cp437) {
  for (char c : cp437) {
    if (c == '\r') {
      cursor_x_ = area_.x1;
    } else if (c == '\n') {
      NewLine();
    } else {
      Cell& cell = screen_.At(cursor_x_, cursor_y_);
      cell.ch = uint8_t(c);
      cell.attr = attribute_;
      if (++cursor_x_ > area_.x2) {
        cursor_x_ = area_.x1;
        NewLine();
      }
    }
  }
  screen_.cursor_x = cursor_x_;
  screen_.cursor_y = cursor_y_;
  sink_.Text(cp437, attribute_, windows_shown_ ? ConsoleDevice::Area::kWindow : ConsoleDevice::Area::kScreen);
  if (windows_shown_) sink_.Present(screen_);
}

void ScreenConsole::WriteLine(std::string_view cp437) {
  if (!cp437.empty()) Write(cp437);
  Write("\r\n");
}

void ScreenConsole::RestoreCursor() {
  screen_.cursor_visible = true;
  sink_.RestoreCursor();
}

void ScreenConsole::SetArea(const Rect& area, int cursor_x, int cursor_y) {
  area_ = area;
  cursor_x_ = cursor_x;
  cursor_y_ = cursor_y;
  screen_.cursor_x = cursor_x;
  screen_.cursor_y = cursor_y;
}

void ScreenConsole::WindowOpened() {
  sink_.WindowOpened();
  windows_shown_ = true;
}

void ScreenConsole::Present() {
  if (windows_shown_) sink_.Present(screen_);
}

void ScreenConsole::LeaveWindows() {
  if (!windows_shown_) return;
  windows_shown_ = false;
  sink_.LeaveWindows();
}

void ScreenConsole::StopInWindows() {
  if (!windows_shown_) return;
  windows_shown_ = false;
  sink_.StopInWindows(screen_);
}

void ScreenConsole::NewLine() {
  if (cursor_y_ < area_.y2)
    ++cursor_y_;
  else
    ScrollArea();
}

void ScreenConsole::ScrollArea() {
  for (int y = area_.y1; y < area_.y2; ++y)
    for (int x = area_.x1; x <= area_.x2; ++x) screen_.At(x, y) = screen_.At(x, y + 1);
  for (int x = area_.x1; x <= area_.x2; ++x) {
    Cell& cell = screen_.At(x, area_.y2);  // a window's cell stays the window's
    cell.ch = ' ';
    cell.attr = attribute_;
  }
}

}  // namespace logtally
