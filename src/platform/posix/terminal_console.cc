#include "platform/posix/terminal_console.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include "base/cp437.h"
#include "platform/posix/file_descriptor.h"
#include "platform/plain_console.h"
#include "platform/posix/posix_signals.h"

namespace logtally {

// A terminal that went away loses the rest of the screen, never the bulletin.
void TerminalConsole::FdSink::Write(std::string_view bytes) { (void)WriteAll(fd_, bytes); }

TerminalConsole::TerminalConsole(int out_fd, int err_fd, TerminalCaps caps, ColorMode mode, bool journal)
    : out_(out_fd), err_(err_fd), out_fd_(out_fd), caps_(std::move(caps)), mode_(mode),
      journal_(journal), renderer_(caps_, mode) {}

TerminalConsole::~TerminalConsole() {
  if (holding_) terminal_hold::End();
  if (phase_ == Phase::kWindows) out_.Write(caps_.reset + caps_.leave_alternate);
  out_.Write(caps_.reset + caps_.show_cursor);
}

void TerminalConsole::QuerySize(int* columns, int* rows) const {
  struct winsize size = {};
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
    *columns = size.ws_col;
    *rows = size.ws_row;
  } else {
    *columns = TextScreen::kColumns;
    *rows = TextScreen::kRows;
  }
}

void TerminalConsole::UpdateHold() {
  if (!holding_) return;
  std::string plain = caps_.reset + caps_.show_cursor;
  if (phase_ == Phase::kWindows) {
    terminal_hold::SetBytes(caps_.reset + caps_.leave_alternate + plain,
                            caps_.enter_alternate + caps_.hide_cursor + caps_.clear +
                                renderer_.Repaint());
  } else {
    terminal_hold::SetBytes(plain, caps_.hide_cursor);
  }
}

void TerminalConsole::Start() {
  holding_ = terminal_hold::Begin(out_fd_);
  UpdateHold();
  out_.Write(caps_.hide_cursor);
}

void TerminalConsole::Stream(const std::string& bytes) {
  if (bytes.empty()) return;
  out_.Write(bytes);
  at_line_start_ = bytes.back() == '\n' || bytes.back() == '\r';
}

void TerminalConsole::Text(std::string_view cp437, uint8_t attr, Area area) {
  // Back from a stop, the terminal's attribute is its own again.
  if (terminal_hold::TakeResumed()) streamed_attr_ = -1;
  if (phase_ == Phase::kWindows) return;
  std::string bytes;
  if (phase_ == Phase::kPlainWindows || area != Area::kScreen) {
    // The windows' black is not there: their texts take the terminal's own
    // colours.
    if (streamed_attr_ != -2) bytes += caps_.reset;
    streamed_attr_ = -2;
    bytes += PlainConsole::ToPlain(cp437);
    Stream(bytes);
    return;
  }
  if (mode_ == ColorMode::kColor && attr != streamed_attr_) {
    bytes += renderer_.AttributeSequence(attr, /*own_background=*/false);
    streamed_attr_ = attr;
  }
  for (char c : cp437) {
    if (c == '\r' || c == '\n')
      bytes += c;
    else
      AppendUtf8(Cp437Glyph(uint8_t(c)), &bytes);
  }
  Stream(bytes);
}

void TerminalConsole::WindowOpened() {
  if (phase_ != Phase::kPlain) {
    if (phase_ == Phase::kPlainWindows && !at_line_start_) Stream("\n");
    return;
  }
  int columns, rows;
  QuerySize(&columns, &rows);
  if (columns < TextScreen::kColumns || rows < TextScreen::kRows || caps_.enter_alternate.empty()) {
    phase_ = Phase::kPlainWindows;
    if (!at_line_start_) Stream("\n");
    return;
  }
  phase_ = Phase::kWindows;
  out_.Write(caps_.reset + caps_.enter_alternate + caps_.hide_cursor + caps_.clear);
  renderer_.SetSize(columns, rows);
  renderer_.Invalidate();
  UpdateHold();
}

void TerminalConsole::Present(const TextScreen& screen) {
  if (phase_ != Phase::kWindows) return;
  int columns, rows;
  QuerySize(&columns, &rows);
  renderer_.SetSize(columns, rows);
  renderer_.Present(screen, out_);
  UpdateHold();
}

void TerminalConsole::LeaveWindows() {
  if (phase_ == Phase::kWindows) out_.Write(caps_.reset + caps_.leave_alternate);
  if (phase_ == Phase::kPlainWindows && !at_line_start_) Stream("\n");
  phase_ = Phase::kPlain;
  streamed_attr_ = -1;
  UpdateHold();
}

void TerminalConsole::StopInWindows(const TextScreen& screen) {
  bool shown = phase_ == Phase::kWindows;
  LeaveWindows();
  if (!shown) return;
  if (!at_line_start_) Stream("\r\n");
  int columns, rows;
  QuerySize(&columns, &rows);
  Stream(renderer_.Lines(screen, columns));
}

void TerminalConsole::RestoreCursor() { out_.Write(caps_.show_cursor); }

Status TerminalConsole::OutputLine(std::string_view line) {
  std::string text;
  if (streamed_attr_ != -1) text = caps_.reset;
  streamed_attr_ = -1;
  text += line;
  text += '\n';
  int error = WriteAll(out_fd_, text);
  return error == 0 ? Status() : Status::FromErrno(error, FileOperation::kWrite, kStandardOutput);
}

void TerminalConsole::ErrorLine(std::string_view line, Severity severity) {
  out_.Write(caps_.reset);
  streamed_attr_ = -1;
  std::string text(journal_ ? JournalPriority(severity) : "");
  text += line;
  text += '\n';
  err_.Write(text);
}

}  // namespace logtally
