#ifndef LOGTALLY_TESTS_SUPPORT_FAULTING_FILES_H_
#define LOGTALLY_TESTS_SUPPORT_FAULTING_FILES_H_

// A file system that hands every operation on to another one and counts it
// on the way: its own operations (IsFile, OpenInput, CreateOutput,
// LockDirectory, Remove) and those of the files it hands out (Read, Seek,
// Write, Commit, Revert). The operation numbered `fail_at` (from 1) is not
// handed on: it fails as the host would fail it with `fail_errno`.

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace logtally {

class FaultingFileSystem : public FileSystem {
 public:
  enum class Operation {
    kIsFile,
    kOpenInput,
    kRead,
    kSeek,
    kCreateOutput,
    kWrite,
    kCommit,
    kRevert,
    kLockDirectory,
    kRemove,
  };
  struct Done {
    Operation operation;
    std::string name;  // the DOS path, or the name of the file operated on
  };

  explicit FaultingFileSystem(FileSystem& inner) : inner_(inner) {}

  // The host errors an operation can meet.
  static std::vector<int> ErrorsOf(Operation operation);
  static const char* NameOf(Operation operation);

  bool IsFile(std::string_view dos_path) override;
  Status OpenInput(std::string_view dos_path, ShareMode share,
                   std::unique_ptr<InputFile>* file) override;
  Status CreateOutput(std::string_view dos_path, std::unique_ptr<OutputFile>* file) override;
  Status LockDirectory(std::string_view dos_dir, std::unique_ptr<DirectoryLock>* lock) override;
  Status Remove(std::string_view dos_path) override;
  // Passed through and not counted: the run itself never asks these.
  void MapDrive(char drive, std::string dir) override { inner_.MapDrive(drive, std::move(dir)); }
  Status ListDirectory(std::string_view dos_path, std::vector<std::string>* names) override {
    return inner_.ListDirectory(dos_path, names);
  }
  bool CanWrite(std::string_view dos_path) override { return inner_.CanWrite(dos_path); }
  // Handed on, not counted: it opens nothing and only tells a stop's line.
  HostLocation Locate(std::string_view dos_path) override { return inner_.Locate(dos_path); }

  // Counts one operation; true when it is the one to fail, which sets
  // `failure` to what it fails with.
  bool Fails(Operation operation, const std::string& name);

  // Every operation so far, in order.
  std::vector<Done> done;
  size_t fail_at = 0;  // 0: none fails
  int fail_errno = 0;
  // What the failed operation returned (ok until one failed).
  Status failure;
  bool failed = false;

 private:
  FileSystem& inner_;
};

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_FAULTING_FILES_H_
