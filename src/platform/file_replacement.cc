#include "platform/file_replacement.h"

#include <algorithm>

#include "base/exit_code.h"
#include "base/path_parts.h"
#include "base/side_by_side.h"
#include "platform/output_names.h"

namespace logtally {

namespace {

// How many names a new file tries before the directory is taken as full of
// them.
constexpr int kNameAttempts = 100;

// The bytes of a file written in place, kept until they can be written
// whole.
class GatheredFile : public OutputFile {
 public:
  Status Write(std::string_view bytes) override {
    bytes_ += bytes;
    return Status::Ok();
  }
  Status Sync() override { return Status::Ok(); }
  Status Close() override { return Status::Ok(); }
  std::string* bytes() { return &bytes_; }

 private:
  std::string bytes_;
};

constexpr std::string_view kLeftBehindEnd = " is left behind; delete it, or let the next run clear it away";

// The text of a warning about a file of the run's own that stays.
std::string LeftBehind(const Status& failed, const std::string& path) {
  return failed.message() + ": the run's own " + path + std::string(kLeftBehindEnd);
}

}  // namespace

bool IsLeftBehindWarning(std::string_view line) { return line.ends_with(kLeftBehindEnd); }

std::string KeptCopyName(const std::string& file) {
  const size_t base = SplitPath(file, PathSeparators::kAny).directory.size();
  size_t dot = file.rfind('.');
  if (dot == std::string::npos || dot < base) return file + ".~";
  return file.substr(0, dot + 1) + "~" + file.substr(dot + 1);
}

Status LockForReplacement(const Platform& platform, std::string_view dos_dir, int wait_ms, int poll_ms,
                          std::unique_ptr<DirectoryLock>* lock) {
  HostFileSystem& files = platform.files.host();
  Clock& clock = platform.clock;
  Status locked = platform.files.LockDirectory(dos_dir, lock);
  for (int waited = 0; locked.error_number() == kDosSharingViolation; waited += poll_ms) {
    if (waited >= wait_ms) return locked;
    clock.SleepMs(poll_ms);
    locked = platform.files.LockDirectory(dos_dir, lock);
  }
  if (!locked.ok()) {
    lock->reset();
    // A missing directory: the report files' creates say so, as they did
    // before the directory was locked.
    if (locked.error_number() == kDosFileNotFound || locked.error_number() == kDosPathNotFound)
      return Status::Ok();
    return locked;
  }
  if (!(*lock)->warning().empty()) Warn(platform, (*lock)->warning());
  // What a run killed before its end left: only names of the pattern, only
  // regular files, only here.
  const std::string& directory = (*lock)->directory();
  std::vector<std::string> names;
  if (Status s = files.List(HostPath(directory), Listing::kRegularFiles, &names); !s.ok()) {
    lock->reset();
    return s;
  }
  for (const std::string& name : names) {
    if (!IsOutputTemporaryName(name)) continue;
    std::string path = directory + name;
    if (files.RemoveFile(path, path).ok()) continue;
    if (Status again = files.RemoveFile(path, path); !again.ok()) Warn(platform, LeftBehind(again, path));
  }
  return Status::Ok();
}

FileReplacement::~FileReplacement() {
  // Once committed, nothing is left to do but remove the copies: side by
  // side, their first attempts at once, and what follows in turn.
  std::vector<Status> removed(entries_.size());
  std::vector<bool> tried(entries_.size(), false);
  if (committed_ && side_by_side_) {
    SideBySide work(Threads::kOnePerPiece);
    size_t last = entries_.size();
    for (size_t i = 0; i < entries_.size(); ++i)
      if (!entries_[i]->backup.empty()) last = i;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i]->backup.empty()) continue;
      tried[i] = true;
      auto remove = [this, &removed, i] {
        removed[i] = files_.RemoveFile(entries_[i]->backup, entries_[i]->target.name);
      };
      // The last in the calling thread: one thread start fewer.
      if (i == last)
        remove();
      else
        work.Start(remove);
    }
  }
  for (size_t i = 0; i < entries_.size(); ++i) {
    Entry* entry = entries_[i].get();
    if (entry->file) (void)entry->file->Close();
    if (!entry->temporary.empty() && !entry->renamed) RemoveQuietly(entry->temporary, entry->target.name);
    // A copy of an old file goes once its name holds the new file for good,
    // or still holds the old one; it stays only where putting it back
    // failed, the one copy of yesterday's file then.
    if ((committed_ || !entry->renamed) && !entry->backup.empty())
      RemoveQuietly(entry->backup, entry->target.name, tried[i] ? &removed[i] : nullptr);
  }
}

void FileReplacement::RemoveQuietly(const std::string& path, const std::string& name, const Status* first) {
  if (first != nullptr ? first->ok() : files_.RemoveFile(path, name).ok()) return;
  Status again = files_.RemoveFile(path, name);
  if (!again.ok() && warnings_ != nullptr) warnings_->Add(LeftBehind(again, path));
}

const std::string& FileReplacement::NewFileDirectory(const OutputTarget& target) {
  return target.beside_name.empty() ? target.directory : target.beside_name;
}

std::string FileReplacement::TemporaryIn(const std::string& directory) {
  return directory + OutputTemporaryName(files_.UniqueNumber());
}

Status FileReplacement::Add(std::string_view dos_path, OutputFile** file) {
  auto entry = std::make_unique<Entry>();
  if (Status s = names_.ResolveOutput(dos_path, &entry->target); !s.ok()) return s;
  const OutputTarget& target = entry->target;
  // Yesterday's file that an earlier run could not put back goes back to
  // its name before anything else.
  if (!target.in_place) {
    bool held = false;
    Status put_back = files_.RenameOver(KeptCopyName(target.file), target.file, target.name, &held);
    if (put_back.ok())
      entry->target.exists = true;
    else if (put_back.error_number() != kDosFileNotFound && put_back.error_number() != kDosPathNotFound)
      return put_back;
  }
  if (target.in_place) {
    if (Status s = files_.OpenInPlace(target, &entry->file); !s.ok()) return s;
  } else {
    Status created;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      entry->temporary = TemporaryIn(NewFileDirectory(target));
      created = files_.CreateExclusive(entry->temporary, target, &entry->file);
      if (created.error_number() != kDosFileExists) break;
    }
    if (!created.ok()) {
      entry->temporary.clear();
      // A directory that takes no new file, holding a file the run may
      // write: that file is written in place, as it always was.
      if (created.error_number() != kDosAccessDenied || !target.exists) return created;
      if (Status s = files_.OpenInPlace(target, &entry->file); !s.ok()) return s;
      entry->target.in_place = true;
      auto gathered = std::make_unique<GatheredFile>();
      entry->gathered_bytes = gathered->bytes();
      entry->gathered = std::move(gathered);
    }
  }
  *file = entry->gathered ? entry->gathered.get() : entry->file.get();
  entries_.push_back(std::move(entry));
  return Status::Ok();
}

void FileReplacement::SyncNow(OutputFile* file) {
  for (const std::unique_ptr<Entry>& entry : entries_) {
    if (entry->file.get() != file || entry->target.in_place) continue;
    entry->sync_result = file->Sync();
    entry->synced = true;
  }
}

bool FileReplacement::WaitForHolder(const OutputTarget& target) {
  if (waited_ms_ >= kInUseWaitMs) return false;
  if (!told_ && notice_)
    notice_(files_.PathText(target.name) + " is open in another program (a caller reading the bulletin, a "
            "viewer): waiting up to " + std::to_string(kInUseWaitMs / 60000) + " minutes for it");
  told_ = true;
  clock_.SleepMs(kReplaceWaitMs);
  waited_ms_ += kReplaceWaitMs;
  return true;
}

Status FileReplacement::StillHeld(const OutputTarget& target) const {
  return Status::Error(kDosSharingViolation,
                       "cannot replace " + files_.PathText(target.name) + ": another program kept it open for " +
                           std::to_string(kInUseWaitMs / 60000) +
                           " minutes (a caller reading the bulletin, a viewer); yesterday's bulletin is "
                           "left as it was: run again once it is closed (error 32)")
      .SaysWhatToDo();
}

Status FileReplacement::Rename(const std::string& from, const std::string& to, const std::string& name) {
  const OutputTarget* target = nullptr;
  for (const std::unique_ptr<Entry>& entry : entries_)
    if (entry->target.file == to) target = &entry->target;
  for (;;) {
    bool held = false;
    Status renamed = files_.RenameOver(from, to, name, &held);
    // Held since the look before the renames: tried again through the
    // clock while the wait lasts.
    if (renamed.ok() || !held || target == nullptr) return renamed;
    if (!WaitForHolder(*target)) return StillHeld(*target);
  }
}

Status FileReplacement::PutBack(Entry& entry) {
  const OutputTarget& target = entry.target;
  if (!entry.backup.empty()) {
    if (Status s = Rename(entry.backup, target.file, target.name); !s.ok()) return s;
    entry.backup.clear();
  } else if (!target.exists) {
    if (Status s = files_.RemoveFile(target.file, target.name); !s.ok()) return s;
  } else {
    return Status::Error(kDosAccessDenied, "cannot rename " + target.name +
                                               " back: the file system keeps no copy (error 5)");
  }
  entry.renamed = false;
  return Status::Ok();
}

Status FileReplacement::Commit() {
  // Every new file whole and on the disk before any name changes: after a
  // power cut a name holds the old file or the whole new one, and a disk
  // found full when the host writes the bytes out fails the run here.
  // Files written in place: room for all of them first, so that a full
  // disk or a limit on file sizes leaves every old file whole.
  for (const std::unique_ptr<Entry>& entry : entries_)
    if (entry->gathered_bytes != nullptr)
      if (Status s = entry->file->Reserve(entry->gathered_bytes->size()); !s.ok()) return s;
  // Every new file started on its way to the disk before the first sync
  // waits: the host then writes them out together, and each sync after the
  // first finds its bytes gone or going (on Linux, one journal commit for
  // all of them where each sync alone would make one).
  for (const std::unique_ptr<Entry>& entry : entries_)
    if (entry->gathered_bytes == nullptr && !entry->target.in_place && !entry->synced) entry->file->StartWriteOut();
  for (const std::unique_ptr<Entry>& entry : entries_) {
    if (entry->gathered_bytes != nullptr) {
      // Then the new bytes, cut to their length at Close.
      const std::string& bytes = *entry->gathered_bytes;
      // From here on a failure leaves the file part today's, part yesterday's.
      if (Status s = entry->file->Write(bytes); !s.ok()) return std::move(s).OverOldBytes();
      if (Status s = entry->file->Sync(); !s.ok()) return std::move(s).OverOldBytes();
      if (Status s = entry->file->Close(); !s.ok()) return std::move(s).OverOldBytes();
      continue;
    }
    if (!entry->target.in_place)
      if (Status s = entry->synced ? entry->sync_result : entry->file->Sync(); !s.ok()) return s;
    if (Status s = entry->file->Close(); !s.ok()) return s;
  }

  // An old file that another program holds open would refuse its rename,
  // and its second name could not be removed again: the renames wait until
  // every old file is free, and none starts if one stays held.
  for (const std::unique_ptr<Entry>& entry : entries_) {
    if (entry->target.in_place || !entry->target.exists) continue;
    while (files_.HeldOpen(entry->target.file))
      if (!WaitForHolder(entry->target)) return StillHeld(entry->target);
  }

  Status failed;
  size_t done = 0;
  for (; done < entries_.size() && failed.ok(); ++done) {
    Entry& entry = *entries_[done];
    if (entry.target.in_place) continue;
    const OutputTarget& target = entry.target;
    // The old file stays reachable under a second name until the end, so
    // that it can be put back. A file system without hard links replaces
    // all the same, and the name then cannot be put back.
    if (target.exists) {
      for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string backup = TemporaryIn(NewFileDirectory(target));
        Status linked = files_.HardLink(target.file, backup, target.name);
        if (linked.ok()) entry.backup = backup;
        if (linked.error_number() != kDosFileExists) break;
      }
    }
    failed = Rename(entry.temporary, target.file, target.name);
    if (failed.ok()) entry.renamed = true;
  }

  // The new names on the disk too, so that exit 0 means all of them
  // survive a power cut.
  if (failed.ok()) {
    std::vector<std::string> synced;
    for (const std::unique_ptr<Entry>& entry : entries_) {
      if (entry->target.in_place) continue;
      // The new file's directory, and the one it was made in, when that is
      // another.
      for (const std::string* directory : {&entry->target.directory, &entry->target.beside_name}) {
        if (directory->empty() || std::find(synced.begin(), synced.end(), *directory) != synced.end()) continue;
        synced.push_back(*directory);
        failed = files_.SyncDirectory(*directory, entry->target.name);
        if (!failed.ok()) break;
      }
      if (!failed.ok()) break;
    }
  }
  if (failed.ok()) {
    committed_ = true;
    return Status::Ok();
  }

  // Put back what was done, the last first; a put-back that fails too is
  // told beside the first failure, and its copy of the old file is kept.
  std::string message = failed.message();
  for (size_t i = entries_.size(); i-- > 0;) {
    Entry& entry = *entries_[i];
    if (!entry.renamed) continue;
    if (Status s = PutBack(entry); !s.ok()) {
      message += "; " + s.message();
      entry.temporary.clear();  // now the name's file: never removed
      if (entry.backup.empty()) continue;
      // The one copy of yesterday's file: under a name the next run puts
      // back first and no clearing up removes.
      bool held = false;
      std::string kept = KeptCopyName(entry.target.file);
      if (files_.RenameOver(entry.backup, kept, entry.target.name, &held).ok()) entry.backup = kept;
      message += "; yesterday's file is kept as " + entry.backup + ", which the next run puts back";
    }
  }
  if (message == failed.message()) return failed;
  return Status::Error(failed.error_number(), message).SaysWhatToDo();
}

}  // namespace logtally
