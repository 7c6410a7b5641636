#ifndef LOGTALLY_TESTS_SUPPORT_RUN_BINARY_H_
#define LOGTALLY_TESTS_SUPPORT_RUN_BINARY_H_

// Runs a built program as a child process with a controlled environment and
// captures what it writes and its exit code; and temporary directory trees
// to run it on.

#include <string>
#include <vector>

namespace logtally {

struct BinaryRun {
  std::string binary;
  // The child's whole environment, "NAME=value" each (nothing is inherited).
  std::vector<std::string> env;
  // The child's working directory; empty keeps the current one.
  std::string cwd;
  // Run as the unprivileged user and group 65534 ("nobody"), so that file
  // permissions apply even when the tests run as root. Ignored when the
  // tests do not run as root.
  bool drop_privileges = false;
  // The run is killed after this long.
  int timeout_ms = 30000;
};

struct BinaryResult {
  // The exit code, or 128 + the signal number when the child was killed.
  int exit_code = -1;
  std::string out;
  std::string err;
  // Non-empty when the child could not be started as asked (the fork, the
  // directory change, dropping privileges or the exec failed).
  std::string failure;
};

// Stdin is /dev/null.
BinaryResult RunBinary(const BinaryRun& run);

// The uid and gid of BinaryRun::drop_privileges.
constexpr int kUnprivilegedId = 65534;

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
