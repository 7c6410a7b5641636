#ifndef LOGTALLY_PLATFORM_POSIX_POSIX_FILES_H_
#define LOGTALLY_PLATFORM_POSIX_POSIX_FILES_H_

#include <sys/types.h>

#include "platform/dos_file_system.h"
#include "platform/dos_path.h"
#include "platform/posix/link_owners.h"
#include "platform/posix/listing_cache.h"
#include "platform/posix/posix_output.h"
#include "platform/platform.h"

namespace logtally {

// What a host file of this mode is, as an input's refusal names it.
FileKind PosixFileKind(mode_t mode);

// The POSIX host's primitives. Each directory is listed at most once, and
// again after a file is created or deleted in it (ListingCache; the run
// makes one file system). Deny-write sharing is an open file description
// read lock on the whole file, taken without waiting and held until the
// file is closed. A symbolic link on the way that belongs to neither the
// run's user nor root is refused (LinkOwnerCheck) with error 5.
class PosixHost : public HostFileSystem {
 public:
  std::string CurrentDirectory() override;
  Status Look(const HostPath& path, FileOperation operation, std::optional<FileKind>* what) override;
  Status List(const HostPath& directory, Listing which, std::vector<std::string>* names) override;
  Status OpenInput(const HostPath& path, ShareMode share, std::unique_ptr<InputFile>* file) override;
  bool CanWrite(const HostPath& path) override;
  Status LockDirectory(const HostPath& directory, std::unique_ptr<DirectoryLock>* lock) override {
    return output_.Lock(directory.text(), lock);
  }
  Status ResolveOutput(const HostPath& path, OutputTarget* target) override {
    return output_.Resolve(path.text(), target);
  }
  Status CreateExclusive(const std::string& path, const OutputTarget& like,
                         std::unique_ptr<OutputFile>* file) override {
    return output_.CreateExclusive(path, like, file);
  }
  Status OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) override {
    return output_.OpenInPlace(target, file);
  }
  Status HardLink(const std::string& existing, const std::string& link,
                  const std::string& name) override {
    return output_.HardLink(existing, link, name);
  }
  Status RenameOver(const std::string& from, const std::string& to, const std::string& name,
                    bool* held) override {
    return output_.RenameOver(from, to, name, held);
  }
  Status RemoveFile(const std::string& path, const std::string& name) override {
    return output_.RemoveFile(path, name);
  }
  Status SyncDirectory(const std::string& directory, const std::string& name) override {
    return output_.SyncDirectory(directory, name);
  }
  uint64_t UniqueNumber() override { return output_.UniqueNumber(); }
  // mkdir(2), one level; an existing directory is no error.
  Status MakeDirectory(const HostPath& path) override;
  Links CheckLinks(const HostPath& path, FileOperation operation, Status* why) override;
  // realpath(3).
  std::optional<std::string> RealDirectory(const std::string& directory) override;

  // How many directories have been listed, for the tests.
  int listings_made() const { return listings_.listings_made(); }

 private:
  ListingCache listings_;
  LinkOwnerCheck links_;
  PosixOutputPrimitives output_{&listings_};
};

// The DOS layer over the POSIX host, as the run makes it: drive X: is the
// host directory `drives` gives (the run's: LOGTALLY_DRIVE_X).
class PosixFileSystem : public PosixHost, public DosFileSystem {
 public:
  explicit PosixFileSystem(DriveMap drives)
      : DosFileSystem(static_cast<PosixHost&>(*this), std::move(drives)) {}
  using DosFileSystem::CanWrite;
  using DosFileSystem::LockDirectory;
  using DosFileSystem::OpenInput;
  using DosFileSystem::PathText;
  using DosFileSystem::ResolveOutput;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_POSIX_FILES_H_
