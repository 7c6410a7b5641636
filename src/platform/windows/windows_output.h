#ifndef LOGTALLY_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_
#define LOGTALLY_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_

// Report files replaced whole on Windows (OutputFile and DirectoryLock of
// platform.h): a new file of the OutputTemporaryName pattern beside the
// file replaced, moved over it by Commit (MoveFileExW with
// MOVEFILE_REPLACE_EXISTING, tried again for a while when the BBS holds the
// old file open); the old file kept under a second such name, a hard link,
// until the OutputFile is gone, so that Revert can move it back. The
// directory lock is a named mutex of the directory's full path, which any
// run of any session on the machine sees.

#include <memory>
#include <string>

#include "platform/platform.h"

namespace logtally {

// Starts the replacement of the Windows path `host` (code page 437).
// Messages name `host`.
Status CreateReplacingOutput(const std::string& host, std::unique_ptr<OutputFile>* file);

// Locks the directory `host` and removes the temporaries left in it.
Status LockHostDirectory(const std::string& host, std::unique_ptr<DirectoryLock>* lock);

// How long Commit and Revert go on trying while the old file is held open.
inline constexpr int kReplaceAttempts = 50;
inline constexpr int kReplaceWaitMs = 100;

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_
