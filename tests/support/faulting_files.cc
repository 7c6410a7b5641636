#include "support/faulting_files.h"

#include <algorithm>
#include <cerrno>

namespace logtally {

namespace {

using Operation = FaultingFileSystem::Operation;

// The operation of the host that fails.
FileOperation HostOperation(Operation operation) {
  switch (operation) {
    case Operation::kIsFile:
      return FileOperation::kLookUp;
    case Operation::kOpenInput:
      return FileOperation::kOpen;
    case Operation::kRead:
      return FileOperation::kRead;
    case Operation::kSeek:
      return FileOperation::kSeek;
    case Operation::kResolveOutput:
    case Operation::kCreateExclusive:
    case Operation::kOpenInPlace:
    case Operation::kHardLink:
      return FileOperation::kCreate;
    case Operation::kWrite:
    case Operation::kReserve:
      return FileOperation::kWrite;
    case Operation::kSync:
    case Operation::kSyncDirectory:
      return FileOperation::kSync;
    case Operation::kClose:
      return FileOperation::kClose;
    case Operation::kRename:
      return FileOperation::kRename;
    case Operation::kRemoveFile:
    case Operation::kRemove:
      return FileOperation::kDelete;
    case Operation::kListFiles:
      return FileOperation::kList;
    case Operation::kLockDirectory:
      return FileOperation::kLock;
  }
  return FileOperation::kOpen;
}

class FaultingInputFile : public InputFile {
 public:
  FaultingInputFile(FaultingFileSystem& fs, std::unique_ptr<InputFile> inner)
      : fs_(fs), inner_(std::move(inner)) {}
  Status Read(uint8_t* buffer, size_t size, size_t* got) override {
    if (Status failure; fs_.Fails(Operation::kRead, inner_->Name(), &failure)) {
      *got = 0;
      return failure;
    }
    return inner_->Read(buffer, size, got);
  }
  Status Seek(uint64_t offset) override {
    if (Status failure; fs_.Fails(Operation::kSeek, inner_->Name(), &failure)) return failure;
    return inner_->Seek(offset);
  }
  uint64_t Size() const override { return inner_->Size(); }
  Status Stamp(FileStamp* now) override { return inner_->Stamp(now); }
  const std::string& Name() const override { return inner_->Name(); }
  std::string Identity() const override { return inner_->Identity(); }

 private:
  FaultingFileSystem& fs_;
  std::unique_ptr<InputFile> inner_;
};

// A failed Close is not handed on, as a host's close that fails has still
// let the file go: the file is closed all the same.
class FaultingOutputFile : public OutputFile {
 public:
  FaultingOutputFile(FaultingFileSystem& fs, std::unique_ptr<OutputFile> inner, std::string name)
      : fs_(fs), inner_(std::move(inner)), name_(std::move(name)) {}
  Status Write(std::string_view bytes) override {
    if (Status failure; fs_.Fails(Operation::kWrite, name_, &failure)) return failure;
    return inner_->Write(bytes);
  }
  void StartWriteOut() override { inner_->StartWriteOut(); }
  Status Sync() override {
    if (Status failure; fs_.Fails(Operation::kSync, name_, &failure)) return failure;
    return inner_->Sync();
  }
  Status Reserve(uint64_t size) override {
    if (Status failure; fs_.Fails(Operation::kReserve, name_, &failure)) return failure;
    return inner_->Reserve(size);
  }
  Status Close() override {
    if (closed_) return inner_->Close();
    closed_ = true;
    if (Status failure; fs_.Fails(Operation::kClose, name_, &failure)) {
      (void)inner_->Close();
      return failure;
    }
    return inner_->Close();
  }

 private:
  FaultingFileSystem& fs_;
  std::unique_ptr<OutputFile> inner_;
  std::string name_;
  bool closed_ = false;
};

}  // namespace

std::vector<int> FaultingFileSystem::ErrorsOf(Operation operation) {
  switch (operation) {
    case Operation::kIsFile:
      return {ENOENT, EACCES, EIO};
    case Operation::kOpenInput:
      return {ENOENT, EACCES, EMFILE, EIO};
    case Operation::kRead:
    case Operation::kSeek:
    case Operation::kClose:
    case Operation::kSyncDirectory:
      return {EIO};
    case Operation::kResolveOutput:
      return {ENOENT, EACCES, EIO};
    case Operation::kCreateExclusive:
      return {ENOENT, EACCES, EMFILE, ENOSPC, EIO};
    case Operation::kOpenInPlace:
      return {EACCES, EIO};
    case Operation::kWrite:
    case Operation::kSync:
    case Operation::kReserve:
      return {ENOSPC, EIO};
    case Operation::kHardLink:
      return {EPERM, EMLINK, EIO};
    case Operation::kRename:
    case Operation::kRemoveFile:
    case Operation::kListFiles:
      return {EACCES, EIO};
    case Operation::kLockDirectory:
      return {ENOLCK, EACCES, EMFILE};
    case Operation::kRemove:
      return {EACCES, EIO};
  }
  return {EIO};
}

const char* FaultingFileSystem::NameOf(Operation operation) {
  static const char* const kNames[] = {
      "IsFile", "OpenInput", "Read",     "Seek",       "ResolveOutput", "CreateExclusive",
      "OpenInPlace", "Write", "Sync", "Reserve", "Close",      "HardLink",      "Rename",
      "RemoveFile", "SyncDirectory", "ListFiles", "LockDirectory", "Remove"};
  return kNames[int(operation)];
}

bool FaultingFileSystem::Fails(Operation operation, const std::string& name, Status* failed_with) {
  std::lock_guard<std::mutex> hold(counting_);
  done.push_back({operation, name});
  bool also = std::find(also_fail_at.begin(), also_fail_at.end(), done.size()) != also_fail_at.end();
  for (const Aim& aim : aims) {
    if (also || aim.operation != operation || aim.name != name) continue;
    size_t nth = size_t(std::count_if(done.begin(), done.end(), [&](const Done& d) {
      return d.operation == operation && d.name == name;
    }));
    also = nth == aim.nth;
  }
  if (done.size() != fail_at && !also) return false;
  failed = true;
  failure = Status::FromErrno(fail_errno, HostOperation(operation), name);
  if (failed_with != nullptr) *failed_with = failure;
  return true;
}

FileState FaultingFileSystem::IsFile(DosPath dos_path) {
  if (Status failed_with; Fails(Operation::kIsFile, std::string(dos_path.text()), &failed_with)) {
    if (fail_errno == ENOENT) return FileState::Absent();
    return fail_errno == EACCES ? FileState::Denied(failed_with) : FileState::Failed(failed_with);
  }
  return inner().IsFile(dos_path);
}

Status FaultingFileSystem::OpenInput(DosPath dos_path, ShareMode share,
                                     std::unique_ptr<InputFile>* file) {
  if (Status failed_with; Fails(Operation::kOpenInput, std::string(dos_path.text()), &failed_with)) return failed_with;
  std::unique_ptr<InputFile> inner_file;
  Status s = inner().OpenInput(dos_path, share, &inner_file);
  if (s.ok()) *file = std::make_unique<FaultingInputFile>(*this, std::move(inner_file));
  return s;
}

Status FaultingFileSystem::LockDirectory(DosPath dos_dir, std::unique_ptr<DirectoryLock>* lock) {
  if (Status failed_with; Fails(Operation::kLockDirectory, std::string(dos_dir.text()), &failed_with)) return failed_with;
  return inner().LockDirectory(dos_dir, lock);
}

Status FaultingFileSystem::ResolveOutput(DosPath dos_path, OutputTarget* target) {
  if (Status failed_with; Fails(Operation::kResolveOutput, std::string(dos_path.text()), &failed_with)) return failed_with;
  return inner().ResolveOutput(dos_path, target);
}

Status FaultingFileSystem::CreateExclusive(const std::string& path, const OutputTarget& like,
                                           std::unique_ptr<OutputFile>* file) {
  if (Status failed_with; Fails(Operation::kCreateExclusive, like.name, &failed_with)) return failed_with;
  std::unique_ptr<OutputFile> inner_file;
  Status s = host_.inner_host().CreateExclusive(path, like, &inner_file);
  if (s.ok()) *file = std::make_unique<FaultingOutputFile>(*this, std::move(inner_file), like.name);
  return s;
}

Status FaultingFileSystem::OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) {
  if (Status failed_with; Fails(Operation::kOpenInPlace, target.name, &failed_with)) return failed_with;
  std::unique_ptr<OutputFile> inner_file;
  Status s = host_.inner_host().OpenInPlace(target, &inner_file);
  if (s.ok()) *file = std::make_unique<FaultingOutputFile>(*this, std::move(inner_file), target.name);
  return s;
}

Status FaultingFileSystem::HardLink(const std::string& existing, const std::string& link,
                                    const std::string& name) {
  if (Status failed_with; Fails(Operation::kHardLink, name, &failed_with)) return failed_with;
  return host_.inner_host().HardLink(existing, link, name);
}

Status FaultingFileSystem::RenameOver(const std::string& from, const std::string& to,
                                      const std::string& name, bool* held) {
  *held = false;
  if (Status failed_with; Fails(Operation::kRename, name, &failed_with)) return failed_with;
  return host_.inner_host().RenameOver(from, to, name, held);
}

Status FaultingFileSystem::RemoveFile(const std::string& path, const std::string& name) {
  if (Status failed_with; Fails(Operation::kRemoveFile, name, &failed_with)) return failed_with;
  return host_.inner_host().RemoveFile(path, name);
}

Status FaultingFileSystem::SyncDirectory(const std::string& directory, const std::string& name) {
  if (Status failed_with; Fails(Operation::kSyncDirectory, name, &failed_with)) return failed_with;
  return host_.inner_host().SyncDirectory(directory, name);
}

Status FaultingFileSystem::ListFiles(const std::string& directory, std::vector<std::string>* names) {
  if (Status failed_with; Fails(Operation::kListFiles, directory, &failed_with)) return failed_with;
  return host_.inner_host().List(HostPath(directory), Listing::kRegularFiles, names);
}

Status FaultingFileSystem::Remove(DosPath dos_path) {
  if (Status failed_with; Fails(Operation::kRemove, std::string(dos_path.text()), &failed_with)) return failed_with;
  return inner().Remove(dos_path);
}

}  // namespace logtally
