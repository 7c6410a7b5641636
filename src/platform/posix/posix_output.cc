#include "platform/posix/posix_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "base/exit_code.h"
#include "platform/output_names.h"
#include "platform/posix/directory_lock.h"
#include "platform/posix/file_descriptor.h"

namespace logtally {

namespace {

// The file a chain of symbolic links ends at: the link stays and that file
// is replaced. A loop or an unreadable link gives the path as it is, and the
// create then fails or replaces as the host decides.
std::string FollowLinks(std::string path) {
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return path;
    std::string link(target, size_t(n));
    path = link[0] == '/' ? link : HostDirectoryOf(path) + "/" + link;
  }
  return path;
}

Status NotOpen(const char* operation, const std::string& name) {
  return Status::Error(kDosFileNotOpen,
                       std::string(operation) + " " + name + ": file not open (error 103)");
}

// How many new bytes a file gathers before the host is asked to start
// writing them out (see Write).
constexpr uint64_t kWriteBackStepBytes = 1 << 20;

class PosixOutputFile : public OutputFile {
 public:
  PosixOutputFile(FileDescriptor fd, std::string name, bool write_back)
      : fd_(std::move(fd)), name_(std::move(name)), write_back_(write_back) {}

  Status Write(std::string_view bytes) override {
    if (!fd_.valid()) return NotOpen("cannot write", name_);
    wrote_ = true;
    if (int err = WriteAll(fd_.get(), bytes); err != 0)
      return Status::FromErrno(err, FileOperation::kWrite, name_);
    written_ += bytes.size();
    // A large file is written out step by step while the run makes the
    // rest: the sync then waits for the last step only, and the report
    // files go out to the disk side by side. A small file is started at
    // the replacement's commit, with the others.
    if (written_ - written_out_ >= kWriteBackStepBytes) StartWriteOut();
    return Status::Ok();
  }

  void StartWriteOut() override {
#ifdef __linux__
    if (!fd_.valid() || !write_back_ || written_ == written_out_) return;
    (void)::sync_file_range(fd_.get(), off64_t(written_out_), off64_t(written_ - written_out_),
                            SYNC_FILE_RANGE_WRITE);
    written_out_ = written_;
#endif
  }

  Status Sync() override {
    if (!fd_.valid()) return NotOpen("cannot close", name_);
    // EINVAL: a file that cannot be synced, such as a pipe.
    if (Uninterrupted([&] { return ::fdatasync(fd_.get()); }) != 0 && errno != EINVAL)
      return Status::FromErrno(errno, FileOperation::kSync, name_);
    return Status::Ok();
  }

  Status Reserve(uint64_t size) override {
    if (!fd_.valid()) return NotOpen("cannot write", name_);
    // A limit on file sizes (ulimit -f, LimitFSIZE=) refuses a write past
    // it even over old bytes, and a reservation within the old size never
    // meets it: it is met here, before the first old byte is written over.
    struct rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && size > limit.rlim_cur)
      return Status::FromErrno(EFBIG, FileOperation::kWrite, name_);
    int err = ::posix_fallocate(fd_.get(), 0, off_t(size));
    // A file system that cannot reserve room, or a device or a pipe.
    if (err == 0 || err == EOPNOTSUPP || err == EINVAL || err == ENODEV || err == ESPIPE) return Status::Ok();
    return Status::FromErrno(err, FileOperation::kWrite, name_);
  }

  Status Close() override {
    if (!fd_.valid()) return Status::Ok();
    // Written in place: what is left of the old bytes goes. A device or a
    // pipe has no length to cut (EINVAL).
    if (!write_back_ && wrote_ &&
        Uninterrupted([&] { return ::ftruncate(fd_.get(), off_t(written_)); }) != 0 && errno != EINVAL) {
      int err = errno;
      (void)fd_.Close();
      return Status::FromErrno(err, FileOperation::kWrite, name_);
    }
    if (int err = fd_.Close(); err != 0) return Status::FromErrno(err, FileOperation::kClose, name_);
    return Status::Ok();
  }

 private:
  FileDescriptor fd_;
  std::string name_;
  bool write_back_;
  uint64_t written_ = 0;
  uint64_t written_out_ = 0;  // bytes the host was asked to start writing out
  bool wrote_ = false;
};

// The lock goes with the descriptor.
class FlockDirectoryLock : public DirectoryLock {
 public:
  FlockDirectoryLock(std::string directory, FileDescriptor fd, std::string warning)
      : DirectoryLock(std::move(directory), std::move(warning)), fd_(std::move(fd)) {}

 private:
  FileDescriptor fd_;
};

}  // namespace

Status PosixOutputPrimitives::Resolve(const std::string& host, OutputTarget* target) {
  target->name = host;
  target->file = FollowLinks(host);
  target->directory = HostDirectoryOf(target->file) + "/";
  if (target->directory == "//") target->directory = "/";
  // A link into another directory: the new file is made beside the link,
  // in the report directory, where a rename reaches the file only on the
  // same file system.
  std::string name_directory = HostDirectoryOf(host) + "/";
  if (name_directory == "//") name_directory = "/";
  struct stat here, there;
  if (name_directory != target->directory && ::stat(name_directory.c_str(), &here) == 0 &&
      ::stat(target->directory.c_str(), &there) == 0 && here.st_dev == there.st_dev)
    target->beside_name = name_directory;
  struct stat st;
  target->exists = ::stat(target->file.c_str(), &st) == 0;
  target->in_place = target->exists && !S_ISREG(st.st_mode);
  if (target->exists && S_ISDIR(st.st_mode))
    return Status::FromErrno(EISDIR, FileOperation::kCreate, host);
  if (target->exists && S_ISREG(st.st_mode)) {
    // A rename would ignore the file's own permission: an existing file the
    // run may not write is refused as a create of it would be.
    FileDescriptor probe(Uninterrupted([&] { return ::open(target->file.c_str(), O_WRONLY | O_CLOEXEC); }));
    if (!probe.valid()) return Status::FromErrno(errno, FileOperation::kCreate, host);
  }
  return Status::Ok();
}

Status PosixOutputPrimitives::CreateExclusive(const std::string& path, const OutputTarget& like,
                                              std::unique_ptr<OutputFile>* file) {
  FileDescriptor fd(Uninterrupted([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666); }));
  if (!fd.valid()) return Status::FromErrno(errno, FileOperation::kCreate, like.name);
  listings_->Changed(path);
  struct stat st;
  if (like.exists && ::stat(like.file.c_str(), &st) == 0) {
    // Owner and group first: a change of owner clears the set-id bits.
    if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) (void)::fchown(fd.get(), uid_t(-1), st.st_gid);
    (void)::fchmod(fd.get(), st.st_mode & 07777);
  }
  *file = std::make_unique<PosixOutputFile>(std::move(fd), like.name, true);
  return Status::Ok();
}

Status PosixOutputPrimitives::OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) {
  FileDescriptor fd(
      Uninterrupted([&] { return ::open(target.name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666); }));
  if (!fd.valid()) return Status::FromErrno(errno, FileOperation::kCreate, target.name);
  listings_->Changed(target.name);
  *file = std::make_unique<PosixOutputFile>(std::move(fd), target.name, false);
  return Status::Ok();
}

Status PosixOutputPrimitives::HardLink(const std::string& existing, const std::string& link,
                                       const std::string& name) {
  if (::link(existing.c_str(), link.c_str()) != 0) return Status::FromErrno(errno, FileOperation::kCreate, name);
  listings_->Changed(link);
  return Status::Ok();
}

Status PosixOutputPrimitives::RenameOver(const std::string& from, const std::string& to,
                                         const std::string& name, bool* held) {
  *held = false;
  if (::rename(from.c_str(), to.c_str()) != 0) return Status::FromErrno(errno, FileOperation::kRename, name);
  listings_->Changed(from);
  listings_->Changed(to);
  return Status::Ok();
}

Status PosixOutputPrimitives::RemoveFile(const std::string& path, const std::string& name) {
  if (::unlink(path.c_str()) != 0) return Status::FromErrno(errno, FileOperation::kDelete, name);
  listings_->Changed(path);
  return Status::Ok();
}

Status PosixOutputPrimitives::SyncDirectory(const std::string& directory, const std::string& name) {
  FileDescriptor fd(
      Uninterrupted([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd.valid()) return Status::FromErrno(errno, FileOperation::kSync, name);
  // EINVAL: a file system that cannot sync a directory.
  if (Uninterrupted([&] { return ::fsync(fd.get()); }) != 0 && errno != EINVAL)
    return Status::FromErrno(errno, FileOperation::kSync, name);
  return Status::Ok();
}

Status PosixOutputPrimitives::ListFiles(const std::string& directory, std::vector<std::string>* names) {
  names->clear();
  FileDescriptor dir_fd(
      Uninterrupted([&] { return ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!dir_fd.valid()) return Status::FromErrno(errno, FileOperation::kList, directory);
  FileDescriptor list_fd(::dup(dir_fd.get()));
  if (!list_fd.valid()) return Status::FromErrno(errno, FileOperation::kList, directory);
  DIR* dir = ::fdopendir(list_fd.get());
  if (dir == nullptr) return Status::FromErrno(errno, FileOperation::kList, directory);
  list_fd.Release();  // closedir closes it
  errno = 0;
  while (struct dirent* entry = ::readdir(dir)) {
    // The entry's own kind where the file system gives it (a link's is
    // the link's, as a look that does not follow it sees): a history of a
    // year of day files is listed without a look at each.
    bool regular = entry->d_type == DT_REG;
    if (entry->d_type == DT_UNKNOWN) {
      struct stat st;
      regular = ::fstatat(dir_fd.get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (regular) names->emplace_back(entry->d_name);
    errno = 0;
  }
  int err = errno;
  ::closedir(dir);
  if (err != 0) return Status::FromErrno(err, FileOperation::kList, directory);
  return Status::Ok();
}

uint64_t PosixOutputPrimitives::UniqueNumber() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return NextOutputUnique(uint64_t(::getpid()), uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20));
}

Status PosixOutputPrimitives::Lock(const std::string& host, std::unique_ptr<DirectoryLock>* lock) {
  FileDescriptor fd(Uninterrupted([&] { return ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
  if (!fd.valid()) return Status::FromErrno(errno, FileOperation::kLock, host);
  int error = 0;
  LockResult result = LockExclusively(fd.get(), &error);
  if (result == LockResult::kBusy || result == LockResult::kFailed) return LockFailure(result, error, host);
  std::string directory = host;
  while (directory.size() > 1 && directory.back() == '/') directory.pop_back();
  if (directory != "/") directory += '/';
  // A file system that keeps no locks: the run goes on without, and says so.
  std::string warning = result == LockResult::kUnsupported ? NoLockWarning(error, host) : std::string();
  *lock = std::make_unique<FlockDirectoryLock>(std::move(directory), std::move(fd), std::move(warning));
  return Status::Ok();
}

}  // namespace logtally
