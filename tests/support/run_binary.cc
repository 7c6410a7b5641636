#include "support/run_binary.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace logtally {

namespace fs = std::filesystem;

namespace {

// Writes a failure text to the pipe and ends the child with code 127.
[[noreturn]] void ChildFail(int fd, const char* what) {
  std::string text = std::string(what) + ": " + std::strerror(errno);
  ssize_t ignored = ::write(fd, text.data(), text.size());
  (void)ignored;
  ::_exit(127);
}

}  // namespace

BinaryResult RunBinary(const BinaryRun& run) {
  BinaryResult result;
  int out_pipe[2], err_pipe[2], fail_pipe[2];
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0 ||
      ::pipe2(fail_pipe, O_CLOEXEC) != 0) {
    result.failure = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  // Everything the child needs is made before the fork.
  std::vector<char*> argv = {const_cast<char*>(run.binary.c_str()), nullptr};
  std::vector<char*> envp;
  for (const std::string& var : run.env) envp.push_back(const_cast<char*>(var.c_str()));
  envp.push_back(nullptr);
  bool drop = run.drop_privileges && ::geteuid() == 0;

  pid_t pid = ::fork();
  if (pid < 0) {
    result.failure = std::string("fork: ") + std::strerror(errno);
    return result;
  }
  if (pid == 0) {
    int null_fd = ::open("/dev/null", O_RDONLY);
    if (null_fd < 0 || ::dup2(null_fd, 0) < 0 || ::dup2(out_pipe[1], 1) < 0 ||
        ::dup2(err_pipe[1], 2) < 0)
      ChildFail(fail_pipe[1], "redirect");
    if (!run.cwd.empty() && ::chdir(run.cwd.c_str()) != 0) ChildFail(fail_pipe[1], "chdir");
    if (drop) {
      if (::setgroups(0, nullptr) != 0) ChildFail(fail_pipe[1], "setgroups");
      if (::setgid(kUnprivilegedId) != 0) ChildFail(fail_pipe[1], "setgid");
      if (::setuid(kUnprivilegedId) != 0) ChildFail(fail_pipe[1], "setuid");
    }
    ::execve(run.binary.c_str(), argv.data(), envp.data());
    ChildFail(fail_pipe[1], "exec");
  }
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  ::close(fail_pipe[1]);

  struct Stream {
    int fd;
    std::string* text;
  };
  Stream streams[] = {
      {out_pipe[0], &result.out}, {err_pipe[0], &result.err}, {fail_pipe[0], &result.failure}};
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.timeout_ms);
  bool killed = false;
  for (;;) {
    std::vector<pollfd> fds;
    for (const Stream& s : streams)
      if (s.fd >= 0) fds.push_back({s.fd, POLLIN, 0});
    if (fds.empty()) break;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now())
                    .count();
    if (left <= 0) {
      ::kill(pid, SIGKILL);
      killed = true;
      break;
    }
    int ready = ::poll(fds.data(), fds.size(), int(left));
    if (ready < 0 && errno != EINTR) break;
    for (const pollfd& p : fds) {
      if (p.revents == 0) continue;
      for (Stream& s : streams) {
        if (s.fd != p.fd) continue;
        char buffer[4096];
        ssize_t n = ::read(s.fd, buffer, sizeof buffer);
        if (n > 0) {
          s.text->append(buffer, size_t(n));
        } else if (n == 0 || errno != EINTR) {
          ::close(s.fd);
          s.fd = -1;
        }
      }
    }
  }
  for (const Stream& s : streams)
    if (s.fd >= 0) ::close(s.fd);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.exit_code = 128 + WTERMSIG(status);
  if (killed) result.failure += "killed after " + std::to_string(run.timeout_ms) + " ms";
  return result;
}

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/logtally-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) != nullptr) path_ = name.data();
}

TempDir::~TempDir() {
  if (path_.empty()) return;
  std::error_code ignored;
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
