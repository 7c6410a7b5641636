#ifndef LOGTALLY_TESTS_SUPPORT_RUN_BINARY_H_
#define LOGTALLY_TESTS_SUPPORT_RUN_BINARY_H_

// Runs a built program as a child process with a controlled environment and
// reports how it ended: exit code or signal, what it wrote, its peak memory;
// and temporary directory trees to run it on.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace logtally {

// What the child's standard output is.
enum class StdoutMode {
  kCapture,      // captured into BinaryResult::out
  kClosed,       // descriptor 1 closed, as with ">&-"
  kBrokenPipe,   // a pipe whose reader is gone before the first write
  kReadOneByte,  // a pipe whose reader takes one byte and goes, as "| head -c1"
  kFullDevice,   // /dev/full, which fails every write with ENOSPC, as ">/dev/full"
};

struct BinaryRun {
  std::string binary;
  // The arguments after the program's name.
  std::vector<std::string> args;
  // The child's whole environment, "NAME=value" each (nothing is inherited).
  std::vector<std::string> env;
  // The child's working directory; empty keeps the current one.
  std::string cwd;
  StdoutMode stdout_mode = StdoutMode::kCapture;
  // Run as the unprivileged user and group 65534 ("nobody") with no
  // supplementary groups, so that file permissions apply even when the tests
  // run as root. Ignored when the tests do not run as root. The child runs a
  // copy of the binary in a directory that user can reach, since the build
  // may lie below a directory only its owner may enter.
  bool drop_privileges = false;
  // Limits of the child (setrlimit), as ulimit -f and -v set them: the
  // largest file it may write and its address space, in bytes; -1 leaves
  // the limit as it is.
  long long file_size_limit = -1;
  long long address_space_limit = -1;
  // The run is killed after this long (counted from the end of
  // while_running).
  int timeout_ms = 120000;
  // Called in the parent once the child runs (after the one byte of
  // kReadOneByte was taken); the child is waited for after it returns.
  std::function<void(pid_t)> while_running;
};

struct BinaryResult {
  // The exit code; -1 when the child did not exit normally.
  int exit_code = -1;
  // The signal that ended the child, 0 if none.
  int signal = 0;
  // The child was killed at BinaryRun::timeout_ms.
  bool timed_out = false;
  // Standard output (kCapture only) and standard error.
  std::string out;
  std::string err;
  // The child's peak resident memory.
  long max_rss_kb = 0;
  // Non-empty when the child could not be run as asked (the capture files,
  // the fork, the directory change, dropping privileges or the exec failed)
  // or when it was killed at the timeout.
  std::string failure;
};

// Stdin is /dev/null; the child inherits no descriptors above 2 and has the
// default action for SIGPIPE, as a shell gives it.
BinaryResult RunBinary(const BinaryRun& run);

// The words that start the program `binary`: the program alone, or, when
// the suite is a cross build's run under an emulator (qemu-user) and
// `binary` is a program of the target's machine (one of the built ones),
// the emulator's words before it, since the host cannot run it itself.
// RunBinary starts every binary so.
std::vector<std::string> ProgramCommand(const std::string& binary);
// The same as one command for a shell, each word in single quotes.
std::string ProgramShellCommand(const std::string& binary);

// The uid and gid of BinaryRun::drop_privileges.
constexpr int kUnprivilegedId = 65534;

// True when BinaryRun::drop_privileges takes effect (the tests run as root).
bool CanDropPrivileges();

// Empty when a child dropped to the unprivileged user can run in `tree`:
// the tests run as root, and that user may enter `tree` and every directory
// above it, and the directory of the program's copy. Otherwise one line that
// says why not, for a skip.
std::string WhyNoUnprivilegedRun(const std::string& tree);

// A fresh directory under $TMPDIR (or /tmp), removed with all it holds when
// the object goes away.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes a file under the directory (relative path), making its parents.
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  void MakeDir(const std::string& relative) const;
  // Reads a file under the directory; empty when it cannot be read.
  std::string ReadFile(const std::string& relative) const;
  // Every file and directory below, as relative paths, sorted.
  std::vector<std::string> List() const;
  // Lets everyone enter and read everything below (for a child that drops
  // its privileges).
  void OpenToEveryone() const;

 private:
  std::string path_;
};

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_RUN_BINARY_H_
