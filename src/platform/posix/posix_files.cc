#include "platform/posix/posix_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace logtally {

namespace {

class PosixProbe : public DirectoryProbe {
 public:
  bool Exists(const std::string& host_path) const override {
    struct stat st;
    return ::stat(host_path.c_str(), &st) == 0;
  }
  std::vector<std::string> List(const std::string& host_path) const override {
    std::vector<std::string> names;
    DIR* dir = ::opendir(host_path.c_str());
    if (dir == nullptr) return names;
    while (struct dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(std::move(name));
    }
    ::closedir(dir);
    return names;
  }
};

class PosixInputFile : public InputFile {
 public:
  PosixInputFile(int fd, std::string name, uint64_t size)
      : fd_(fd), name_(std::move(name)), size_(size) {}
  ~PosixInputFile() override { ::close(fd_); }

  Status Read(uint8_t* buffer, size_t size, size_t* got) override {
    size_t total = 0;
    while (total < size) {
      ssize_t n = ::read(fd_, buffer + total, size - total);
      if (n < 0) {
        if (errno == EINTR) continue;
        *got = total;
        return Status::FromErrno(errno, "cannot read", name_);
      }
      if (n == 0) break;
      total += size_t(n);
    }
    *got = total;
    return Status::Ok();
  }

  Status Seek(uint64_t offset) override {
    if (::lseek(fd_, off_t(offset), SEEK_SET) < 0)
      return Status::FromErrno(errno, "cannot seek in", name_);
    return Status::Ok();
  }

  uint64_t Size() const override { return size_; }
  const std::string& Name() const override { return name_; }

 private:
  int fd_;
  std::string name_;
  uint64_t size_;
};

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  Status Write(std::string_view bytes) override {
    if (fd_ < 0) return Status::Error(kDosFileNotOpen, "cannot write " + name_ + ": file not open (error 103)");
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0) {
        if (errno == EINTR) continue;
        return Status::FromErrno(errno, "cannot write", name_);
      }
      bytes.remove_prefix(size_t(n));
    }
    return Status::Ok();
  }

  Status Close() override {
    if (fd_ < 0) return Status::Error(kDosFileNotOpen, "cannot close " + name_ + ": file not open (error 103)");
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Status::FromErrno(errno, "cannot close", name_);
    return Status::Ok();
  }

 private:
  int fd_;
  std::string name_;
};

// The host ends a name at its first NUL byte, so a path that holds one
// names another file than the one the program built: a report directory
// "C:\RA\LASTCALL.BBS" NUL would put the report over LASTCALL.BBS. Creating
// and deleting refuse such a path as not found; reading through it is
// harmless and is left as it is.
Status RefuseNul(std::string_view dos_path, std::string_view operation) {
  std::string shown(dos_path.substr(0, dos_path.find('\0')));
  shown += "<NUL>";
  return Status::FromErrno(ENOENT, operation, shown);
}

}  // namespace

std::optional<std::string> PosixFileSystem::HostPath(std::string_view dos_path) const {
  std::optional<std::string> host = TranslateDosPath(dos_path, drives_);
  if (!host) return std::nullopt;
  return ResolveCase(*host, PosixProbe());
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
  if (!host) return Status::FromErrno(ENOENT, "cannot open", dos_path);
  // A record file opens without blocking, so that a named pipe with no writer
  // cannot hold the run; the default sharing opens as any reader would.
  int flags = O_RDONLY | O_CLOEXEC | (share == ShareMode::kDenyWrite ? O_NONBLOCK : 0);
  int fd = ::open(host->c_str(), flags);
  if (fd < 0) return Status::FromErrno(errno, "cannot open", *host);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int err = errno;
    ::close(fd);
    return Status::FromErrno(err, "cannot open", *host);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Status::FromErrno(EISDIR, "cannot open", *host);
  }
  // Only a regular file is read: a pipe or a device (a link to /dev/zero)
  // need never end, and the run would read on for ever.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::FromErrno(EACCES, "cannot open", *host);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  if (share == ShareMode::kDenyWrite) {
    struct flock lock = {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;
    if (::fcntl(fd, F_OFD_SETLK, &lock) != 0 && errno != EINVAL && errno != ENOLCK) {
      int err = errno;
      ::close(fd);
      if (err == EAGAIN || err == EACCES)
        return Status::Error(kDosSharingViolation,
                             "cannot open " + *host + ": locked by another program (error 32)");
      return Status::FromErrno(err, "cannot open", *host);
    }
  }
  *file = std::make_unique<PosixInputFile>(fd, *host,
                                           S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0);
  return Status::Ok();
}

Status PosixFileSystem::CreateOutput(std::string_view dos_path,
                                     std::unique_ptr<OutputFile>* file) {
  if (dos_path.find('\0') != std::string_view::npos) return RefuseNul(dos_path, "cannot create");
  std::optional<std::string> host = HostPath(dos_path);
  if (!host) return Status::FromErrno(ENOENT, "cannot create", dos_path);
  int fd = ::open(host->c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return Status::FromErrno(errno, "cannot create", *host);
  *file = std::make_unique<PosixOutputFile>(fd, *host);
  return Status::Ok();
}

HostLocation PosixFileSystem::Locate(std::string_view dos_path) {
  char cwd[4096];
  const char* here = ::getcwd(cwd, sizeof cwd) != nullptr ? cwd : "";
  return LocateDosPath(dos_path, drives_, kDriveVariable, PosixProbe(), here);
}

Status PosixFileSystem::Remove(std::string_view dos_path) {
  if (dos_path.find('\0') != std::string_view::npos) return RefuseNul(dos_path, "cannot delete");
  std::optional<std::string> host = HostPath(dos_path);
  if (!host) return Status::FromErrno(ENOENT, "cannot delete", dos_path);
  struct stat st;
  if (::lstat(host->c_str(), &st) != 0) return Status::FromErrno(errno, "cannot delete", *host);
  if (S_ISDIR(st.st_mode)) return Status::FromErrno(EISDIR, "cannot delete", *host);
  if (::unlink(host->c_str()) != 0) return Status::FromErrno(errno, "cannot delete", *host);
  return Status::Ok();
}

}  // namespace logtally
