#include "platform/posix/posix_signals.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace logtally {
namespace {

// A pseudo-terminal whose slave a forked child takes as its controlling
// terminal, so that the child is in the terminal's foreground as a run in
// a shell is. The master side sees what the child writes, and the modes.
class ChildOnTerminal {
 public:
  ChildOnTerminal() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const char* name = ::ptsname(master_);
    if (name != nullptr) slave_name_ = name;
  }
  ~ChildOnTerminal() {
    if (master_ >= 0) ::close(master_);
  }
  bool ok() const { return !slave_name_.empty(); }

  // Runs `body` in a child on the terminal (its descriptor given) and gives
  // the child's wait status.
  template <typename Body>
  int Run(Body body) {
    pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();
      int fd = ::open(slave_name_.c_str(), O_RDWR);  // the controlling terminal
      if (fd < 0) ::_exit(90);
      ::_exit(body(fd));
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  // What the child wrote, and the terminal's echo now.
  std::string Output() const {
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    std::string out;
    char buffer[256];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    return out;
  }
  bool Echoes() const {
    struct termios modes = {};
    return ::tcgetattr(master_, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
  }

 private:
  int master_ = -1;
  std::string slave_name_;
};

bool Echoes(int fd) {
  struct termios modes = {};
  return ::tcgetattr(fd, &modes) == 0 && (modes.c_lflag & ECHO) != 0;
}

TEST(TerminalHoldTest, EchoIsOffWhileHeldAndBackAfter) {
  ChildOnTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
  int status = terminal.Run([](int fd) {
    if (!Echoes(fd)) return 1;
    if (!terminal_hold::Begin(fd)) return 2;
    if (terminal_hold::Begin(fd)) return 3;  // one terminal at a time
    if (Echoes(fd)) return 4;
    terminal_hold::End();
    return Echoes(fd) ? 0 : 5;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A signal that ends the process writes the release bytes handed over last
// and puts the modes back, then ends the process as the signal would.
TEST(TerminalHoldTest, EndingSignalsGiveTheTerminalBack) {
  ChildOnTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
  for (int signal_number : {SIGTERM, SIGHUP, SIGALRM, SIGUSR1}) {
    int status = terminal.Run([signal_number](int fd) {
      terminal_hold::Begin(fd);
      terminal_hold::SetBytes("<old release>", "<resume>");
      terminal_hold::SetBytes("<release>", "<resume>");
      ::raise(signal_number);
      return 0;
    });
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << signal_number;
    EXPECT_EQ(terminal.Output(), "<release>") << signal_number;
    EXPECT_TRUE(terminal.Echoes()) << signal_number;
  }
}

// Ctrl-Z in a process group that no shell watches over is discarded, so
// the stop comes back at once: the terminal is given back and then taken
// again, in that order, with the bytes for each.
TEST(TerminalHoldTest, StopGivesTheTerminalBackAndTakesItAgain) {
  ChildOnTerminal terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal";
  int status = terminal.Run([](int fd) {
    terminal_hold::Begin(fd);
    terminal_hold::SetBytes("<release>", "<resume>");
    if (terminal_hold::TakeResumed()) return 1;
    ::raise(SIGTSTP);
    if (!terminal_hold::TakeResumed()) return 2;
    if (terminal_hold::TakeResumed()) return 3;  // once a stop
    return Echoes(fd) ? 4 : 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(terminal.Output(), "<release><resume>");
}

}  // namespace
}  // namespace logtally
