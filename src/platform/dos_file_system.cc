/*
 * Carries out file operations on DOS paths by turning each path into a host path and handing it to
 * the host file system. Translate applies the drive map; on a host without DOS naming, Resolve
 * then matches the names ignoring case through a Probe, made new for each path so that troubles do
 * not carry over. Opening, listing, locking and output go through ResolveFollowing, which also
 * checks the links on the way, while Remove and MakeDirectory stop at Resolve. The current drive
 * is remembered between calls and must be forgotten whenever the drive mapping changes.
 */
#include "platform/dos_file_system.h"

#include <cerrno>

namespace logtally {

// Case resolution's questions, asked of the host. What the host could not
// answer is "not there" to the resolution, which goes on, and is kept here
// as trouble for the caller to stop on: the first failure, and apart from
// it the first denial. "Does not exist" and "not a directory" are answers.
class DosFileSystem::Probe : public DirectoryProbe {
 public:
  explicit Probe(HostFileSystem& host) : host_(host) {}

  bool Exists(const std::string& host_path) const override {
    std::optional<FileKind> what;
    Status looked = host_.Look(HostPath(host_path), FileOperation::kLookUp, &what);
    if (looked.ok()) return what.has_value();
    Note(std::move(looked));
    return false;
  }
  std::optional<std::string> FindIgnoringCase(const std::string& directory,
                                              std::string_view name) const override {
    std::optional<FileKind> what;
    // Looking first lets a missing directory or a plain file end as a simple "no match"; sent on
    // to List, it could fail there and be noted as trouble.
    if (Status looked = host_.Look(HostPath(directory), FileOperation::kLookUp, &what); !looked.ok()) {
      Note(std::move(looked));
      return std::nullopt;
    }
    if (what != FileKind::kDirectory) return std::nullopt;
    std::vector<std::string> names;
    if (Status listed = host_.List(HostPath(directory), Listing::kAllNames, &names); !listed.ok()) {
      Note(std::move(listed));
      return std::nullopt;
    }
    const std::string* match = nullptr;
    // Among several matches the lowest in byte order wins, so the result does not hang on the
    // order in which the host lists names: "LASTCALL.BBS" is taken before "LastCall.bbs", since
    // 'A' sorts before 'a'.
    for (const std::string& entry : names)
      if (EqualsIgnoringCase(entry, name) && (match == nullptr || entry < *match)) match = &entry;
    if (match == nullptr) return std::nullopt;
    return *match;
  }

  // Mutable because the questions that fill them are const in the interface. They mean something
  // only after the resolution has run.
  mutable Status failed;
  mutable Status denied;

 private:
  void Note(Status trouble) const {
    // A slot is written only while it is still ok, which keeps the first trouble of each kind and
    // drops later ones.
    Status& slot = trouble.error_number() == kDosAccessDenied ? denied : failed;
    if (slot.ok()) slot = std::move(trouble);
  }

  HostFileSystem& host_;
};

DosFileSystem::DosFileSystem(HostFileSystem& host, DriveMap drives)
    : host_(host), drives_(std::move(drives)) {}

void DosFileSystem::MapDrive(char drive, std::string host_directory) {
  overrides_.Set(drive, std::move(host_directory));
  // The remembered drive was worked out from the old mapping, and CurrentDrive compares only the
  // working directory, so it would not notice this change by itself.
  current_drive_.reset();
}

// The current directory and the drives' directories as the host names them
// without links, so that a drive given through a link or as a relative path
// still holds the directories below it.
std::optional<char> DosFileSystem::CurrentDrive() {
  std::string cwd = host_.CurrentDirectory();
  // The remembered answer holds only for the working directory it was worked out in; after a
  // change of directory the drives are searched again.
  if (current_drive_ && cwd == current_drive_of_) return *current_drive_;
  std::optional<char> drive;
  if (!cwd.empty()) {
    DriveMap drives = Drives();
    drive = DriveHolding(cwd, [&](char letter) -> std::optional<std::string> {
      std::optional<std::string> root = drives(letter);
      if (!root || root->empty()) return std::nullopt;
      return host_.RealDirectory(*root);
    });
  }
  current_drive_ = drive;
  current_drive_of_ = std::move(cwd);
  return drive;
}

std::optional<std::string> DosFileSystem::Translate(DosPath dos_path) {
  if (host_.Naming() == HostNaming::kDos) return NativeHostPath(dos_path, Drives());
  // The current drive is worked out only for a path that depends on it, which spares other paths
  // the search through the drives' real directories.
  std::optional<char> current = OnCurrentDrive(dos_path) ? CurrentDrive() : std::nullopt;
  std::optional<std::string> host = TranslateDosPath(dos_path, Drives(), current);
  // A path of the current directory ("LOGTALLY.$1$", "." of the PATH) made
  // whole, so that every message names the file wherever the run started.
  if (host && !host->empty() && host->front() != '/') {
    // With "/home/bbs" as working directory, "./A.LOG" becomes "/home/bbs/A.LOG" and "." becomes
    // "/home/bbs"; with "/" no second slash is added. If the host cannot name its working
    // directory, the path stays relative.
    std::string cwd = host_.CurrentDirectory();
    if (!cwd.empty() && cwd.front() == '/') {
      if (*host == ".") return cwd;
      if (host->starts_with("./")) host->erase(0, 2);
      *host = cwd + (cwd.back() == '/' ? "" : "/") + *host;
    }
  }
  return host;
}

std::optional<std::string> DosFileSystem::HostPathOf(DosPath dos_path) {
  std::optional<std::string> host = Translate(dos_path);
  if (!host || host_.Naming() == HostNaming::kDos) return host;
  // The probe is a temporary, so its troubles are dropped here: a directory that could not be
  // searched counts as having no match. Callers that must stop on such a failure use Resolve
  // instead.
  return ResolveCase(*host, Probe(host_));
}

// Gives ENOENT for a path that has no translation. With DOS naming on the host, the translated
// path is used as it is and *denied is left untouched.
Status DosFileSystem::Resolve(DosPath dos_path, FileOperation operation, std::string* host,
                              Status* denied) {
  std::optional<std::string> translated = Translate(dos_path);
  if (!translated) return Status::FromErrno(ENOENT, operation, dos_path);
  if (host_.Naming() == HostNaming::kDos) {
    *host = std::move(*translated);
    return Status::Ok();
  }
  Probe probe(host_);
  *host = ResolveCase(*translated, probe);
  // A denial alone does not make the resolution fail; it is handed only to a caller that asks for
  // it. Both slots are read after ResolveCase, which is what fills them.
  if (denied != nullptr) *denied = std::move(probe.denied);
  return std::move(probe.failed);
}

Status DosFileSystem::ResolveFollowing(DosPath dos_path, FileOperation operation,
                                       std::string* host) {
  if (Status s = Resolve(dos_path, operation, host); !s.ok()) return s;
  Status why;
  if (host_.CheckLinks(HostPath(*host), operation, &why) != HostFileSystem::Links::kFollowed) return why;
  return Status::Ok();
}

FileState DosFileSystem::IsFile(DosPath dos_path) {
  if (dos_path.text().empty()) return FileState::Absent();
  // Asked before Resolve, which would answer ENOENT for such a path and so turn a plain "absent"
  // into a failure.
  if (!Translate(dos_path)) return FileState::Absent();
  std::string host;
  Status denied;
  if (Status s = Resolve(dos_path, FileOperation::kLookUp, &host, &denied); !s.ok())
    return FileState::Failed(s);
  Status why;
  switch (host_.CheckLinks(HostPath(host), FileOperation::kLookUp, &why)) {
    case HostFileSystem::Links::kFollowed: break;
    case HostFileSystem::Links::kRefused: return FileState::Denied(why);
    case HostFileSystem::Links::kFailed: return FileState::Failed(why);
  }
  std::optional<FileKind> what;
  if (Status looked = host_.Look(HostPath(host), FileOperation::kLookUp, &what); !looked.ok())
    return looked.error_number() == kDosAccessDenied ? FileState::Denied(looked) : FileState::Failed(looked);
  // A directory counts as absent here. A denial met during case resolution goes along with the
  // answer, since the name may exist where the host would not let it be seen.
  if (!what || *what == FileKind::kDirectory) return FileState::Absent(denied);
  return FileState::File(*what);
}

Status DosFileSystem::OpenInput(DosPath dos_path, ShareMode share,
                                std::unique_ptr<InputFile>* file) {
  std::string host;
  if (Status s = ResolveFollowing(dos_path, FileOperation::kOpen, &host); !s.ok()) return s;
  return host_.OpenInput(HostPath(std::move(host)), share, file);
}

Status DosFileSystem::ResolveOutput(DosPath dos_path, OutputTarget* target) {
  // Refused before anything is resolved: a host call that takes a C string would stop at the NUL
  // and act on a shorter, different name.
  if (HoldsNul(dos_path)) return RefuseNul(dos_path, FileOperation::kCreate);
  std::string host;
  if (Status s = ResolveFollowing(dos_path, FileOperation::kCreate, &host); !s.ok()) return s;
  return host_.ResolveOutput(HostPath(std::move(host)), target);
}

Status DosFileSystem::LockDirectory(DosPath dos_dir, std::unique_ptr<DirectoryLock>* lock) {
  if (HoldsNul(dos_dir)) return RefuseNul(dos_dir, FileOperation::kLock);
  std::string host;
  if (Status s = ResolveFollowing(dos_dir, FileOperation::kLock, &host); !s.ok()) return s;
  return host_.LockDirectory(HostPath(std::move(host)), lock);
}

Status DosFileSystem::ListDirectory(DosPath dos_path, std::vector<std::string>* names) {
  // Cleared first, so that a path that fails to resolve leaves an empty list and not the names of
  // an earlier call.
  names->clear();
  std::string host;
  if (Status s = ResolveFollowing(dos_path, FileOperation::kList, &host); !s.ok()) return s;
  return host_.List(HostPath(std::move(host)), Listing::kAllNames, names);
}

bool DosFileSystem::CanWrite(DosPath dos_path) {
  std::optional<std::string> host = HostPathOf(dos_path);
  // A path without a translation is answered with false, without asking the host.
  return host && host_.CanWrite(HostPath(std::move(*host)));
}

// A link on the way is not followed: the link itself goes.
Status DosFileSystem::Remove(DosPath dos_path) {
  if (HoldsNul(dos_path)) return RefuseNul(dos_path, FileOperation::kDelete);
  std::string host;
  if (Status s = Resolve(dos_path, FileOperation::kDelete, &host); !s.ok()) return s;
  return host_.RemoveFile(host, host);
}

Status DosFileSystem::MakeDirectory(DosPath dos_path) {
  if (HoldsNul(dos_path)) return RefuseNul(dos_path, FileOperation::kCreate);
  std::string host;
  if (Status s = Resolve(dos_path, FileOperation::kCreate, &host); !s.ok()) return s;
  return host_.MakeDirectory(HostPath(std::move(host)));
}

HostLocation DosFileSystem::Locate(DosPath dos_path) {
  HostLocation where;
  if (host_.Naming() == HostNaming::kSlashes) {
    // The current drive is chosen as in Translate, so that the place described agrees with the
    // path the other operations use.
    std::optional<char> current = OnCurrentDrive(dos_path) ? CurrentDrive() : std::nullopt;
    return LocateDosPath(dos_path, Drives(), Probe(host_), host_.CurrentDirectory(), current);
  }
  DriveHost drives;
  drives.own_drives = true;
  drives.has_drive = [this](char drive) { return host_.HasDrive(drive); };
  drives.root_exists = [this](const std::string& root) {
    std::optional<FileKind> what;
    // A look that fails counts the same as a root that is not there; its status is not kept.
    return host_.Look(HostPath(root), FileOperation::kLookUp, &what).ok() && what == FileKind::kDirectory;
  };
  drives.path_text = [this](std::string_view path) { return host_.PathText(path); };
  if (!DriveTrouble(dos_path, Drives(), drives, &where)) return where;
  host_.Place(HostPath(NativeHostPath(dos_path, Drives())), &where);
  return where;
}

}  // namespace logtally
