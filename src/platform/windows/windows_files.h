#ifndef LOGTALLY_PLATFORM_WINDOWS_WINDOWS_FILES_H_
#define LOGTALLY_PLATFORM_WINDOWS_WINDOWS_FILES_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "platform/platform.h"
#include "platform/windows/windows_output.h"

namespace logtally {

// The host path of a DOS path on Windows, where DOS paths are native: the
// path as written (up to a NUL), except that a drive the map gives a
// directory for (as DOSBox's "mount c C:\BBS" does) starts in that
// directory. UNC and relative paths pass through unchanged.
std::string WindowsHostPath(std::string_view dos_path, const DriveMap& drives);

// The Windows file system, through its wide calls; names are converted from
// code page 437. Deny-write sharing is the share mode NTVDM gives DOS's
// deny-write open: others may read but not write, and the open fails at
// once while another program has the file open for writing. Report files
// are replaced whole (windows_output.h).
class WindowsFileSystem : public FileSystem {
 public:
  explicit WindowsFileSystem(DriveMap drives) : drives_(std::move(drives)) {}

  FileState IsFile(std::string_view dos_path) override;
  Status OpenInput(std::string_view dos_path, ShareMode share,
                   std::unique_ptr<InputFile>* file) override;
  Status LockDirectory(std::string_view dos_dir, std::unique_ptr<DirectoryLock>* lock) override;
  Status ResolveOutput(std::string_view dos_path, OutputTarget* target) override;
  Status CreateExclusive(const std::string& path, const OutputTarget& like,
                         std::unique_ptr<OutputFile>* file) override {
    return CreateWindowsExclusive(path, like, file);
  }
  Status OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) override {
    return OpenWindowsInPlace(target, file);
  }
  Status HardLink(const std::string& existing, const std::string& link,
                  const std::string& name) override {
    return WindowsHardLink(existing, link, name);
  }
  Status RenameOver(const std::string& from, const std::string& to, const std::string& name,
                    bool* held) override {
    return WindowsRenameOver(from, to, name, held);
  }
  Status RemoveFile(const std::string& path, const std::string& name) override {
    return WindowsRemoveFile(path, name);
  }
  // MOVEFILE_WRITE_THROUGH has put each rename on the disk.
  Status SyncDirectory(const std::string&, const std::string&) override { return Status::Ok(); }
  Status ListFiles(const std::string& directory, std::vector<std::string>* names) override {
    return ListWindowsFiles(directory, names);
  }
  uint64_t UniqueNumber() override { return WindowsUniqueNumber(); }
  bool HeldOpen(const std::string& path) override { return WindowsHeldOpen(path); }
  Status Remove(std::string_view dos_path) override;
  // A drive that LOGTALLY_DRIVE_X maps to a missing directory, or an
  // unmapped drive that Windows does not have, is the trouble; else the full
  // path, each name that exists spelt as the file system keeps it, and the
  // first directory on its way that does not exist.
  HostLocation Locate(std::string_view dos_path) override;
  void MapDrive(char drive, std::string host_directory) override;
  Status ListDirectory(std::string_view dos_path, std::vector<std::string>* names) override;
  Status MakeDirectory(std::string_view dos_path) override;
  // By the read-only attribute; the file's access control list is not
  // asked.
  bool CanWrite(std::string_view dos_path) override;
  std::string PathText(std::string_view path) const override;

  std::string HostPath(std::string_view dos_path) const {
    return WindowsHostPath(dos_path, Drives());
  }

 private:
  DriveMap drives_;
  DriveOverrides overrides_;
  // overrides_ over drives_.
  DriveMap Drives() const { return overrides_.Over(drives_); }
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_WINDOWS_WINDOWS_FILES_H_
