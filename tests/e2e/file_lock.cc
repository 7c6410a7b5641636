#include "e2e/file_lock.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace logtally::e2e {

HeldWriteLock::HeldWriteLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) return;
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
    ::close(fd_);
    fd_ = -1;
  }
}

void HeldWriteLock::Release() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

OpenWatcher::OpenWatcher(const std::string& path) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_CLOSE_NOWRITE);
}

OpenWatcher::~OpenWatcher() {
  if (fd_ >= 0) ::close(fd_);
}

void OpenWatcher::Drain(int timeout_ms) {
  struct pollfd p = {fd_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  alignas(struct inotify_event) char buffer[4096];
  ssize_t n;
  while ((n = ::read(fd_, buffer, sizeof buffer)) > 0) {
    for (char* at = buffer; at < buffer + n;) {
      auto* event = reinterpret_cast<struct inotify_event*>(at);
      if (event->mask & IN_OPEN) ++opens_;
      if (event->mask & IN_CLOSE_NOWRITE) ++read_only_closes_;
      at += sizeof(struct inotify_event) + event->len;
    }
  }
}

bool OpenWatcher::WaitForReadOnlyClose(pid_t pid, int timeout_ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (read_only_closes_ == 0 && std::chrono::steady_clock::now() < deadline) {
    Drain(1);
    siginfo_t info = {};
    // Still running? (WNOWAIT leaves the child to be reaped by its runner.)
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
      break;
  }
  return read_only_closes_ > 0;
}

int OpenWatcher::Opens() {
  Drain(0);
  return opens_;
}

}  // namespace logtally::e2e
