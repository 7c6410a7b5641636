#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/posix_output.h"

namespace logtally {

namespace {

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(FileDescriptor fd, std::string name, uint64_t size, std::string identity)
      : fd_(std::move(fd)), name_(std::move(name)), size_(size), identity_(std::move(identity)) {}

  Status Read(uint8_t* buffer, size_t size, size_t* got) override {
    return Fill(size, got, [&](size_t total) { return ::read(fd_.get(), buffer + total, size - total); });
  }

  bool ReadsAt() const override { return true; }
  Status ReadAt(uint64_t offset, uint8_t* buffer, size_t size, size_t* got) override {
    return Fill(size, got, [&](size_t total) {
      return ::pread(fd_.get(), buffer + total, size - total, off_t(offset + total));
    });
  }

  Status Seek(uint64_t offset) override {
    if (::lseek(fd_.get(), off_t(offset), SEEK_SET) < 0)
      return Status::FromErrno(errno, FileOperation::kSeek, name_);
    return Status::Ok();
  }

  uint64_t Size() const override { return size_; }
  Status Stamp(FileStamp* now) override {
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) return Status::FromErrno(errno, FileOperation::kLookUp, name_);
    *now = FileStamp{uint64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
    return Status::Ok();
  }
  const std::string& Name() const override { return name_; }
  std::string Identity() const override { return identity_; }

 private:
  // Reads until `size` bytes are in or the end is reached, each step by
  // `step(bytes so far)`, a read or a positional read; EINTR is tried again.
  template <typename Step>
  Status Fill(size_t size, size_t* got, Step step) {
    size_t total = 0;
    while (total < size) {
      ssize_t n = step(total);
      if (n < 0) {
        if (errno == EINTR) continue;
        *got = total;
        return Status::FromErrno(errno, FileOperation::kRead, name_);
      }
      if (n == 0) break;
      total += size_t(n);
    }
    *got = total;
    return Status::Ok();
  }

  FileDescriptor fd_;
  std::string name_;
  uint64_t size_;
  std::string identity_;
};

}  // namespace

FileKind PosixFileKind(mode_t mode) {
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kNamedPipe;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  return FileKind::kRegular;
}

void PosixFileSystem::MapDrive(char drive, std::string host_directory) {
  overrides_.Set(drive, std::move(host_directory));
  current_drive_.reset();
}

// The current directory and the drives' directories as the kernel names
// them, without links, so that a drive given through a link or as a
// relative path still holds the directories below it.
std::optional<char> PosixFileSystem::CurrentDrive() const {
  if (current_drive_) return *current_drive_;
  char cwd[PATH_MAX];
  std::optional<char> drive;
  if (::getcwd(cwd, sizeof cwd) != nullptr) {
    DriveMap drives = Drives();
    drive = DriveHolding(cwd, [&drives](char letter) -> std::optional<std::string> {
      std::optional<std::string> root = drives(letter);
      if (!root || root->empty()) return std::nullopt;
      char real[PATH_MAX];
      if (::realpath(root->c_str(), real) == nullptr) return std::nullopt;
      return std::string(real);
    });
  }
  current_drive_ = drive;
  return drive;
}

std::optional<std::string> PosixFileSystem::HostPath(std::string_view dos_path) const {
  std::optional<char> current = OnCurrentDrive(dos_path) ? CurrentDrive() : std::nullopt;
  std::optional<std::string> host = TranslateDosPath(dos_path, Drives(), current);
  if (!host) return std::nullopt;
  std::string resolved = ResolveCase(*host, listings_);
  (void)listings_.TakeTrouble();
  return resolved;
}

Status PosixFileSystem::Resolve(std::string_view dos_path, FileOperation operation, std::string* host,
                                Status* denied) {
  std::optional<char> current = OnCurrentDrive(dos_path) ? CurrentDrive() : std::nullopt;
  std::optional<std::string> translated = TranslateDosPath(dos_path, Drives(), current);
  if (!translated) return Status::FromErrno(ENOENT, operation, dos_path);
  (void)listings_.TakeTrouble();
  *host = ResolveCase(*translated, listings_);
  ListingCache::Trouble trouble = listings_.TakeTrouble();
  if (denied != nullptr) *denied = std::move(trouble.denied);
  return trouble.failed;
}

Status PosixFileSystem::ResolveFollowing(std::string_view dos_path, FileOperation operation,
                                         std::string* host) {
  if (Status s = Resolve(dos_path, operation, host); !s.ok()) return s;
  Status why;
  if (links_.Check(*host, operation, &why) != LinkOwnerCheck::Verdict::kFollowed) return why;
  return Status::Ok();
}

FileState PosixFileSystem::IsFile(std::string_view dos_path) {
  if (dos_path.empty()) return FileState::Absent();
  std::string host;
  Status denied;
  if (!TranslateDosPath(dos_path, Drives(), OnCurrentDrive(dos_path) ? CurrentDrive() : std::nullopt))
    return FileState::Absent();
  if (Status s = Resolve(dos_path, FileOperation::kLookUp, &host, &denied); !s.ok())
    return FileState::Failed(s);
  Status why;
  switch (links_.Check(host, FileOperation::kLookUp, &why)) {
    case LinkOwnerCheck::Verdict::kFollowed: break;
    case LinkOwnerCheck::Verdict::kRefused: return FileState::Denied(why);
    case LinkOwnerCheck::Verdict::kFailed: return FileState::Failed(why);
  }
  struct stat st;
  int result = Uninterrupted([&] { return ::stat(host.c_str(), &st); });
  if (result == 0)
    return S_ISDIR(st.st_mode) ? FileState::Absent(denied) : FileState::File(PosixFileKind(st.st_mode));
  int error = errno;
  if (error == ENOENT || error == ENOTDIR) return FileState::Absent(denied);
  Status failure = Status::FromErrno(error, FileOperation::kLookUp, host);
  return error == EACCES ? FileState::Denied(failure) : FileState::Failed(failure);
}

Status PosixFileSystem::OpenInput(std::string_view dos_path, ShareMode share,
                                  std::unique_ptr<InputFile>* file) {
  std::string host;
  if (Status s = ResolveFollowing(dos_path, FileOperation::kOpen, &host); !s.ok()) return s;
  // Every input opens without blocking, so that a named pipe with no writer
  // (or a device that waits for a carrier) cannot hold the run.
  int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  FileDescriptor fd(Uninterrupted([&] { return ::open(host.c_str(), flags); }));
  if (!fd.valid()) return Status::FromErrno(errno, FileOperation::kOpen, host);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return Status::FromErrno(errno, FileOperation::kOpen, host);
  if (S_ISDIR(st.st_mode))
    return Status::FromErrno(EISDIR, FileOperation::kOpen, host).Refusing(FileKind::kDirectory);
  // Only a regular file is read: a pipe or a device (a link to /dev/zero)
  // need never end, and the run would read on for ever.
  if (!S_ISREG(st.st_mode))
    return Status::FromErrno(EACCES, FileOperation::kOpen, host).Refusing(PosixFileKind(st.st_mode));
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  if (share == ShareMode::kDenyWrite) {
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    int locked = Uninterrupted([&] { return ::fcntl(fd.get(), F_OFD_SETLK, &lock); });
    if (locked != 0 && errno != EINVAL && errno != ENOLCK) {
      int err = errno;
      if (err == EAGAIN || err == EACCES)
        return Status::Error(kDosSharingViolation,
                             "cannot open " + host + ": locked by another program (error 32)");
      return Status::FromErrno(err, FileOperation::kOpen, host);
    }
  }
  *file = std::make_unique<PosixInputFile>(std::move(fd), host, uint64_t(st.st_size),
                                           std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino));
  return Status::Ok();
}

Status PosixFileSystem::ResolveOutput(std::string_view dos_path, OutputTarget* target) {
  if (HoldsNul(dos_path)) return RefuseNul(dos_path, FileOperation::kCreate);
  std::string host;
  if (Status s = ResolveFollowing(dos_path, FileOperation::kCreate, &host); !s.ok()) return s;
  return output_.Resolve(host, target);
}

Status PosixFileSystem::LockDirectory(std::string_view dos_dir,
                                      std::unique_ptr<DirectoryLock>* lock) {
  if (HoldsNul(dos_dir)) return RefuseNul(dos_dir, FileOperation::kLock);
  std::string host;
  if (Status s = ResolveFollowing(dos_dir, FileOperation::kLock, &host); !s.ok()) return s;
  return output_.Lock(host, lock);
}

Status PosixFileSystem::ListDirectory(std::string_view dos_path,
                                      std::vector<std::string>* names) {
  names->clear();
  std::string host;
  if (Status s = ResolveFollowing(dos_path, FileOperation::kList, &host); !s.ok()) return s;
  return listings_.List(host, names);
}

Status PosixFileSystem::MakeDirectory(std::string_view dos_path) {
  if (HoldsNul(dos_path)) return RefuseNul(dos_path, FileOperation::kCreate);
  std::string host;
  if (Status s = Resolve(dos_path, FileOperation::kCreate, &host); !s.ok()) return s;
  if (::mkdir(host.c_str(), 0777) != 0) {
    int error = errno;
    struct stat st;
    if (error == EEXIST && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status::Ok();
    return Status::FromErrno(error == EEXIST ? ENOTDIR : error, FileOperation::kCreate, host);
  }
  listings_.Changed(host);
  return Status::Ok();
}

bool PosixFileSystem::CanWrite(std::string_view dos_path) {
  std::optional<std::string> host = HostPath(dos_path);
  if (!host) return false;
  struct stat st;
  if (::stat(host->c_str(), &st) != 0) return false;
  return ::access(host->c_str(), S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK) == 0;
}

HostLocation PosixFileSystem::Locate(std::string_view dos_path) {
  char cwd[4096];
  const char* here = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
  std::optional<char> current = OnCurrentDrive(dos_path) ? CurrentDrive() : std::nullopt;
  HostLocation where = LocateDosPath(dos_path, Drives(), listings_, here, current);
  (void)listings_.TakeTrouble();
  return where;
}

Status PosixFileSystem::Remove(std::string_view dos_path) {
  if (HoldsNul(dos_path)) return RefuseNul(dos_path, FileOperation::kDelete);
  std::string host;
  if (Status s = Resolve(dos_path, FileOperation::kDelete, &host); !s.ok()) return s;
  struct stat st;
  if (::lstat(host.c_str(), &st) != 0) return Status::FromErrno(errno, FileOperation::kDelete, host);
  if (S_ISDIR(st.st_mode)) return Status::FromErrno(EISDIR, FileOperation::kDelete, host);
  if (::unlink(host.c_str()) != 0) return Status::FromErrno(errno, FileOperation::kDelete, host);
  listings_.Changed(host);
  return Status::Ok();
}

}  // namespace logtally
