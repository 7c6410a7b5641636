#include "e2e/binary_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

namespace logtally::e2e {

namespace {

std::string ReadAll(int fd) {
  std::string text;
  ::lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
  return text;
}

int TempFile() {
  char name[] = "/tmp/logtally-e2e-out.XXXXXX";
  int fd = ::mkstemp(name);
  if (fd >= 0) ::unlink(name);
  return fd;
}

}  // namespace

bool CanDropPrivileges() { return ::geteuid() == 0; }

RunResult RunBinary(const std::string& binary, const RunOptions& options) {
  RunResult result;
  std::vector<char*> argv = {const_cast<char*>(binary.c_str()), nullptr};
  std::vector<char*> envp;
  for (const std::string& entry : options.env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  int out_fd = TempFile();
  int err_fd = TempFile();
  int pipe_fds[2] = {-1, -1};
  if (options.stdout_mode == StdoutMode::kBrokenPipe ||
      options.stdout_mode == StdoutMode::kReadOneByte) {
    if (::pipe(pipe_fds) != 0) return result;
    // With no reader at all, every write fails at once.
    if (options.stdout_mode == StdoutMode::kBrokenPipe) {
      ::close(pipe_fds[0]);
      pipe_fds[0] = -1;
    }
  }

  pid_t pid = ::fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here on.
    if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
    switch (options.stdout_mode) {
      case StdoutMode::kCapture: ::dup2(out_fd, 1); break;
      case StdoutMode::kClosed: ::close(1); break;
      default: ::dup2(pipe_fds[1], 1); break;
    }
    ::dup2(err_fd, 2);
    int null_in = ::open("/dev/null", O_RDONLY);
    if (null_in >= 0) ::dup2(null_in, 0);
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
    // The default signal actions, as a shell gives them.
    ::signal(SIGPIPE, SIG_DFL);
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) ::_exit(126);
    if (options.drop_privileges) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
        ::_exit(125);
    }
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  if (pid < 0) return result;

  if (options.stdout_mode == StdoutMode::kReadOneByte) {
    char byte;
    ssize_t got;
    do got = ::read(pipe_fds[0], &byte, 1);
    while (got < 0 && errno == EINTR);
    ::close(pipe_fds[0]);
  }
  if (options.while_running) options.while_running(pid);

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
  int status = 0;
  struct rusage usage = {};
  while (true) {
    pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    if (std::chrono::steady_clock::now() > deadline) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  result.max_rss_kb = usage.ru_maxrss;
  if (options.stdout_mode == StdoutMode::kCapture) result.out = ReadAll(out_fd);
  result.err = ReadAll(err_fd);
  ::close(out_fd);
  ::close(err_fd);
  return result;
}

}  // namespace logtally::e2e
