#ifndef LOGTALLY_PLATFORM_POSIX_POSIX_FILES_H_
#define LOGTALLY_PLATFORM_POSIX_POSIX_FILES_H_

#include <sys/types.h>

#include "platform/dos_path.h"
#include "platform/posix/link_owners.h"
#include "platform/posix/listing_cache.h"
#include "platform/posix/posix_output.h"
#include "platform/platform.h"

namespace logtally {

// What a host file of this mode is, as an input's refusal names it.
FileKind PosixFileKind(mode_t mode);

// The host file system. DOS paths are translated and resolved by dos_path.h,
// each directory listed at most once, and again after a file is created or
// deleted in it (ListingCache; the run makes one file system). Deny-write sharing is an
// open file description read lock on the whole file, taken without waiting
// and held until the file is closed. A host that fails to answer on the way
// to a file (a stat or a listing failing with EIO, EMFILE, ENOMEM...) fails
// the operation with that failure: it is never taken for an absent name. A
// symbolic link on the way that belongs to neither the run's user nor root
// is refused (LinkOwnerCheck) with error 5.
class PosixFileSystem : public FileSystem {
 public:
  explicit PosixFileSystem(DriveMap drives) : drives_(std::move(drives)) {}

  FileState IsFile(std::string_view dos_path) override;
  Status OpenInput(std::string_view dos_path, ShareMode share,
                   std::unique_ptr<InputFile>* file) override;
  Status LockDirectory(std::string_view dos_dir, std::unique_ptr<DirectoryLock>* lock) override;
  Status ResolveOutput(std::string_view dos_path, OutputTarget* target) override;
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
  Status ListFiles(const std::string& directory, std::vector<std::string>* names) override {
    return output_.ListFiles(directory, names);
  }
  uint64_t UniqueNumber() override { return output_.UniqueNumber(); }
  Status Remove(std::string_view dos_path) override;
  void MapDrive(char drive, std::string host_directory) override;
  Status ListDirectory(std::string_view dos_path, std::vector<std::string>* names) override;
  Status MakeDirectory(std::string_view dos_path) override;
  bool CanWrite(std::string_view dos_path) override;
  // The drive map is told by the variables of kDriveVariable.
  HostLocation Locate(std::string_view dos_path) override;

  // The resolved host path of a DOS path, or nullopt for an unmapped drive.
  std::optional<std::string> HostPath(std::string_view dos_path) const;

 private:
  DriveMap drives_;
  DriveOverrides overrides_;
  // overrides_ over drives_.
  DriveMap Drives() const { return overrides_.Over(drives_); }
  // The resolved host path of `dos_path` into *host, or the failure the
  // resolution met (in `operation`'s words); a listing denied on the way
  // goes to *denied when given. An unmapped drive is ENOENT.
  Status Resolve(std::string_view dos_path, FileOperation operation, std::string* host,
                 Status* denied = nullptr);
  // Resolve, then the owners of the links on the way.
  Status ResolveFollowing(std::string_view dos_path, FileOperation operation, std::string* host);
  // The drive that holds the current directory, found once when a path
  // first needs it (a path rooted with "\" and no drive).
  std::optional<char> CurrentDrive() const;
  mutable std::optional<std::optional<char>> current_drive_;
  ListingCache listings_;
  LinkOwnerCheck links_;
  PosixOutputPrimitives output_{&listings_};
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_POSIX_FILES_H_
