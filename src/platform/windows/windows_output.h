#ifndef LOGTALLY_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_
#define LOGTALLY_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_

// The Windows primitives of the replacement of report files
// (file_replacement.h): new files made with CREATE_NEW, FlushFileBuffers,
// CreateHardLinkW, MoveFileExW with MOVEFILE_REPLACE_EXISTING and
// MOVEFILE_WRITE_THROUGH (the directory then needs no sync of its own).
// The directory lock is a named mutex of the directory's full path, which
// any run of any session on the machine sees.

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace logtally {

// The primitives of HostFileSystem for the replacement of report files, on the
// Windows path `host` (code page 437); messages name `name`, the report.
Status ResolveWindowsOutput(const std::string& host, OutputTarget* target);
Status CreateWindowsExclusive(const std::string& path, const OutputTarget& like,
                              std::unique_ptr<OutputFile>* file);
Status OpenWindowsInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file);
Status WindowsHardLink(const std::string& existing, const std::string& link, const std::string& name);
// *held when another program has the old file open: a later try may do.
// Windows refuses the rename over a file open anywhere, whatever its
// sharing, with ERROR_ACCESS_DENIED as it refuses a file the run may not
// replace: an exclusive open of the old file tells the two apart.
Status WindowsRenameOver(const std::string& from, const std::string& to, const std::string& name, bool* held);
// True while another program has `path` open (the exclusive open fails
// with a sharing violation).
bool WindowsHeldOpen(const std::string& path);
Status WindowsRemoveFile(const std::string& path, const std::string& name);
Status ListWindowsFiles(const std::string& directory, std::vector<std::string>* names);
uint64_t WindowsUniqueNumber();
// Locks the directory `host`.
Status LockHostDirectory(const std::string& host, std::unique_ptr<DirectoryLock>* lock);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_WINDOWS_WINDOWS_OUTPUT_H_
