#include "platform/real_platform.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <cerrno>

#include "platform/plain_console.h"
#include "platform/posix/file_descriptor.h"
#include "platform/posix/journal_stream.h"
#include "platform/posix/posix_files.h"
#include "platform/posix/posix_host.h"
#include "platform/posix/posix_signals.h"
#include "platform/posix/terminal_console.h"

namespace logtally {

struct RealPlatform::Host {
  BreakKeysOff break_keys;
  PosixEnvironment env;
  std::unique_ptr<PosixFileSystem> files;
  PosixClock clock;
  std::unique_ptr<ConsoleDevice> console;
};

namespace {

// A standard descriptor that was closed when the program started is opened
// on /dev/null, so that no file the run opens can take its number and
// receive console text.
// True when standard output was among them: what is written there is lost.
bool OpenClosedStandardDescriptors() {
  bool output_closed = false;
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDOUT_FILENO) output_closed = true;
    int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd >= 0 && null_fd != fd) {
      ::dup2(null_fd, fd);
      ::close(null_fd);
    }
  }
  return output_closed;
}

// Memory the run frees stays with the process for its next use: a busy day
// frees and takes again large blocks (the read buffers of each log, a
// nodelist read whole, the report buffers, growing lists), and with the
// allocator's defaults each was a fresh mapping or a heap given back and
// grown again, every page of it faulted in anew. Large blocks now come from
// the heap, the heap grows in steps of a few megabytes and is not trimmed
// until the run ends.
void KeepFreedMemory() {
  ::mallopt(M_ARENA_MAX, 1);
  ::mallopt(M_MMAP_THRESHOLD, 8 << 20);
  ::mallopt(M_TOP_PAD, 4 << 20);
  ::mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace

Platform RealPlatform::platform() {
  return Platform{host_->env, *host_->files, host_->clock, *host_->console};
}

RealPlatform::RealPlatform() : host_(std::make_unique<Host>()) {
  bool output_closed = OpenClosedStandardDescriptors();
  KeepFreedMemory();

  // Drive X: is the host directory in LOGTALLY_DRIVE_X.
  host_->files = std::make_unique<PosixFileSystem>([host = host_.get()](char drive) -> std::optional<std::string> {
    return host->env.Get(std::string(kDriveVariable) + drive);
  });

  // Under a systemd service standard error may be the journal: each line of
  // diagnostics then carries its priority (journalctl -p warning).
  bool journal = IsJournalStream(host_->env.Get("JOURNAL_STREAM"), STDERR_FILENO);
  std::string term = host_->env.Get("TERM").value_or("");
  bool terminal = ::isatty(STDOUT_FILENO) == 1 && !term.empty() && term != "dumb";
  if (terminal) {
    std::string no_color = host_->env.Get("NO_COLOR").value_or("");
    TerminalCaps caps = TerminalCaps::FromTerminfo(term);
    bool colours = no_color.empty() && caps.colors >= 8;
    host_->console = std::make_unique<TerminalConsole>(
        STDOUT_FILENO, STDERR_FILENO, std::move(caps),
        colours ? ColorMode::kColor : ColorMode::kNoColor, journal);
  } else {
    host_->console = std::make_unique<PlainConsole>(
        [output_closed](std::string_view bytes) {
          // A closed standard output stands on /dev/null, which takes
          // every byte: the write failed all the same.
          int error = output_closed ? EBADF : WriteAll(STDOUT_FILENO, bytes);
          return error == 0 ? Status() : Status::FromErrno(error, FileOperation::kWrite, kStandardOutput);
        },
        [](std::string_view bytes) {
          int error = WriteAll(STDERR_FILENO, bytes);
          return error == 0 ? Status() : Status::FromErrno(error, FileOperation::kWrite, "standard error");
        },
        journal);
  }
}

RealPlatform::~RealPlatform() { host_->console.reset(); }

}  // namespace logtally
