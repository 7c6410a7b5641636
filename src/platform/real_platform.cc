#include "platform/real_platform.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/plain_console.h"
#include "platform/terminal_console.h"

namespace logtally {

struct RealPlatform::SavedSignals {
  struct sigaction interrupt;
  struct sigaction quit;
  struct sigaction pipe;
};

namespace {

// A standard descriptor that was closed when the program started is opened
// on /dev/null, so that no file the run opens can take its number and
// receive console text.
void OpenClosedStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
}

}  // namespace

RealPlatform::RealPlatform() : saved_signals_(std::make_unique<SavedSignals>()) {
  OpenClosedStandardDescriptors();
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGINT, &ignore, &saved_signals_->interrupt);
  ::sigaction(SIGQUIT, &ignore, &saved_signals_->quit);
  ::sigaction(SIGPIPE, &ignore, &saved_signals_->pipe);

  // Drive X: is the host directory in LOGTALLY_DRIVE_X.
  files_ = std::make_unique<PosixFileSystem>([this](char drive) -> std::optional<std::string> {
    return env_.Get(std::string("LOGTALLY_DRIVE_") + drive);
  });

  std::string term = env_.Get("TERM").value_or("");
  bool terminal = ::isatty(STDOUT_FILENO) == 1 && !term.empty() && term != "dumb";
  if (terminal) {
    std::string no_color = env_.Get("NO_COLOR").value_or("");
    console_ = std::make_unique<TerminalConsole>(
        STDOUT_FILENO, STDERR_FILENO, TerminalCaps::FromTerminfo(term),
        no_color.empty() ? ColorMode::kColor : ColorMode::kNoColor);
  } else {
    console_ = std::make_unique<PlainConsole>(STDOUT_FILENO, STDERR_FILENO);
  }
}

RealPlatform::~RealPlatform() {
  console_.reset();
  ::sigaction(SIGINT, &saved_signals_->interrupt, nullptr);
  ::sigaction(SIGQUIT, &saved_signals_->quit, nullptr);
  ::sigaction(SIGPIPE, &saved_signals_->pipe, nullptr);
}

}  // namespace logtally
