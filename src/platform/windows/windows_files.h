#ifndef LOGTALLY_PLATFORM_WINDOWS_WINDOWS_FILES_H_
#define LOGTALLY_PLATFORM_WINDOWS_WINDOWS_FILES_H_

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_file_system.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "platform/windows/windows_output.h"

namespace logtally {

// The Windows host's primitives, through its wide calls; names are
// converted from code page 437. DOS paths are its own (HostNaming::kDos).
// Deny-write sharing is the share mode NTVDM gives DOS's deny-write open:
// others may read but not write, and the open fails at once while another
// program has the file open for writing. Report files are replaced whole
// (windows_output.h).
class WindowsHost : public HostFileSystem {
 public:
  HostNaming Naming() const override { return HostNaming::kDos; }
  std::string CurrentDirectory() override;
  Status Look(const HostPath& path, FileOperation operation, std::optional<FileKind>* what) override;
  Status List(const HostPath& directory, Listing which, std::vector<std::string>* names) override;
  Status OpenInput(const HostPath& path, ShareMode share, std::unique_ptr<InputFile>* file) override;
  // By the read-only attribute; the file's access control list is not
  // asked.
  bool CanWrite(const HostPath& path) override;
  Status LockDirectory(const HostPath& directory, std::unique_ptr<DirectoryLock>* lock) override {
    return LockHostDirectory(directory.text(), lock);
  }
  Status ResolveOutput(const HostPath& path, OutputTarget* target) override {
    return ResolveWindowsOutput(path.text(), target);
  }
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
  uint64_t UniqueNumber() override { return WindowsUniqueNumber(); }
  bool HeldOpen(const std::string& path) override { return WindowsHeldOpen(path); }
  Status MakeDirectory(const HostPath& path) override;
  bool HasDrive(char drive) override;
  // The full path, each name that exists spelt as the file system keeps
  // it, and the first directory on its way that does not exist.
  void Place(const HostPath& path, HostLocation* where) override;
  std::string PathText(std::string_view path) const override;
};

// The DOS layer over the Windows host: a drive that `drives` gives a
// directory for (LOGTALLY_DRIVE_X) starts there.
class WindowsFileSystem : public WindowsHost, public DosFileSystem {
 public:
  explicit WindowsFileSystem(DriveMap drives)
      : DosFileSystem(static_cast<WindowsHost&>(*this), std::move(drives)) {}
  using DosFileSystem::CanWrite;
  using DosFileSystem::LockDirectory;
  using DosFileSystem::OpenInput;
  using DosFileSystem::PathText;
  using DosFileSystem::ResolveOutput;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_WINDOWS_WINDOWS_FILES_H_
