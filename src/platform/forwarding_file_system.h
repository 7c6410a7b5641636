#ifndef LOGTALLY_PLATFORM_FORWARDING_FILE_SYSTEM_H_
#define LOGTALLY_PLATFORM_FORWARDING_FILE_SYSTEM_H_

// File systems that hand every call on to another one: the bases of the
// views that change a few calls only (the set-up check's read-only view, a
// test's fault injection), one for the DOS layer and one for the host's
// primitives below it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace logtally {

class ForwardingHostFileSystem : public HostFileSystem {
 public:
  explicit ForwardingHostFileSystem(HostFileSystem& inner) : inner_(inner) {}

  HostNaming Naming() const override { return inner_.Naming(); }
  std::string CurrentDirectory() override { return inner_.CurrentDirectory(); }
  Status Look(const HostPath& path, FileOperation operation, std::optional<FileKind>* what) override {
    return inner_.Look(path, operation, what);
  }
  Status List(const HostPath& directory, Listing which, std::vector<std::string>* names) override {
    return inner_.List(directory, which, names);
  }
  Status OpenInput(const HostPath& path, ShareMode share, std::unique_ptr<InputFile>* file) override {
    return inner_.OpenInput(path, share, file);
  }
  bool CanWrite(const HostPath& path) override { return inner_.CanWrite(path); }
  Status LockDirectory(const HostPath& directory, std::unique_ptr<DirectoryLock>* lock) override {
    return inner_.LockDirectory(directory, lock);
  }
  Status MakeDirectory(const HostPath& path) override { return inner_.MakeDirectory(path); }
  Status ResolveOutput(const HostPath& path, OutputTarget* target) override {
    return inner_.ResolveOutput(path, target);
  }
  Status CreateExclusive(const std::string& path, const OutputTarget& like,
                         std::unique_ptr<OutputFile>* file) override {
    return inner_.CreateExclusive(path, like, file);
  }
  Status OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) override {
    return inner_.OpenInPlace(target, file);
  }
  Status HardLink(const std::string& existing, const std::string& link,
                  const std::string& name) override {
    return inner_.HardLink(existing, link, name);
  }
  Status RenameOver(const std::string& from, const std::string& to, const std::string& name,
                    bool* held) override {
    return inner_.RenameOver(from, to, name, held);
  }
  Status RemoveFile(const std::string& path, const std::string& name) override {
    return inner_.RemoveFile(path, name);
  }
  Status SyncDirectory(const std::string& directory, const std::string& name) override {
    return inner_.SyncDirectory(directory, name);
  }
  uint64_t UniqueNumber() override { return inner_.UniqueNumber(); }
  bool HeldOpen(const std::string& path) override { return inner_.HeldOpen(path); }
  Links CheckLinks(const HostPath& path, FileOperation operation, Status* why) override {
    return inner_.CheckLinks(path, operation, why);
  }
  std::optional<std::string> RealDirectory(const std::string& directory) override {
    return inner_.RealDirectory(directory);
  }
  bool HasDrive(char drive) override { return inner_.HasDrive(drive); }
  void Place(const HostPath& path, HostLocation* where) override { inner_.Place(path, where); }
  std::string PathText(std::string_view path) const override { return inner_.PathText(path); }

 protected:
  HostFileSystem& inner() { return inner_; }

 private:
  HostFileSystem& inner_;
};

// The DOS layer handed on, over the inner one's host or a view of it.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner), host_(inner.host()) {}
  // With `host`, a view of the inner one's host, below it.
  ForwardingFileSystem(FileSystem& inner, HostFileSystem& host) : inner_(inner), host_(host) {}

  FileState IsFile(DosPath dos_path) override { return inner_.IsFile(dos_path); }
  Status OpenInput(DosPath dos_path, ShareMode share,
                   std::unique_ptr<InputFile>* file) override {
    return inner_.OpenInput(dos_path, share, file);
  }
  Status LockDirectory(DosPath dos_dir, std::unique_ptr<DirectoryLock>* lock) override {
    return inner_.LockDirectory(dos_dir, lock);
  }
  Status ResolveOutput(DosPath dos_path, OutputTarget* target) override {
    return inner_.ResolveOutput(dos_path, target);
  }
  Status Remove(DosPath dos_path) override { return inner_.Remove(dos_path); }
  HostLocation Locate(DosPath dos_path) override { return inner_.Locate(dos_path); }
  void MapDrive(char drive, std::string host_directory) override {
    inner_.MapDrive(drive, std::move(host_directory));
  }
  Status MakeDirectory(DosPath dos_path) override { return inner_.MakeDirectory(dos_path); }
  Status ListDirectory(DosPath dos_path, std::vector<std::string>* names) override {
    return inner_.ListDirectory(dos_path, names);
  }
  bool CanWrite(DosPath dos_path) override { return inner_.CanWrite(dos_path); }
  std::string PathText(std::string_view path) const override { return inner_.PathText(path); }
  HostFileSystem& host() override { return host_; }

 protected:
  FileSystem& inner() { return inner_; }

 private:
  FileSystem& inner_;
  HostFileSystem& host_;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_FORWARDING_FILE_SYSTEM_H_
