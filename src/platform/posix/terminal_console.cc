#include "platform/posix/terminal_console.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

#include "base/cp437.h"
#include "platform/posix/file_descriptor.h"

namespace logtally {

namespace {

// A signal handler can reach only what is static. While a TerminalConsole
// has its handlers set, these name its restore strings and its phase.
volatile sig_atomic_t g_in_windows = 0;
int g_restore_fd = -1;
const char* g_restore[2] = {nullptr, nullptr};
size_t g_restore_size[2] = {0, 0};

constexpr int kHandledSignals[] = {SIGTERM, SIGHUP};
struct sigaction g_previous[2];
bool g_handled[2] = {false, false};

// One write of the precomputed restore string, then the signal again with
// its default action (the handler was reset on entry).
void RestoreTerminalAndReraise(int signal_number) {
  int saved_errno = errno;
  int phase = g_in_windows ? 1 : 0;
  if (g_restore_fd >= 0 && g_restore[phase] != nullptr) {
    ssize_t written = ::write(g_restore_fd, g_restore[phase], g_restore_size[phase]);
    (void)written;
  }
  errno = saved_errno;
  ::raise(signal_number);
}

}  // namespace

// A terminal that went away loses the rest of the screen, never the bulletin.
void TerminalConsole::FdSink::Write(std::string_view bytes) { (void)WriteAll(fd_, bytes); }

TerminalConsole::TerminalConsole(int out_fd, int err_fd, TerminalCaps caps, ColorMode mode)
    : out_(out_fd), err_(err_fd), out_fd_(out_fd), caps_(std::move(caps)), mode_(mode),
      renderer_(caps_, mode) {
  restore_plain_ = caps_.reset + caps_.show_cursor;
  restore_windows_ = caps_.reset + caps_.leave_alternate + caps_.reset + caps_.show_cursor;
}

TerminalConsole::~TerminalConsole() {
  RemoveSignalHandlers();
  out_.Write(in_windows_ ? restore_windows_ : restore_plain_);
}

void TerminalConsole::InstallSignalHandlers() {
  if (handlers_installed_ || g_restore_fd >= 0) return;
  g_restore_fd = out_fd_;
  g_restore[0] = restore_plain_.c_str();
  g_restore_size[0] = restore_plain_.size();
  g_restore[1] = restore_windows_.c_str();
  g_restore_size[1] = restore_windows_.size();
  g_in_windows = 0;
  for (int i = 0; i < 2; ++i) {
    struct sigaction action = {};
    action.sa_handler = RestoreTerminalAndReraise;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    g_handled[i] = false;
    if (::sigaction(kHandledSignals[i], nullptr, &g_previous[i]) != 0) continue;
    // A signal ignored when the run began (nohup) stays ignored.
    if (g_previous[i].sa_handler == SIG_IGN) continue;
    g_handled[i] = ::sigaction(kHandledSignals[i], &action, nullptr) == 0;
  }
  handlers_installed_ = true;
}

void TerminalConsole::RemoveSignalHandlers() {
  if (!handlers_installed_) return;
  for (int i = 0; i < 2; ++i)
    if (g_handled[i]) ::sigaction(kHandledSignals[i], &g_previous[i], nullptr);
  g_restore_fd = -1;
  handlers_installed_ = false;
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

void TerminalConsole::Start() {
  InstallSignalHandlers();
  out_.Write(caps_.hide_cursor);
}

void TerminalConsole::Text(std::string_view cp437, uint8_t attr, Area area) {
  if (area != Area::kScreen || in_windows_) return;
  std::string bytes;
  if (mode_ == ColorMode::kColor && attr != streamed_attr_) {
    bytes += renderer_.AttributeSequence(attr);
    streamed_attr_ = attr;
  }
  for (char c : cp437) {
    if (c == '\r' || c == '\n')
      bytes += c;
    else
      AppendUtf8(Cp437Glyph(uint8_t(c)), &bytes);
  }
  out_.Write(bytes);
}

void TerminalConsole::WindowOpened() {
  if (in_windows_) return;
  in_windows_ = true;
  g_in_windows = 1;
  out_.Write(caps_.reset + caps_.enter_alternate + caps_.hide_cursor + caps_.clear);
  int columns, rows;
  QuerySize(&columns, &rows);
  renderer_.SetSize(columns, rows);
  renderer_.Invalidate();
}

void TerminalConsole::Present(const TextScreen& screen) {
  if (!in_windows_) return;
  int columns, rows;
  QuerySize(&columns, &rows);
  renderer_.SetSize(columns, rows);
  renderer_.Present(screen, out_);
}

void TerminalConsole::LeaveWindows() {
  if (!in_windows_) return;
  out_.Write(caps_.reset + caps_.leave_alternate);
  in_windows_ = false;
  g_in_windows = 0;
  streamed_attr_ = -1;
}

void TerminalConsole::RestoreCursor() { out_.Write(caps_.show_cursor); }

void TerminalConsole::OutputLine(std::string_view line) {
  std::string text;
  if (streamed_attr_ != -1) text = caps_.reset;
  streamed_attr_ = -1;
  text += line;
  text += '\n';
  out_.Write(text);
}

void TerminalConsole::ErrorLine(std::string_view line) {
  out_.Write(caps_.reset);
  streamed_attr_ = -1;
  std::string text(line);
  text += '\n';
  err_.Write(text);
}

}  // namespace logtally
