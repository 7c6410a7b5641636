#ifndef LOGTALLY_PLATFORM_POSIX_POSIX_OUTPUT_H_
#define LOGTALLY_PLATFORM_POSIX_POSIX_OUTPUT_H_

// The host's primitives for replacing report files (HostFileSystem in
// platform.h; the replacement itself is file_replacement.h): new files
// made with O_EXCL, fdatasync, link, rename, unlink, a directory's fsync,
// and the directory lock, a flock on the directory itself. Each change to
// a directory is told to the listing cache.

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/posix/listing_cache.h"

namespace logtally {

class PosixOutputPrimitives {
 public:
  explicit PosixOutputPrimitives(ListingCache* listings) : listings_(listings) {}

  // `host` is the host path of the name, letter case already resolved.
  Status Resolve(const std::string& host, OutputTarget* target);
  Status CreateExclusive(const std::string& path, const OutputTarget& like,
                         std::unique_ptr<OutputFile>* file);
  Status OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file);
  Status HardLink(const std::string& existing, const std::string& link, const std::string& name);
  Status RenameOver(const std::string& from, const std::string& to, const std::string& name, bool* held);
  Status RemoveFile(const std::string& path, const std::string& name);
  Status SyncDirectory(const std::string& directory, const std::string& name);
  Status ListFiles(const std::string& directory, std::vector<std::string>* names);
  uint64_t UniqueNumber();
  // Locks the host directory `host`.
  Status Lock(const std::string& host, std::unique_ptr<DirectoryLock>* lock);

 private:
  ListingCache* listings_;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_POSIX_OUTPUT_H_
