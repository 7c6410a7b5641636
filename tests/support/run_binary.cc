#include "support/run_binary.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <thread>

namespace logtally {

namespace fs = std::filesystem;

namespace {

std::string TempBase() {
  const char* base = std::getenv("TMPDIR");
  return base != nullptr && *base != 0 ? base : "/tmp";
}

// An anonymous file for one captured stream; -1 when it cannot be made.
int CaptureFile() {
  std::string pattern = TempBase() + "/logtally-run-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.data());
  return fd;
}

std::string ReadAll(int fd) {
  std::string text;
  if (fd < 0) return text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  return text;
}

void WriteText(int fd, const char* text) {
  ssize_t ignored = ::write(fd, text, std::strlen(text));
  (void)ignored;
}

// In the child: writes what failed to the failure pipe and ends with 127.
[[noreturn]] void ChildFail(int fd, const char* what) {
  const char* reason = std::strerror(errno);
  WriteText(fd, what);
  WriteText(fd, ": ");
  WriteText(fd, reason);
  ::_exit(127);
}

void CloseAll(std::initializer_list<int> fds) {
  for (int fd : fds)
    if (fd >= 0) ::close(fd);
}

// The first of `path` and the directories above it that other users may
// not enter, with its mode; empty when there is none.
std::string ClosedToOthers(const std::string& path) {
  std::error_code error;
  fs::path dir = fs::absolute(path, error);
  for (;;) {
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0) return dir.string() + ": " + std::strerror(errno);
    if (S_ISDIR(st.st_mode) && (st.st_mode & S_IXOTH) == 0) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", unsigned(st.st_mode & 07777));
      return dir.string() + " (mode " + mode + ")";
    }
    if (dir == dir.root_path() || dir.parent_path() == dir) return "";
    dir = dir.parent_path();
  }
}

// The folder of the programs' copies that an unprivileged child runs; it
// goes away when the tests end.
const TempDir& CopiesFolder() {
  static const TempDir folder;
  static const bool opened = [] {
    std::error_code error;
    fs::permissions(folder.path(), fs::perms(0755), error);
    return !error;
  }();
  (void)opened;
  return folder;
}

// A copy of `binary` that everyone may run, made once per binary; empty
// when it cannot be made.
std::string UnprivilegedCopy(const std::string& binary) {
  static std::map<std::string, std::string> copies;
  auto found = copies.find(binary);
  if (found != copies.end()) return found->second;
  const TempDir& folder = CopiesFolder();
  if (folder.path().empty()) return "";
  std::error_code error;
  std::string copy = folder.path() + "/" + std::to_string(copies.size()) + "-" +
                     fs::path(binary).filename().string();
  fs::copy_file(binary, copy, fs::copy_options::overwrite_existing, error);
  if (error) return "";
  fs::permissions(copy, fs::perms(0755), error);
  return copies[binary] = copy;
}

#ifdef LOGTALLY_TEST_EMULATOR
// The machine an ELF file is for (its e_machine); 0 for any other file.
int ElfMachine(const std::string& path) {
  unsigned char header[20] = {};
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) ||
      std::memcmp(header, "\x7f" "ELF", 4) != 0)
    return 0;
  return header[5] == 2 ? header[18] << 8 | header[19] : header[19] << 8 | header[18];
}
#endif

}  // namespace

std::vector<std::string> ProgramCommand(const std::string& binary) {
  std::vector<std::string> words;
#ifdef LOGTALLY_TEST_EMULATOR
  // The emulator shows the suite's own program as /proc/self/exe; a host
  // tool (strace, binkd, mkfs) is for another machine and runs as it is.
  static const int target = ElfMachine("/proc/self/exe");
  if (target != 0 && ElfMachine(binary) == target) {
    std::istringstream emulator(LOGTALLY_TEST_EMULATOR);
    for (std::string word; emulator >> word;) words.push_back(word);
  }
#endif
  words.push_back(binary);
  return words;
}

std::string ProgramShellCommand(const std::string& binary) {
  std::string command;
  for (const std::string& word : ProgramCommand(binary)) {
    if (!command.empty()) command += ' ';
    command += '\'';
    for (char c : word) command += c == '\'' ? std::string("'\\''") : std::string(1, c);
    command += '\'';
  }
  return command;
}

bool CanDropPrivileges() { return ::geteuid() == 0; }

std::string WhyNoUnprivilegedRun(const std::string& tree) {
  if (!CanDropPrivileges()) return "not running as root: cannot run the program as another user";
  for (const std::string& dir : {tree, CopiesFolder().path()}) {
    if (dir.empty()) return "no temporary directory for the program's copy";
    std::string closed = ClosedToOthers(dir);
    if (!closed.empty())
      return "uid " + std::to_string(kUnprivilegedId) + " cannot reach " + dir + ": " + closed +
             " is closed to other users; set TMPDIR to a directory open to them";
  }
  return "";
}

BinaryResult RunBinary(const BinaryRun& run) {
  BinaryResult result;
  bool drop = run.drop_privileges && CanDropPrivileges();
  std::string binary = drop ? UnprivilegedCopy(run.binary) : run.binary;
  if (binary.empty()) {
    result.failure = "cannot copy " + run.binary + " for the unprivileged user";
    return result;
  }
  // Everything the child needs is made before the fork.
  std::vector<std::string> command = ProgramCommand(binary);
  std::vector<char*> argv;
  for (const std::string& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  for (const std::string& arg : run.args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& var : run.env) envp.push_back(const_cast<char*>(var.c_str()));
  envp.push_back(nullptr);

  // Captured streams go to files, so that a child writing much never waits
  // on the parent (which may be busy in while_running).
  int out_fd = CaptureFile();
  int err_fd = CaptureFile();
  int fail_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  bool piped = run.stdout_mode == StdoutMode::kBrokenPipe ||
               run.stdout_mode == StdoutMode::kReadOneByte;
  if (out_fd < 0 || err_fd < 0 || ::pipe2(fail_pipe, O_CLOEXEC) != 0 ||
      (piped && ::pipe2(out_pipe, O_CLOEXEC) != 0)) {
    result.failure = std::string("capture: ") + std::strerror(errno);
    CloseAll({out_fd, err_fd, fail_pipe[0], fail_pipe[1], out_pipe[0], out_pipe[1]});
    return result;
  }
  // With no reader at all, every write fails at once.
  if (run.stdout_mode == StdoutMode::kBrokenPipe) {
    ::close(out_pipe[0]);
    out_pipe[0] = -1;
  }

  pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    int fail_fd = fail_pipe[1];
    int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd < 0 || ::dup2(null_fd, 0) < 0) ChildFail(fail_fd, "stdin");
    switch (run.stdout_mode) {
      case StdoutMode::kCapture:
        if (::dup2(out_fd, 1) < 0) ChildFail(fail_fd, "stdout");
        break;
      case StdoutMode::kClosed: ::close(1); break;
      case StdoutMode::kFullDevice: {
        int full_fd = ::open("/dev/full", O_WRONLY);
        if (full_fd < 0 || ::dup2(full_fd, 1) < 0) ChildFail(fail_fd, "stdout");
        break;
      }
      default:
        if (::dup2(out_pipe[1], 1) < 0) ChildFail(fail_fd, "stdout");
        break;
    }
    if (::dup2(err_fd, 2) < 0) ChildFail(fail_fd, "stderr");
    for (int fd = 3; fd < 1024; ++fd)
      if (fd != fail_fd) ::close(fd);
    ::signal(SIGPIPE, SIG_DFL);
    ::signal(SIGXFSZ, SIG_DFL);
    for (auto [resource, bytes] : {std::pair{RLIMIT_FSIZE, run.file_size_limit},
                                   std::pair{RLIMIT_AS, run.address_space_limit}}) {
      if (bytes < 0) continue;
      struct rlimit limit = {rlim_t(bytes), rlim_t(bytes)};
      if (::setrlimit(resource, &limit) != 0) ChildFail(fail_fd, "setrlimit");
    }
    if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0) ChildFail(fail_fd, "chdir");
    if (drop) {
      if (::setgroups(0, nullptr) != 0) ChildFail(fail_fd, "setgroups");
      if (::setgid(kUnprivilegedId) != 0) ChildFail(fail_fd, "setgid");
      if (::setuid(kUnprivilegedId) != 0) ChildFail(fail_fd, "setuid");
    }
    ::execve(argv[0], argv.data(), envp.data());
    ChildFail(fail_fd, "exec");
  }
  CloseAll({fail_pipe[1], out_pipe[1]});
  if (pid < 0) {
    result.failure = std::string("fork: ") + std::strerror(errno);
    CloseAll({out_fd, err_fd, fail_pipe[0], out_pipe[0]});
    return result;
  }

  // The failure pipe ends at the exec (close-on-exec) or at the child's end.
  char buffer[512];
  ssize_t n;
  while ((n = ::read(fail_pipe[0], buffer, sizeof buffer)) != 0) {
    if (n > 0) {
      result.failure.append(buffer, size_t(n));
    } else if (errno != EINTR) {
      break;
    }
  }
  ::close(fail_pipe[0]);

  if (run.stdout_mode == StdoutMode::kReadOneByte) {
    char byte;
    ssize_t got;
    do got = ::read(out_pipe[0], &byte, 1);
    while (got < 0 && errno == EINTR);
    ::close(out_pipe[0]);
  }
  if (run.while_running) run.while_running(pid);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeout_ms);
  int status = 0;
  struct rusage usage = {};
  for (;;) {
    pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.max_rss_kb = usage.ru_maxrss;
  if (result.timed_out) result.failure += "killed after " + std::to_string(run.timeout_ms) + " ms";
  if (run.stdout_mode == StdoutMode::kCapture) result.out = ReadAll(out_fd);
  result.err = ReadAll(err_fd);
  CloseAll({out_fd, err_fd});
  return result;
}

TempDir::TempDir() {
  std::string pattern = TempBase() + "/logtally-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
  // Every permission given back first: a test may have taken some away, and
  // a directory without them cannot be emptied by a user other than root.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  for (auto it = fs::recursive_directory_iterator(path_, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored))
    if (!it->is_symlink()) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void TempDir::WriteFile(const std::string& relative, const std::string& bytes) const {
  fs::path file = fs::path(path_) / relative;
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

void TempDir::MakeDir(const std::string& relative) const {
  fs::create_directories(fs::path(path_) / relative);
}

std::string TempDir::ReadFile(const std::string& relative) const {
  std::ifstream in(fs::path(path_) / relative, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> TempDir::List() const {
  std::vector<std::string> names;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(path_, error);
       it != fs::recursive_directory_iterator(); it.increment(error))
    names.push_back(fs::relative(it->path(), path_).string());
  std::sort(names.begin(), names.end());
  return names;
}

void TempDir::OpenToEveryone() const {
  std::error_code error;
  auto open_up = [&](const fs::path& p, bool is_dir) {
    fs::permissions(p, is_dir ? fs::perms(0755) : fs::perms(0644), fs::perm_options::add, error);
  };
  open_up(path_, true);
  for (auto it = fs::recursive_directory_iterator(path_, error);
       it != fs::recursive_directory_iterator(); it.increment(error))
    if (!it->is_symlink()) open_up(it->path(), it->is_directory());
}

}  // namespace logtally
