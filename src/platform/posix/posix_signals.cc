#include "platform/posix/posix_signals.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/posix/file_descriptor.h"

namespace logtally {

namespace {

// The keys that break a run, a closed pipe, and a file grown past the
// size limit (ulimit -f, LimitFSIZE=): the write then fails with EFBIG,
// a write failure like a full disk.
constexpr int kBreakSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
constexpr int kBreakCount = sizeof kBreakSignals / sizeof kBreakSignals[0];
struct sigaction g_break_saved[kBreakCount];

// The signals whose default action ends the process and that a run can
// meet: kill, a hang-up, timers and limits, abort.
constexpr int kEndingSignals[] = {SIGTERM, SIGHUP,  SIGALRM, SIGUSR1, SIGUSR2,
                                  SIGXCPU, SIGVTALRM, SIGPROF, SIGABRT};
constexpr int kEndingCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction g_ending_saved[kEndingCount];
bool g_ending_set[kEndingCount];
struct sigaction g_stop_saved;
bool g_stop_set = false;

// What a handler can reach: the held terminal, its modes, and two copies of
// the bytes; the main flow writes the copy not in use and then flips.
int g_fd = -1;
struct termios g_modes;
volatile sig_atomic_t g_modes_saved = 0;
std::string g_release[2];
std::string g_resume[2];
volatile sig_atomic_t g_current = 0;
volatile sig_atomic_t g_resumed = 0;

bool InForeground() { return ::tcgetpgrp(g_fd) == ::getpgrp(); }

// Echo off, the modes found kept for the way back.
void TakeModes() {
  if (!InForeground() || ::tcgetattr(g_fd, &g_modes) != 0) return;
  struct termios quiet = g_modes;
  quiet.c_lflag &= tcflag_t(~(ECHO | ECHONL));
  if (::tcsetattr(g_fd, TCSANOW, &quiet) == 0) g_modes_saved = 1;
}

void GiveModesBack() {
  if (g_modes_saved) ::tcsetattr(g_fd, TCSANOW, &g_modes);
  g_modes_saved = 0;
}

void GiveBack() {
  (void)WriteAll(g_fd, g_release[g_current]);
  GiveModesBack();
}

// SA_RESETHAND has put the default action back: the signal, raised again,
// ends the process as it would have.
void OnEndingSignal(int signal_number) {
  int saved_errno = errno;
  GiveBack();
  errno = saved_errno;
  ::raise(signal_number);
}

void SetStopHandler();

// Ctrl-Z: give the terminal back, stop as the default action would, and
// on continuing take the terminal again.
void OnStop(int) {
  int saved_errno = errno;
  GiveBack();
  struct sigaction stop = {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, nullptr);
  sigset_t unblock;
  sigemptyset(&unblock);
  sigaddset(&unblock, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
  ::raise(SIGTSTP);
  // Continued (fg or bg). The handler's own mask returns as it ends.
  SetStopHandler();
  if (InForeground()) {
    TakeModes();
    (void)WriteAll(g_fd, g_resume[g_current]);
    g_resumed = 1;
  }
  errno = saved_errno;
}

void SetStopHandler() {
  struct sigaction action = {};
  action.sa_handler = OnStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTSTP, &action, nullptr);
}

}  // namespace

BreakKeysOff::BreakKeysOff() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int i = 0; i < kBreakCount; ++i) ::sigaction(kBreakSignals[i], &ignore, &g_break_saved[i]);
}

BreakKeysOff::~BreakKeysOff() {
  for (int i = 0; i < kBreakCount; ++i) ::sigaction(kBreakSignals[i], &g_break_saved[i], nullptr);
}

namespace terminal_hold {

bool Begin(int fd) {
  if (g_fd >= 0) return false;
  g_fd = fd;
  g_resumed = 0;
  TakeModes();
  struct sigaction action = {};
  action.sa_handler = OnEndingSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  for (int i = 0; i < kEndingCount; ++i) {
    g_ending_set[i] = false;
    if (::sigaction(kEndingSignals[i], nullptr, &g_ending_saved[i]) != 0) continue;
    if (g_ending_saved[i].sa_handler == SIG_IGN) continue;
    g_ending_set[i] = ::sigaction(kEndingSignals[i], &action, nullptr) == 0;
  }
  g_stop_set = false;
  if (::sigaction(SIGTSTP, nullptr, &g_stop_saved) == 0 && g_stop_saved.sa_handler != SIG_IGN) {
    SetStopHandler();
    g_stop_set = true;
  }
  return true;
}

void SetBytes(std::string_view release, std::string_view resume) {
  int spare = 1 - g_current;
  g_release[spare].assign(release);
  g_resume[spare].assign(resume);
  g_current = spare;
}

bool TakeResumed() {
  if (!g_resumed) return false;
  g_resumed = 0;
  return true;
}

void End() {
  if (g_fd < 0) return;
  for (int i = 0; i < kEndingCount; ++i)
    if (g_ending_set[i]) ::sigaction(kEndingSignals[i], &g_ending_saved[i], nullptr);
  if (g_stop_set) ::sigaction(SIGTSTP, &g_stop_saved, nullptr);
  GiveModesBack();
  g_fd = -1;
}

}  // namespace terminal_hold

}  // namespace logtally
