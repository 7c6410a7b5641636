#ifndef LOGTALLY_PLATFORM_POSIX_POSIX_OUTPUT_H_
#define LOGTALLY_PLATFORM_POSIX_POSIX_OUTPUT_H_

// Report files replaced whole on the host (OutputFile and DirectoryLock of
// platform.h): a new file of the OutputTemporaryName pattern beside the
// file replaced, renamed over it by Commit; the old file kept under a
// second such name until the OutputFile is gone, so that Revert can rename
// it back. The directory lock is a flock on the directory itself.

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/listing_cache.h"

namespace logtally {

// Starts the replacement of the host path `host` (letter case already
// resolved). Messages name `host`. Each change to a directory is told to
// `listings`, which outlives the file.
Status CreateReplacingOutput(const std::string& host, ListingCache* listings,
                             std::unique_ptr<OutputFile>* file);

// Locks the host directory `host` and removes the temporaries left in it.
Status LockHostDirectory(const std::string& host, ListingCache* listings,
                         std::unique_ptr<DirectoryLock>* lock);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_POSIX_OUTPUT_H_
