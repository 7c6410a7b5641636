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

std::string PosixHost::CurrentDirectory() {
  char cwd[PATH_MAX];
  return ::getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

std::optional<std::string> PosixHost::RealDirectory(const std::string& directory) {
  char real[PATH_MAX];
  if (::realpath(directory.c_str(), real) == nullptr) return std::nullopt;
  return std::string(real);
}

Status PosixHost::Look(const HostPath& host_path, FileOperation operation, std::optional<FileKind>* what) {
  const std::string& path = host_path.text();
  what->reset();
  struct stat st;
  if (Uninterrupted([&] { return ::stat(path.c_str(), &st); }) == 0) {
    *what = PosixFileKind(st.st_mode);
    return Status::Ok();
  }
  int error = errno;
  // "Does not exist" and "not a directory" are answers, not failures.
  if (error == ENOENT || error == ENOTDIR) return Status::Ok();
  return Status::FromErrno(error, operation, path);
}

Status PosixHost::List(const HostPath& host_path, Listing which, std::vector<std::string>* names) {
  const std::string& directory = host_path.text();
  if (which == Listing::kRegularFiles) return output_.ListFiles(directory, names);
  return listings_.List(directory, names);
}

HostFileSystem::Links PosixHost::CheckLinks(const HostPath& host_path, FileOperation operation, Status* why) {
  const std::string& path = host_path.text();
  switch (links_.Check(path, operation, why)) {
    case LinkOwnerCheck::Verdict::kFollowed: return Links::kFollowed;
    case LinkOwnerCheck::Verdict::kRefused: return Links::kRefused;
    case LinkOwnerCheck::Verdict::kFailed: return Links::kFailed;
  }
  return Links::kFailed;
}

Status PosixHost::OpenInput(const HostPath& host_path, ShareMode share, std::unique_ptr<InputFile>* file) {
  const std::string& host = host_path.text();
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

Status PosixHost::MakeDirectory(const HostPath& host_path) {
  const std::string& host = host_path.text();
  if (::mkdir(host.c_str(), 0777) != 0) {
    int error = errno;
    struct stat st;
    if (error == EEXIST && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return Status::Ok();
    return Status::FromErrno(error == EEXIST ? ENOTDIR : error, FileOperation::kCreate, host);
  }
  listings_.Changed(host);
  return Status::Ok();
}

bool PosixHost::CanWrite(const HostPath& host_path) {
  const std::string& host = host_path.text();
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return false;
  return ::access(host.c_str(), S_ISDIR(st.st_mode) ? W_OK | X_OK : W_OK) == 0;
}

}  // namespace logtally
