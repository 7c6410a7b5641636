#include "platform/posix/posix_output.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/output_names.h"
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

// A different number for each temporary this process names.
uint64_t NextUnique() {
  struct timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  return NextOutputUnique(uint64_t(::getpid()), uint64_t(now.tv_nsec) ^ (uint64_t(now.tv_sec) << 20));
}

// Creates a file of the temporary pattern in `directory`; its path goes to
// *path. The errno of the failure, or 0.
int CreateTemporary(const std::string& directory, std::string* path, FileDescriptor* fd) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    *path = directory + "/" + OutputTemporaryName(NextUnique());
    *fd = FileDescriptor(::open(path->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd->valid()) return 0;
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

Status NotOpen(const char* operation, const std::string& name) {
  return Status::Error(kDosFileNotOpen,
                       std::string(operation) + " " + name + ": file not open (error 103)");
}

Status WriteTo(const FileDescriptor& fd, std::string_view bytes, const std::string& name) {
  if (!fd.valid()) return NotOpen("cannot write", name);
  if (int err = WriteAll(fd.get(), bytes); err != 0) return Status::FromErrno(err, FileOperation::kWrite, name);
  return Status::Ok();
}

// A device or a named pipe, written in place.
class InPlaceOutputFile : public OutputFile {
 public:
  InPlaceOutputFile(FileDescriptor fd, std::string name) : fd_(std::move(fd)), name_(std::move(name)) {}
  Status Write(std::string_view bytes) override { return WriteTo(fd_, bytes, name_); }
  Status Commit() override {
    if (!fd_.valid()) return NotOpen("cannot close", name_);
    if (int err = fd_.Close(); err != 0) return Status::FromErrno(err, FileOperation::kClose, name_);
    return Status::Ok();
  }
  Status Revert() override { return Status::Ok(); }

 private:
  FileDescriptor fd_;
  std::string name_;
};

// How many new bytes a file gathers before the host is asked to start
// writing them out (see Write).
constexpr uint64_t kWriteBackStepBytes = 1 << 20;

// A regular file replaced by a new one.
class ReplacingOutputFile : public OutputFile {
 public:
  ReplacingOutputFile(FileDescriptor fd, std::string name, std::string target, std::string temporary,
                      bool had_old, ListingCache* listings)
      : fd_(std::move(fd)),
        name_(std::move(name)),
        target_(std::move(target)),
        temporary_(std::move(temporary)),
        had_old_(had_old),
        listings_(listings) {}

  ~ReplacingOutputFile() override {
    fd_.Close();
    if (!committed_) ::unlink(temporary_.c_str());
    if (backup_) ::unlink(backup_->c_str());
  }

  Status Write(std::string_view bytes) override {
    if (Status s = WriteTo(fd_, bytes, name_); !s.ok()) return s;
    written_ += bytes.size();
#ifdef __linux__
    // A large file is written out step by step while the run makes the
    // rest: the sync of Commit then waits for the last step only, and the
    // two reports go out to the disk side by side. A small file is left to
    // the sync alone, which is cheaper.
    if (written_ - written_out_ >= kWriteBackStepBytes) {
      (void)::sync_file_range(fd_.get(), off64_t(written_out_), off64_t(written_ - written_out_),
                              SYNC_FILE_RANGE_WRITE);
      written_out_ = written_;
    }
#endif
    return Status::Ok();
  }

  Status Commit() override {
    if (!fd_.valid()) return NotOpen("cannot close", name_);
    // The bytes are on the disk before the name points at them: after a
    // power cut the name holds the old file or the whole new one, never an
    // empty one, and a disk that turns out full when the host writes the
    // bytes out fails the run here instead of going unseen.
    int err = ::fdatasync(fd_.get()) == 0 || errno == EINVAL ? 0 : errno;
    if (int closed = fd_.Close(); err == 0) err = closed;
    if (err != 0) {
      ::unlink(temporary_.c_str());
      return Status::FromErrno(err, FileOperation::kClose, name_);
    }
    // The old file stays reachable under a name of the temporary pattern
    // until this object is gone, for Revert. A file system without hard
    // links replaces all the same, and Revert then cannot undo.
    if (had_old_) {
      for (int attempt = 0; attempt < 100; ++attempt) {
        std::string backup = HostDirectoryOf(target_) + "/" + OutputTemporaryName(NextUnique());
        if (::link(target_.c_str(), backup.c_str()) == 0) {
          backup_ = backup;
          break;
        }
        if (errno != EEXIST) break;
      }
    }
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
      Status failed = Status::FromErrno(errno, FileOperation::kRename, name_);
      ::unlink(temporary_.c_str());
      return failed;
    }
    committed_ = true;
    listings_->Changed(target_);
    return Status::Ok();
  }

  Status Revert() override {
    if (!committed_) return Status::Ok();
    if (backup_) {
      if (::rename(backup_->c_str(), target_.c_str()) != 0)
        return Status::FromErrno(errno, FileOperation::kRename, name_);
      backup_.reset();
    } else if (!had_old_) {
      if (::unlink(target_.c_str()) != 0) return Status::FromErrno(errno, FileOperation::kDelete, name_);
    } else {
      return Status::Error(kDosAccessDenied,
                           "cannot rename " + name_ + " back: the file system keeps no copy (error 5)");
    }
    committed_ = false;
    listings_->Changed(target_);
    return Status::Ok();
  }

 private:
  FileDescriptor fd_;
  std::string name_;       // the name the run built, for messages
  std::string target_;     // the file replaced, symbolic links followed
  std::string temporary_;  // the new file until Commit
  bool had_old_;
  uint64_t written_ = 0;
  uint64_t written_out_ = 0;  // bytes the host was asked to start writing out
  bool committed_ = false;
  std::optional<std::string> backup_;  // the old file, after Commit
  ListingCache* listings_;
};

// The lock goes with the descriptor.
class FlockDirectoryLock : public DirectoryLock {
 public:
  explicit FlockDirectoryLock(FileDescriptor fd) : fd_(std::move(fd)) {}

 private:
  FileDescriptor fd_;
};

void RemoveTemporaries(int dir_fd) {
  FileDescriptor list_fd(::dup(dir_fd));
  if (!list_fd.valid()) return;
  DIR* dir = ::fdopendir(list_fd.get());
  if (dir == nullptr) return;
  list_fd.Release();  // closedir closes it
  while (struct dirent* entry = ::readdir(dir)) {
    if (!IsOutputTemporaryName(entry->d_name)) continue;
    struct stat st;
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
      ::unlinkat(dir_fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace

Status CreateReplacingOutput(const std::string& host, ListingCache* listings,
                             std::unique_ptr<OutputFile>* file) {
  std::string target = FollowLinks(host);
  struct stat st;
  bool had_old = ::stat(target.c_str(), &st) == 0;
  if (had_old && !S_ISREG(st.st_mode)) {
    // A directory fails here as a create would; a device or a pipe is
    // written in place.
    FileDescriptor fd(::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!fd.valid()) return Status::FromErrno(errno, FileOperation::kCreate, host);
    listings->Changed(host);
    *file = std::make_unique<InPlaceOutputFile>(std::move(fd), host);
    return Status::Ok();
  }
  if (had_old) {
    // A rename would ignore the file's own permission: an existing file the
    // run may not write is refused as a create of it would be.
    FileDescriptor probe(::open(target.c_str(), O_WRONLY | O_CLOEXEC));
    if (!probe.valid()) return Status::FromErrno(errno, FileOperation::kCreate, host);
  }
  std::string temporary;
  FileDescriptor fd;
  if (int err = CreateTemporary(HostDirectoryOf(target), &temporary, &fd); err != 0) {
    // A directory that takes no new file, holding a file the run may
    // write: that file is written in place, as it always was.
    if (had_old && (err == EACCES || err == EPERM)) {
      FileDescriptor in_place(::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
      if (!in_place.valid()) return Status::FromErrno(errno, FileOperation::kCreate, host);
      *file = std::make_unique<InPlaceOutputFile>(std::move(in_place), host);
      return Status::Ok();
    }
    return Status::FromErrno(err, FileOperation::kCreate, host);
  }
  if (had_old) {
    // Owner and group first: a change of owner clears the set-id bits.
    if (::fchown(fd.get(), st.st_uid, st.st_gid) != 0) (void)::fchown(fd.get(), uid_t(-1), st.st_gid);
    (void)::fchmod(fd.get(), st.st_mode & 07777);
  }
  listings->Changed(temporary);
  *file = std::make_unique<ReplacingOutputFile>(std::move(fd), host, target, temporary, had_old, listings);
  return Status::Ok();
}

Status LockHostDirectory(const std::string& host, ListingCache* listings,
                         std::unique_ptr<DirectoryLock>* lock) {
  FileDescriptor fd(::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid()) return Status::FromErrno(errno, FileOperation::kLock, host);
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK)
      return Status::Error(kDosSharingViolation,
                           "cannot lock " + host + ": another run is replacing its reports there (error 32)");
    return Status::FromErrno(errno, FileOperation::kLock, host);
  }
  RemoveTemporaries(fd.get());
  listings->Changed(host + "/" + OutputTemporaryName(0));
  *lock = std::make_unique<FlockDirectoryLock>(std::move(fd));
  return Status::Ok();
}

}  // namespace logtally
