#ifndef LOGTALLY_TESTS_E2E_FILE_LOCK_H_
#define LOGTALLY_TESTS_E2E_FILE_LOCK_H_

// What another program does to an input file while the run reads it: holds
// it open for writing under a write lock, and watches who opens it.

#include <sys/types.h>

#include <string>

namespace logtally::e2e {

// An open-file-description write lock on the whole file, as a writer that
// has the file open holds it; a deny-write open fails against it.
class HeldWriteLock {
 public:
  explicit HeldWriteLock(const std::string& path);
  ~HeldWriteLock() { Release(); }
  HeldWriteLock(const HeldWriteLock&) = delete;
  HeldWriteLock& operator=(const HeldWriteLock&) = delete;

  bool held() const { return fd_ >= 0; }
  void Release();

 private:
  int fd_ = -1;
};

// Counts the opens of one file by anybody (inotify).
class OpenWatcher {
 public:
  explicit OpenWatcher(const std::string& path);
  ~OpenWatcher();
  OpenWatcher(const OpenWatcher&) = delete;
  OpenWatcher& operator=(const OpenWatcher&) = delete;

  bool watching() const { return watch_ >= 0; }
  // Waits until some opener has opened and closed the file again without
  // writing (an attempt that was refused its lock closes at once), or until
  // `pid` has ended, or a timeout. True when such a close was seen.
  bool WaitForReadOnlyClose(pid_t pid, int timeout_ms);
  // All opens seen so far (the pending events read first).
  int Opens();

 private:
  void Drain(int timeout_ms);

  int fd_ = -1;
  int watch_ = -1;
  int opens_ = 0;
  int read_only_closes_ = 0;
};

}  // namespace logtally::e2e

#endif  // LOGTALLY_TESTS_E2E_FILE_LOCK_H_
