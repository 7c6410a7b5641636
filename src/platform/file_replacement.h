#ifndef LOGTALLY_PLATFORM_FILE_REPLACEMENT_H_
#define LOGTALLY_PLATFORM_FILE_REPLACEMENT_H_

// Report files are replaced whole, all of them or none, so that a reader
// of the bulletin sees yesterday's files or today's, never a part of one
// and never one of each. Each new file is written beside the name it
// replaces under a name of the OutputTemporaryName pattern; once every new
// file is written and on the disk, each is renamed over its name in one
// step, the old file kept under a second such name (a hard link) until the
// end, so that the names done can be put back when a later one fails.
// Everything here runs over the primitives of HostFileSystem; the hosts
// give only those.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/side_by_side.h"
#include "platform/platform.h"

namespace logtally {

// How long the replacement waits, through the clock, while another program
// holds an old file open (a caller reading the bulletin), and how often it
// looks again; the whole wait of one replacement, not of each file.
inline constexpr int kInUseWaitMs = 2 * 60 * 1000;
inline constexpr int kReplaceWaitMs = 500;

// Takes the lock of the directory `dos_dir` names, waiting through the
// clock up to `wait_ms` (looking again every `poll_ms`) while another run
// holds it; then its error 32 is returned. A file system that keeps no
// locks is written without one, with a warning; a missing directory
// without one and without a word (the creates that follow say it); any
// other failure is returned. Once held, the new files a killed run left
// there are removed; a listing that fails is returned.
Status LockForReplacement(const Platform& platform, std::string_view dos_dir, int wait_ms, int poll_ms,
                          std::unique_ptr<DirectoryLock>* lock);

// True for the warning of a file of the run's own (a new file, a copy of an
// old one) that could not be removed: a run that stops says so in its line.
bool IsLeftBehindWarning(std::string_view line);

// The name under which yesterday's `file` is kept when it could not be put
// back ("LOGTALLY.~ASC" for "LOGTALLY.ASC"): outside the pattern of new
// files, so that no clearing up removes it, and put back by the next
// replacement of `file` before anything else.
std::string KeptCopyName(const std::string& file);

class FileReplacement {
 public:
  FileReplacement(FileSystem& files, Clock& clock) : names_(files), files_(files.host()), clock_(clock) {}
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  // Without a Commit, removes the new files and leaves every name as it
  // was; after one, removes the copies of the old files.
  ~FileReplacement();

  // Told once, at the first time an old file is found held open: the line
  // that says which and how long the run waits for it.
  void SetWaitNotice(std::function<void(const std::string& line)> notice) { notice_ = std::move(notice); }
  // Where a new file or copy that could not be removed at the end is told.
  void SetWarnings(Warnings* warnings) { warnings_ = warnings; }
  // Whether the copies of the old files go side by side once the new files
  // are in place, each removed on a thread of its own: freeing a large file
  // takes the host milliseconds. One after the other otherwise.
  void SetSideBySide(Threads threads) { side_by_side_ = threads == Threads::kOnePerPiece; }

  // Starts the replacement of the file `dos_path` names and gives the new
  // file to write. A name that holds a device or a named pipe is written in
  // place; so is an existing file in a directory that takes no new file.
  // Refused as a create of the name would be.
  Status Add(std::string_view dos_path, OutputFile** file);

  // Syncs the new file `file` (as Add gave it) now rather than in Commit,
  // which then takes this result where it would have synced: for a caller
  // that makes each file on a thread of its own and syncs it there once
  // whole. Calls for different files may run at once, and nothing else of
  // the replacement beside them. A file Commit would not sync is left alone.
  void SyncNow(OutputFile* file);

  // Puts every new file in place of its name: all synced and closed first,
  // then, once no other program holds an old file open (waiting up to
  // kInUseWaitMs for it), renamed one after another, then the directories
  // synced. When a step fails, the names already done are put back and the
  // failure is returned (with the failure of a put-back, if one fails too);
  // an old file held open past the wait is error 32, the names untouched.
  Status Commit();

 private:
  struct Entry {
    OutputTarget target;
    std::string temporary;  // empty for a file written in place
    std::unique_ptr<OutputFile> file;
    // A regular file written in place: its new bytes gathered here, and
    // written over the old ones only at Commit, once their room is
    // reserved.
    std::unique_ptr<OutputFile> gathered;
    std::string* gathered_bytes = nullptr;
    std::string backup;     // the old file's second name, once made
    bool renamed = false;
    // Synced ahead of Commit (SyncNow), with this result.
    bool synced = false;
    Status sync_result;
  };

  Status Rename(const std::string& from, const std::string& to, const std::string& name);
  // One wait for a program that holds the old file of `target` open: false
  // once the whole wait is spent.
  bool WaitForHolder(const OutputTarget& target);
  // The failure of a file still held at the end of the wait.
  Status StillHeld(const OutputTarget& target) const;
  // The name a new file of the pattern gets in `directory`.
  std::string TemporaryIn(const std::string& directory);
  // Where the new file and the copy of the old one of `target` are made.
  static const std::string& NewFileDirectory(const OutputTarget& target);
  Status PutBack(Entry& entry);
  // Removes the file, once more when that fails, and warns when that
  // fails too; `first` is the first attempt's result when already made.
  void RemoveQuietly(const std::string& path, const std::string& name, const Status* first = nullptr);

  // The report files' names are resolved by the DOS layer; the rest is
  // done with the host's primitives below it.
  FileSystem& names_;
  HostFileSystem& files_;
  Clock& clock_;
  std::vector<std::unique_ptr<Entry>> entries_;
  bool committed_ = false;
  std::function<void(const std::string&)> notice_;
  Warnings* warnings_ = nullptr;
  bool side_by_side_ = false;
  int waited_ms_ = 0;
  bool told_ = false;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_FILE_REPLACEMENT_H_
