#ifndef LOGTALLY_PLATFORM_DOS_FILE_SYSTEM_H_
#define LOGTALLY_PLATFORM_DOS_FILE_SYSTEM_H_

// The DOS layer: the one implementation of FileSystem, over any host's
// primitives (HostFileSystem). It does what DOS names mean on every host:
// the drive map (the host's own, with --drive's drives over it), the
// current drive of a path rooted with "\", the letter case of each name
// (dos_path.h), the NUL rule, and the owners of the links on the way (the
// host says whether it has links). The hosts give only primitives over
// host paths.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/platform.h"

namespace logtally {

class DosFileSystem : public FileSystem {
 public:
  // `drives` is the host's map of the drives (the variables kDriveVariable
  // names); `host` outlives this.
  DosFileSystem(HostFileSystem& host, DriveMap drives);
  DosFileSystem(const DosFileSystem&) = delete;
  // Takes the other's drives of MapDrive; the host and the host's map of
  // the drives stay this one's.
  DosFileSystem& operator=(const DosFileSystem& other) {
    overrides_ = other.overrides_;
    current_drive_.reset();
    return *this;
  }

  FileState IsFile(DosPath dos_path) override;
  Status OpenInput(DosPath dos_path, ShareMode share, std::unique_ptr<InputFile>* file) override;
  Status LockDirectory(DosPath dos_dir, std::unique_ptr<DirectoryLock>* lock) override;
  Status ResolveOutput(DosPath dos_path, OutputTarget* target) override;
  Status Remove(DosPath dos_path) override;
  Status MakeDirectory(DosPath dos_path) override;
  // On a kSlashes host: the drive's trouble (unmapped, a '~' that no shell
  // expanded, a directory that does not exist, no current drive for a path
  // rooted with "\"), else the resolved host path, absolute, and the first
  // directory on its way that does not exist. On a kDos host: a drive that
  // LOGTALLY_DRIVE_X maps to a missing directory, or an unmapped drive the
  // host does not have, else the host's full path (HostFileSystem::Place).
  HostLocation Locate(DosPath dos_path) override;
  void MapDrive(char drive, std::string host_directory) override;
  Status ListDirectory(DosPath dos_path, std::vector<std::string>* names) override;
  bool CanWrite(DosPath dos_path) override;
  std::string PathText(std::string_view path) const override { return host_.PathText(path); }
  HostFileSystem& host() override { return host_; }

  // The resolved host path of a DOS path, or nullopt for an unmapped drive.
  std::optional<std::string> HostPathOf(DosPath dos_path);

 private:
  class Probe;
  // overrides_ over drives_.
  DriveMap Drives() const { return overrides_.Over(drives_); }
  // The host path before letter case is resolved, or nullopt when the path
  // leads nowhere (an unmapped drive, no current drive).
  std::optional<std::string> Translate(DosPath dos_path);
  // The resolved host path of `dos_path` into *host, or the failure the
  // resolution met (in `operation`'s words); a denial met on the way goes
  // to *denied when given. A path that leads nowhere is ENOENT.
  Status Resolve(DosPath dos_path, FileOperation operation, std::string* host,
                 Status* denied = nullptr);
  // Resolve, then the owners of the links on the way.
  Status ResolveFollowing(DosPath dos_path, FileOperation operation, std::string* host);
  // The drive that holds the current directory, found when a path first
  // needs it (a path rooted with "\" and no drive), and again only when
  // the drives or the current directory change.
  std::optional<char> CurrentDrive();

  HostFileSystem& host_;
  DriveMap drives_;
  DriveOverrides overrides_;
  std::optional<std::optional<char>> current_drive_;
  std::string current_drive_of_;  // the current directory it was found for
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_DOS_FILE_SYSTEM_H_
