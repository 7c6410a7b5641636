#ifndef LOGTALLY_TESTS_PLATFORM_WINDOWS_FILE_HOLDER_H_
#define LOGTALLY_TESTS_PLATFORM_WINDOWS_FILE_HOLDER_H_

// Another program holding a file open: hold_file.exe (tools/windows/), the
// program built beside the tests, started as a process of its own, so that
// Windows (or wine's server) keeps the share modes between two programs as
// it does between a caller's node and the run.

#include <string>

namespace logtally {

class FileHolder {
 public:
  // Opens `path` in another process with `access` ("r", "w", "rw") and
  // `share` (any of "r", "w", "d", or "-"), as hold_file.exe takes them;
  // returns once the file is open there, or the open failed (held() is
  // then false and error() the Windows error).
  FileHolder(const std::wstring& path, const char* access, const char* share);
  ~FileHolder();  // lets go
  FileHolder(const FileHolder&) = delete;
  FileHolder& operator=(const FileHolder&) = delete;

  bool held() const { return held_; }
  unsigned long error() const { return error_; }
  // Closes the file and waits for the holder to end.
  void Release();

 private:
  void* process_ = nullptr;  // HANDLEs
  void* input_ = nullptr;    // the holder's standard input: closed, it lets go
  bool held_ = false;
  unsigned long error_ = 0;
};

}  // namespace logtally

#endif  // LOGTALLY_TESTS_PLATFORM_WINDOWS_FILE_HOLDER_H_
