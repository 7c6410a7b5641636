#ifndef LOGTALLY_TESTS_SUPPORT_FAULTING_FILES_H_
#define LOGTALLY_TESTS_SUPPORT_FAULTING_FILES_H_

// A file system that hands every operation on to another one and counts it
// on the way: its own operations (the run's lookups and opens, and every
// primitive the replacement of the report files is made of) and those of
// the files it hands out (Read, Seek, Write, Sync, Reserve, Close). The operation
// numbered `fail_at` (from 1) is not handed on: it fails as the host would
// fail it with `fail_errno`. It and the files it hands out may be used
// from several threads at once.

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/forwarding_file_system.h"

namespace logtally {

class FaultingFileSystem : public ForwardingFileSystem {
 public:
  enum class Operation {
    kIsFile,
    kOpenInput,
    kRead,
    kSeek,
    kResolveOutput,
    kCreateExclusive,
    kOpenInPlace,
    kWrite,
    kSync,
    kReserve,
    kClose,
    kHardLink,
    kRename,
    kRemoveFile,
    kSyncDirectory,
    kListFiles,
    kLockDirectory,
    kRemove,
  };
  struct Done {
    Operation operation;
    std::string name;  // the DOS path, or the name of the file operated on
    std::thread::id thread = std::this_thread::get_id();  // the thread that did it
  };
  // A fault aimed at one file whatever the others do meanwhile: its `nth`
  // operation `operation` (from 1) fails.
  struct Aim {
    Operation operation;
    std::string name;
    size_t nth;
  };

  explicit FaultingFileSystem(FileSystem& inner)
      : ForwardingFileSystem(inner), host_(*this, inner.host()) {}

  // The host errors an operation can meet.
  static std::vector<int> ErrorsOf(Operation operation);
  static const char* NameOf(Operation operation);

  FileState IsFile(DosPath dos_path) override;
  Status OpenInput(DosPath dos_path, ShareMode share,
                   std::unique_ptr<InputFile>* file) override;
  Status LockDirectory(DosPath dos_dir, std::unique_ptr<DirectoryLock>* lock) override;
  Status ResolveOutput(DosPath dos_path, OutputTarget* target) override;
  // The host's primitives below (host()), counted the same way.
  virtual Status CreateExclusive(const std::string& path, const OutputTarget& like,
                         std::unique_ptr<OutputFile>* file);
  virtual Status OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file);
  virtual Status HardLink(const std::string& existing, const std::string& link,
                  const std::string& name);
  virtual Status RenameOver(const std::string& from, const std::string& to, const std::string& name,
                    bool* held);
  virtual Status RemoveFile(const std::string& path, const std::string& name);
  virtual Status SyncDirectory(const std::string& directory, const std::string& name);
  virtual Status ListFiles(const std::string& directory, std::vector<std::string>* names);
  Status Remove(DosPath dos_path) override;
  HostFileSystem& host() override { return host_; }
  // Handed on and not counted (ForwardingFileSystem): what only the set-up
  // check asks, the drive map, Locate (it opens nothing and only tells a
  // stop's line) and the numbers of new names.

  // Counts one operation; true when it is the one to fail, which sets
  // `failure` (and `*failed_with`, when given) to what it fails with.
  bool Fails(Operation operation, const std::string& name, Status* failed_with = nullptr);

  // Every operation so far, in order.
  std::vector<Done> done;
  size_t fail_at = 0;  // 0: none fails
  // Further operations that fail the same way, for faults in a row.
  std::vector<size_t> also_fail_at;
  std::vector<Aim> aims;  // these fail too
  int fail_errno = 0;
  // What the failed operation returned (ok until one failed).
  Status failure;
  bool failed = false;

 private:
  // The primitives of the replacement, each handed to the counting one of
  // FaultingFileSystem; the rest goes on to the inner host.
  class Host : public ForwardingHostFileSystem {
   public:
    Host(FaultingFileSystem& faults, HostFileSystem& inner) : ForwardingHostFileSystem(inner), faults_(faults) {}
    Status CreateExclusive(const std::string& path, const OutputTarget& like,
                           std::unique_ptr<OutputFile>* file) override {
      return faults_.CreateExclusive(path, like, file);
    }
    Status OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) override {
      return faults_.OpenInPlace(target, file);
    }
    Status HardLink(const std::string& existing, const std::string& link, const std::string& name) override {
      return faults_.HardLink(existing, link, name);
    }
    Status RenameOver(const std::string& from, const std::string& to, const std::string& name,
                      bool* held) override {
      return faults_.RenameOver(from, to, name, held);
    }
    Status RemoveFile(const std::string& path, const std::string& name) override {
      return faults_.RemoveFile(path, name);
    }
    Status SyncDirectory(const std::string& directory, const std::string& name) override {
      return faults_.SyncDirectory(directory, name);
    }
    Status List(const HostPath& directory, Listing which, std::vector<std::string>* names) override {
      if (which == Listing::kRegularFiles) return faults_.ListFiles(directory.text(), names);
      return ForwardingHostFileSystem::List(directory, which, names);
    }
    HostFileSystem& inner_host() { return inner(); }

   private:
    FaultingFileSystem& faults_;
  };

  std::mutex counting_;
  Host host_;
};

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_FAULTING_FILES_H_
