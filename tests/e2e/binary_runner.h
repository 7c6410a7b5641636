#ifndef LOGTALLY_TESTS_E2E_BINARY_RUNNER_H_
#define LOGTALLY_TESTS_E2E_BINARY_RUNNER_H_

// Runs the real program as a child process with a clean environment and
// reports how it ended: exit code, standard output and error, peak memory.

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace logtally::e2e {

enum class StdoutMode {
  kCapture,      // into a file, read back afterwards
  kClosed,       // descriptor 1 closed, as with ">&-"
  kBrokenPipe,   // a pipe whose reader is gone before the first write
  kReadOneByte,  // a pipe whose reader takes one byte and goes, as "| head -c1"
};

struct RunOptions {
  std::vector<std::string> env;  // "NAME=value", the whole environment
  std::string cwd;
  StdoutMode stdout_mode = StdoutMode::kCapture;
  // Run as user and group 65534 (nobody), with no supplementary groups.
  bool drop_privileges = false;
  int timeout_seconds = 120;
  // Called in the parent once the child runs; the child is waited for after.
  std::function<void(pid_t)> while_running;
};

struct RunResult {
  int exit_code = -1;   // -1 when the child did not exit normally
  int signal = 0;       // the signal that ended it, if any
  bool timed_out = false;
  std::string out;      // standard output (kCapture only)
  std::string err;      // standard error
  long max_rss_kb = 0;  // the child's peak resident memory
};

RunResult RunBinary(const std::string& binary, const RunOptions& options);

// True when the tests may drop privileges (they run as root).
bool CanDropPrivileges();

}  // namespace logtally::e2e

#endif  // LOGTALLY_TESTS_E2E_BINARY_RUNNER_H_
