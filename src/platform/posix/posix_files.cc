#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/file_descriptor.h"
#include "platform/posix/posix_output.h"

namespace logtally {

namespace {

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(FileDescriptor fd, std::string name, uint64_t size)
      : fd_(std::move(fd)), name_(std::move(name)), size_(size) {}

  Status Read(uint8_t* buffer, size_t size, size_t* got) override {
    size_t total = 0;
    while (total < size) {
      ssize_t n = ::read(fd_.get(), buffer + total, size - total);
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

  Status Seek(uint64_t offset) override {
    if (::lseek(fd_.get(), off_t(offset), SEEK_SET) < 0)
      return Status::FromErrno(errno, FileOperation::kSeek, name_);
    return Status::Ok();
  }

  uint64_t Size() const override { return size_; }
  const std::string& Name() const override { return name_; }

 private:
  FileDescriptor fd_;
  std::string name_;
  uint64_t size_;
};

}  // namespace

void PosixFileSystem::MapDrive(char drive, std::string host_directory) {
  overrides_.Set(drive, std::move(host_directory));
}

std::optional<std::string> PosixFileSystem::HostPath(std::string_view dos_path) const {
  std::optional<std::string> host = TranslateDosPath(dos_path, Drives());
  if (!host) return std::nullopt;
  return ResolveCase(*host, listings_);
}

bool PosixFileSystem::IsFile(std::string_view dos_path) {
  if (dos_path.empty()) return false;
  std::optional<std::string> host = HostPath(dos_path);
  if (!host) return false;
  struct stat st;
  return ::stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

Status PosixFileSystem::OpenInput(std::string_view dos_path, ShareMode share,
                                  std::unique_ptr<InputFile>* file) {
  std::optional<std::string> host = HostPath(dos_path);
  if (!host) return Status::FromErrno(ENOENT, FileOperation::kOpen, dos_path);
  // A record file opens without blocking, so that a named pipe with no writer
  // cannot hold the run; the default sharing opens as any reader would.
  int flags = O_RDONLY | O_CLOEXEC | (share == ShareMode::kDenyWrite ? O_NONBLOCK : 0);
  FileDescriptor fd(::open(host->c_str(), flags));
  if (!fd.valid()) return Status::FromErrno(errno, FileOperation::kOpen, *host);
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return Status::FromErrno(errno, FileOperation::kOpen, *host);
  if (S_ISDIR(st.st_mode)) return Status::FromErrno(EISDIR, FileOperation::kOpen, *host);
  // Only a regular file is read: a pipe or a device (a link to /dev/zero)
  // need never end, and the run would read on for ever.
  if (!S_ISREG(st.st_mode)) return Status::FromErrno(EACCES, FileOperation::kOpen, *host);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  if (share == ShareMode::kDenyWrite) {
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd.get(), F_OFD_SETLK, &lock) != 0 && errno != EINVAL && errno != ENOLCK) {
      int err = errno;
      if (err == EAGAIN || err == EACCES)
        return Status::Error(kDosSharingViolation,
                             "cannot open " + *host + ": locked by another program (error 32)");
      return Status::FromErrno(err, FileOperation::kOpen, *host);
    }
  }
  *file = std::make_unique<PosixInputFile>(std::move(fd), *host, uint64_t(st.st_size));
  return Status::Ok();
}

Status PosixFileSystem::ResolveOutput(std::string_view dos_path, OutputTarget* target) {
  if (HoldsNul(dos_path)) return RefuseNul(dos_path, FileOperation::kCreate);
  std::optional<std::string> host = HostPath(dos_path);
  if (!host) return Status::FromErrno(ENOENT, FileOperation::kCreate, dos_path);
  return output_.Resolve(*host, target);
}

Status PosixFileSystem::LockDirectory(std::string_view dos_dir,
                                      std::unique_ptr<DirectoryLock>* lock) {
  if (HoldsNul(dos_dir)) return RefuseNul(dos_dir, FileOperation::kLock);
  std::optional<std::string> host = HostPath(dos_dir);
  if (!host) return Status::FromErrno(ENOENT, FileOperation::kLock, dos_dir);
  return output_.Lock(*host, lock);
}

Status PosixFileSystem::ListDirectory(std::string_view dos_path,
                                      std::vector<std::string>* names) {
  names->clear();
  std::optional<std::string> host = HostPath(dos_path);
  if (!host) return Status::FromErrno(ENOENT, FileOperation::kList, dos_path);
  DIR* dir = ::opendir(host->c_str());
  if (dir == nullptr) return Status::FromErrno(errno, FileOperation::kList, *host);
  while (struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(std::move(name));
  }
  ::closedir(dir);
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
  return LocateDosPath(dos_path, Drives(), listings_, here);
}

Status PosixFileSystem::Remove(std::string_view dos_path) {
  if (HoldsNul(dos_path)) return RefuseNul(dos_path, FileOperation::kDelete);
  std::optional<std::string> host = HostPath(dos_path);
  if (!host) return Status::FromErrno(ENOENT, FileOperation::kDelete, dos_path);
  struct stat st;
  if (::lstat(host->c_str(), &st) != 0) return Status::FromErrno(errno, FileOperation::kDelete, *host);
  if (S_ISDIR(st.st_mode)) return Status::FromErrno(EISDIR, FileOperation::kDelete, *host);
  if (::unlink(host->c_str()) != 0) return Status::FromErrno(errno, FileOperation::kDelete, *host);
  listings_.Changed(*host);
  return Status::Ok();
}

}  // namespace logtally
