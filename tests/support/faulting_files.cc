#include "support/faulting_files.h"

#include <cerrno>

namespace logtally {

namespace {

using Operation = FaultingFileSystem::Operation;

// The operation of the host that fails.
FileOperation HostOperation(Operation operation) {
  switch (operation) {
    case Operation::kIsFile:
    case Operation::kOpenInput:
      return FileOperation::kOpen;
    case Operation::kRead:
      return FileOperation::kRead;
    case Operation::kSeek:
      return FileOperation::kSeek;
    case Operation::kCreateOutput:
      return FileOperation::kCreate;
    case Operation::kWrite:
      return FileOperation::kWrite;
    case Operation::kCommit:
      return FileOperation::kClose;
    case Operation::kRevert:
      return FileOperation::kRename;
    case Operation::kLockDirectory:
      return FileOperation::kLock;
    case Operation::kRemove:
      return FileOperation::kDelete;
  }
  return FileOperation::kOpen;
}

class FaultingInputFile : public InputFile {
 public:
  FaultingInputFile(FaultingFileSystem& fs, std::unique_ptr<InputFile> inner)
      : fs_(fs), inner_(std::move(inner)) {}
  Status Read(uint8_t* buffer, size_t size, size_t* got) override {
    if (fs_.Fails(Operation::kRead, inner_->Name())) {
      *got = 0;
      return fs_.failure;
    }
    return inner_->Read(buffer, size, got);
  }
  Status Seek(uint64_t offset) override {
    if (fs_.Fails(Operation::kSeek, inner_->Name())) return fs_.failure;
    return inner_->Seek(offset);
  }
  uint64_t Size() const override { return inner_->Size(); }
  const std::string& Name() const override { return inner_->Name(); }

 private:
  FaultingFileSystem& fs_;
  std::unique_ptr<InputFile> inner_;
};

// A failed Write, Commit or Revert is not handed on: the new file is then
// dropped uncommitted, as the host drops it when its own step fails.
class FaultingOutputFile : public OutputFile {
 public:
  FaultingOutputFile(FaultingFileSystem& fs, std::unique_ptr<OutputFile> inner, std::string name)
      : fs_(fs), inner_(std::move(inner)), name_(std::move(name)) {}
  Status Write(std::string_view bytes) override {
    if (fs_.Fails(Operation::kWrite, name_)) return fs_.failure;
    return inner_->Write(bytes);
  }
  Status Commit() override {
    if (fs_.Fails(Operation::kCommit, name_)) {
      inner_.reset();
      return fs_.failure;
    }
    return inner_->Commit();
  }
  Status Revert() override {
    if (fs_.Fails(Operation::kRevert, name_)) return fs_.failure;
    return inner_ ? inner_->Revert() : Status::Ok();
  }

 private:
  FaultingFileSystem& fs_;
  std::unique_ptr<OutputFile> inner_;
  std::string name_;
};

}  // namespace

std::vector<int> FaultingFileSystem::ErrorsOf(Operation operation) {
  switch (operation) {
    case Operation::kIsFile:
      return {EACCES, EIO};
    case Operation::kOpenInput:
      return {ENOENT, EACCES, EMFILE, EIO};
    case Operation::kRead:
    case Operation::kSeek:
    case Operation::kRevert:
      return {EIO};
    case Operation::kCreateOutput:
      return {ENOENT, EACCES, EMFILE, ENOSPC, EIO};
    case Operation::kWrite:
      return {ENOSPC, EIO};
    case Operation::kCommit:
      return {ENOSPC, EACCES, EIO};
    case Operation::kLockDirectory:
      return {ENOLCK, EACCES, EMFILE};
    case Operation::kRemove:
      return {EACCES, EIO};
  }
  return {EIO};
}

const char* FaultingFileSystem::NameOf(Operation operation) {
  static const char* const kNames[] = {"IsFile", "OpenInput", "Read",   "Seek",          "CreateOutput",
                                       "Write",  "Commit",    "Revert", "LockDirectory", "Remove"};
  return kNames[int(operation)];
}

bool FaultingFileSystem::Fails(Operation operation, const std::string& name) {
  done.push_back({operation, name});
  if (done.size() != fail_at) return false;
  failed = true;
  failure = Status::FromErrno(fail_errno, HostOperation(operation), name);
  return true;
}

bool FaultingFileSystem::IsFile(std::string_view dos_path) {
  // A name the host cannot look at is no file.
  if (Fails(Operation::kIsFile, std::string(dos_path))) return false;
  return inner_.IsFile(dos_path);
}

Status FaultingFileSystem::OpenInput(std::string_view dos_path, ShareMode share,
                                     std::unique_ptr<InputFile>* file) {
  if (Fails(Operation::kOpenInput, std::string(dos_path))) return failure;
  std::unique_ptr<InputFile> inner;
  Status s = inner_.OpenInput(dos_path, share, &inner);
  if (s.ok()) *file = std::make_unique<FaultingInputFile>(*this, std::move(inner));
  return s;
}

Status FaultingFileSystem::CreateOutput(std::string_view dos_path, std::unique_ptr<OutputFile>* file) {
  if (Fails(Operation::kCreateOutput, std::string(dos_path))) return failure;
  std::unique_ptr<OutputFile> inner;
  Status s = inner_.CreateOutput(dos_path, &inner);
  if (s.ok()) *file = std::make_unique<FaultingOutputFile>(*this, std::move(inner), std::string(dos_path));
  return s;
}

Status FaultingFileSystem::LockDirectory(std::string_view dos_dir, std::unique_ptr<DirectoryLock>* lock) {
  if (Fails(Operation::kLockDirectory, std::string(dos_dir))) return failure;
  return inner_.LockDirectory(dos_dir, lock);
}

Status FaultingFileSystem::Remove(std::string_view dos_path) {
  if (Fails(Operation::kRemove, std::string(dos_path))) return failure;
  return inner_.Remove(dos_path);
}

}  // namespace logtally
