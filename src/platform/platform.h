#ifndef LOGTALLY_PLATFORM_PLATFORM_H_
#define LOGTALLY_PLATFORM_PLATFORM_H_

// The seam between the program and its host. Everything the run does to the
// outside world goes through one of these interfaces: the real ones live in
// platform/posix/ and platform/windows/, the fakes in tests/.
//
// Paths handed to FileSystem are DOS paths exactly as the program builds
// them; the one DOS layer above the host's primitives (HostFileSystem)
// translates them to host paths (dos_file_system.h, dos_path.h).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/civil_date.h"
#include "base/status.h"
#include "base/warnings.h"

namespace logtally {

class TextScreen;

class Environment {
 public:
  virtual ~Environment() = default;
  // The value of the variable, or nullopt when it is not set. The name is
  // compared in upper case.
  virtual std::optional<std::string> Get(std::string_view name) const = 0;
  // The directory that holds the running program's own file, ending in its
  // separator: a host path on POSIX hosts ("/usr/bin/"), a DOS one on
  // Windows ("C:\BBS\"); the empty text when the host cannot tell.
  virtual std::string ProgramDirectory() const = 0;
  // The character between the directories of PATH: ":" on POSIX hosts,
  // ";" on DOS and Windows.
  virtual char PathListSeparator() const = 0;
  // True on Windows, whose users ask for help with /h, /help and -? too,
  // write file names in upper case and clear a read-only attribute with
  // attrib: the texts that differ follow them there.
  virtual bool WindowsConventions() const { return false; }
  // The system and processor the program was built for, as --version names
  // them where builds for several stand side by side ("Windows x64");
  // empty elsewhere.
  virtual std::string BuildTarget() const { return {}; }
};

// The size and the modification time of an open file at one moment.
struct FileStamp {
  uint64_t size = 0;
  // Nanoseconds since 1970 (the host's own resolution, at most that fine).
  int64_t modified_ns = 0;

  bool operator==(const FileStamp&) const = default;
};

// An input file open for reading. Move-only owner; closing happens when the
// object is destroyed (a read-only close cannot lose data).
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  virtual ~InputFile() = default;

  // Reads up to `size` bytes at the current position into `buffer` and
  // sets *got to the number read. Fewer than `size` only at the end of the
  // file; 0 means the end was reached. A failed read is an error.
  virtual Status Read(uint8_t* buffer, size_t size, size_t* got) = 0;
  // Sets the reading position to `offset` bytes from the start. A position
  // at or past the end is accepted; the next read then finds the end.
  virtual Status Seek(uint64_t offset) = 0;
  // Whether ReadAt reads this file: several threads can then read parts of
  // it at once.
  virtual bool ReadsAt() const { return false; }
  // Reads up to `size` bytes from `offset` on, as Read reads them, without
  // using or moving the reading position. Only where ReadsAt says so.
  virtual Status ReadAt(uint64_t offset, uint8_t* buffer, size_t size, size_t* got) {
    (void)offset, (void)buffer, (void)size;
    *got = 0;
    return Status::Error(kDosReadError, "cannot read " + Name() + " in parts (error 100)");
  }
  // The file's size in bytes when it was opened.
  virtual uint64_t Size() const = 0;
  // The file's size and modification time as they are now, asked of the
  // host each time: a reader compares the stamp before and after its read
  // to find a file that was changed while it read it. Every host asks; a
  // double that cannot change gives its size and no time.
  virtual Status Stamp(FileStamp* now) {
    *now = FileStamp{Size(), 0};
    return Status::Ok();
  }
  // The host path, for messages.
  virtual const std::string& Name() const = 0;
  // Which file this is, the same for every name of it (its device and
  // inode on POSIX); empty where the host cannot tell.
  virtual std::string Identity() const { return std::string(); }
};

// A file being written for the replacement of a report file (see
// file_replacement.h, which does the replacing over the primitives of
// HostFileSystem below). Writes are unbuffered: callers keep their own
// buffers. Messages name the report file, not the new file.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  // Closes the file if Close was not called, ignoring the result.
  virtual ~OutputFile() = default;

  // Writes all of `bytes`, or fails (a full disk is error 101).
  virtual Status Write(std::string_view bytes) = 0;
  // Asks the host to start putting what was written on the disk, without
  // waiting: the files of a replacement are all started before the first
  // is synced, so that the host writes them out together. Nothing where
  // the host has no such request.
  virtual void StartWriteOut() {}
  // Puts what was written on the disk. A file that cannot be synced (a
  // device, a pipe) syncs as nothing.
  virtual Status Sync() = 0;
  // For a file written in place: makes room for `size` bytes on the disk
  // before any old byte is written over, so that a full disk is found
  // while the old bytes are whole. A file system that cannot reserve, or a
  // device, reserves nothing and fails nothing.
  virtual Status Reserve(uint64_t size) {
    (void)size;
    return Status::Ok();
  }
  // Closes the file; a second Close does nothing.
  virtual Status Close() = 0;
};

// Held while the run replaces the files of a directory; destroying it lets
// the next run in.
class DirectoryLock {
 public:
  explicit DirectoryLock(std::string directory, std::string warning = {})
      : directory_(std::move(directory)), warning_(std::move(warning)) {}
  virtual ~DirectoryLock() = default;
  // The host path of the directory held.
  const std::string& directory() const { return directory_; }
  // Not empty when the directory's file system keeps no locks: the run
  // goes on without one, and this says so and what to do.
  const std::string& warning() const { return warning_; }

 private:
  std::string directory_;
  std::string warning_;
};

// What a report file's name leads to on the host, for its replacement.
struct OutputTarget {
  // The host path of the name, in the letter case of an existing file:
  // what messages name.
  std::string name;
  // The file that is replaced: `name` with its symbolic links followed.
  std::string file;
  // The directory of `file`, where the new file is made.
  std::string directory;
  // Where the new file and the copy of the old one are made instead, when
  // not empty: the directory of `name`, for a name that is a link into
  // another directory of the same file system, so that what a killed run
  // leaves lies where the next run clears it away.
  std::string beside_name;
  // `file` exists (and is then a regular file, or a device written in
  // place).
  bool exists = false;
  // A device or a named pipe: written where it is, never replaced.
  bool in_place = false;
};

// Where a DOS path leads on the host, for the line a stop writes on standard
// error: text for messages (UTF-8), not names to open. Nothing is opened to
// find it out.
struct HostLocation {
  // The absolute host path; empty when the path leads nowhere (a drive the
  // host does not map).
  std::string host_path;
  // The first directory on the way to host_path that does not exist; empty
  // when all of them do.
  std::string absent_directory;
  // When the host's mapping of the path's drive is at fault: what is wrong
  // ("drive C: is not mapped") and what to do about it ("set
  // LOGTALLY_DRIVE_C to the host directory of C:"); both empty otherwise.
  std::string problem;
  std::string remedy;

  bool operator==(const HostLocation&) const = default;
};

// What a look for a file found: a file; nothing (the name does not exist,
// is a directory, or a name on the way is no directory); a path the run
// may not go (access denied on the way, or a symbolic link the run does not
// follow: the file may be there); or no answer at all (an input or output
// failure of the host, too many open files, no memory).
class FileState {
 public:
  enum class Kind { kFile, kAbsent, kDenied, kFailed };

  // `what`: a name that is there but is no regular file (a named pipe, a
  // device) is a file to this question, and the open then refuses it.
  static FileState File(FileKind what = FileKind::kRegular) {
    FileState state(Kind::kFile, Status::Ok());
    state.what_ = what;
    return state;
  }
  // `hidden`, when not ok: a directory on the way that could not be listed,
  // so that a name of another letter case may have been missed.
  static FileState Absent(Status hidden = Status::Ok()) {
    return FileState(Kind::kAbsent, std::move(hidden));
  }
  // `why` names the path and the reason, with its DOS error number.
  static FileState Denied(Status why) { return FileState(Kind::kDenied, std::move(why)); }
  static FileState Failed(Status why) { return FileState(Kind::kFailed, std::move(why)); }

  Kind kind() const { return kind_; }
  bool is_file() const { return kind_ == Kind::kFile; }
  bool absent() const { return kind_ == Kind::kAbsent; }
  bool denied() const { return kind_ == Kind::kDenied; }
  bool failed() const { return kind_ == Kind::kFailed; }
  // Why it is denied or failed; for an absent name, the listing that did
  // not succeed (ok when there was none).
  const Status& status() const { return status_; }
  // For a file: what it is, when it is not a regular file.
  FileKind what() const { return what_; }

 private:
  FileState(Kind kind, Status status) : kind_(kind), status_(std::move(status)) {}
  Kind kind_;
  Status status_;
  FileKind what_ = FileKind::kRegular;
};

enum class ShareMode {
  kDenyWrite,  // fails at once while another process has the file open for writing
  kDenyNone,   // the default sharing: any other opener is fine
};

// A path as the program names files: a DOS path ("C:\RA\CONFIG.RA",
// "Lastcall.Bbs"), what FileSystem takes. Any text the program builds is one,
// so it is made from text without a word; a HostPath is not text and never
// becomes one. A view: the text it is made from outlives it.
class DosPath {
 public:
  DosPath(std::string_view text) : text_(text) {}
  DosPath(const std::string& text) : text_(text) {}
  DosPath(const char* text) : text_(text) {}
  std::string_view text() const { return text_; }
  operator std::string_view() const { return text_; }

 private:
  std::string_view text_;
};

// A path as the host names files ("/srv/bbs/RA/CONFIG.RA",
// "C:\BBS\RA\CONFIG.RA"), what the host's primitives of names take: only
// the DOS layer makes one from a DOS path, by resolving it.
class HostPath {
 public:
  explicit HostPath(std::string text) : text_(std::move(text)) {}
  const std::string& text() const { return text_; }
  const char* c_str() const { return text_.c_str(); }
  bool operator==(const HostPath&) const = default;

 private:
  std::string text_;
};

// Which way of listing a directory HostFileSystem::List gives.
enum class Listing {
  kAllNames,     // every name but "." and ".."
  kRegularFiles  // only the names of regular files: no link, no directory
};

// How a host writes its paths, which decides what the DOS layer does to
// a DOS path before it hands it to the host.
enum class HostNaming {
  // Names between "/", their letter case exact (POSIX, the tests' memory
  // host): the DOS layer maps each drive to a host directory, turns ""
  // into "/" and finds each name's letter case.
  kSlashes,
  // DOS paths are the host's own, letter case folded by the host (Windows):
  // the DOS layer only moves a drive that is mapped to a directory.
  kDos,
};

// The host's primitives, over host paths: what the DOS layer (FileSystem,
// dos_file_system.h) is made of for every host, and what the replacement
// of report files is made of (file_replacement.h). Paths are host paths as
// the DOS layer resolves them, or as ResolveOutput and DirectoryLock give
// them; `name` is what a message names.
class HostFileSystem {
 public:
  virtual ~HostFileSystem() = default;

  virtual HostNaming Naming() const { return HostNaming::kSlashes; }
  // The current directory, absolute; empty when the host cannot tell.
  virtual std::string CurrentDirectory() = 0;

  // What `path` holds, symbolic links followed: *what is nullopt when
  // nothing is there (a name on the way that is no directory included),
  // FileKind::kDirectory for a directory, else the kind of file. A host
  // that cannot tell fails with its error (error 5: the run may not look).
  virtual Status Look(const HostPath& path, FileOperation operation, std::optional<FileKind>* what) = 0;
  // The names in the directory, in no set order; an error (with the host's
  // reason) when it is not a directory or cannot be read.
  virtual Status List(const HostPath& directory, Listing which, std::vector<std::string>* names) = 0;
  // Opens a regular file for reading, as FileSystem::OpenInput says.
  virtual Status OpenInput(const HostPath& path, ShareMode share, std::unique_ptr<InputFile>* file) = 0;
  // True when this process may write the file, or create files in the
  // directory.
  virtual bool CanWrite(const HostPath& path) = 0;
  // The lock of the directory, as FileSystem::LockDirectory says.
  virtual Status LockDirectory(const HostPath& directory, std::unique_ptr<DirectoryLock>* lock) = 0;
  // Makes the directory, as FileSystem::MakeDirectory says.
  virtual Status MakeDirectory(const HostPath& path) = 0;

  // What the report file `path` leads to. Refused as a create of it would
  // be: a missing directory, a name that is a directory, an existing file
  // the run may not write.
  virtual Status ResolveOutput(const HostPath& path, OutputTarget* target) = 0;
  // Creates the file `path`, which must not exist (kDosFileExists when it
  // does), for writing. When `like` exists, the new file takes its mode,
  // and its owner and group where the run may set them.
  virtual Status CreateExclusive(const std::string& path, const OutputTarget& like,
                                 std::unique_ptr<OutputFile>* file) = 0;
  // Opens the existing target for writing over its old bytes, for a
  // device or a directory that takes no new file; nothing is changed until
  // the first write. The new bytes replace the old ones from the start;
  // Close cuts off what is left of them.
  virtual Status OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) = 0;
  // Gives the existing file `existing` the second name `link`
  // (kDosFileExists when that name is taken). A file system without links
  // refuses.
  virtual Status HardLink(const std::string& existing, const std::string& link,
                          const std::string& name) = 0;
  // Renames `from` over `to` in one step. *held is set when the refusal
  // may be another program holding `to` open, so that a later attempt may
  // succeed.
  virtual Status RenameOver(const std::string& from, const std::string& to,
                            const std::string& name, bool* held) = 0;
  // Deletes the file `path` (a directory is refused).
  virtual Status RemoveFile(const std::string& path, const std::string& name) = 0;
  // Puts the directory's changes of names on the disk.
  virtual Status SyncDirectory(const std::string& directory, const std::string& name) = 0;
  // A number for the name of a new file, different at each call.
  virtual uint64_t UniqueNumber() = 0;
  // True while another program has the existing file `path` open in a way
  // that keeps it from being renamed over (a caller's node reading the
  // bulletin, on Windows). False where an open file never stands in the
  // way, and for a file that is not there.
  virtual bool HeldOpen(const std::string& path) {
    (void)path;
    return false;
  }

  // What the DOS layer asks of the host's names, with what a host without
  // the feature gives.
  //
  // Whether the symbolic links on the way to `path` may be followed:
  // kRefused (a link of another user) and kFailed (the host could not
  // tell) with *why. A host without links follows every path.
  enum class Links { kFollowed, kRefused, kFailed };
  virtual Links CheckLinks(const HostPath& path, FileOperation operation, Status* why) {
    (void)path, (void)operation, (void)why;
    return Links::kFollowed;
  }
  // The directory with its links resolved (to tell which drive holds the
  // current directory); nullopt when it cannot be resolved.
  virtual std::optional<std::string> RealDirectory(const std::string& directory) { return directory; }
  // For kDos hosts: whether the host has a drive of this letter, and the
  // full path of `path` spelt as the file system keeps it, with the first
  // directory on its way that does not exist (into *where).
  virtual bool HasDrive(char drive) {
    (void)drive;
    return false;
  }
  virtual void Place(const HostPath& path, HostLocation* where) { where->host_path = path.text(); }
  // A path or a name of this host as text for a message (UTF-8): the bytes
  // as they are where names are the host's own bytes (POSIX); code page 437
  // made UTF-8 on Windows, where the program holds names in code page 437.
  virtual std::string PathText(std::string_view path) const { return std::string(path); }
};

// The files as the program names them: DOS paths exactly as the program
// builds them ("C:\RA\CONFIG.RA", "Lastcall.Bbs", "\NODELIST\NODELIST.362").
// One implementation (DosFileSystem, dos_file_system.h) serves every host
// over its primitives; the others are views of it (the set-up check's
// read-only one, a test's fault injection).
class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // What the name resolves to: a file (anything that is not a directory),
  // or why not (see FileState). An empty name is never a file.
  virtual FileState IsFile(DosPath dos_path) = 0;
  // Opens for reading only; never creates; never waits (a named pipe with
  // no writer is refused at once, not waited for). Only a regular file
  // opens: a directory, a named pipe or a device is refused with error 5,
  // its kind in Status::refused_kind(). A deny-write open refused because
  // another program has the file open for writing fails with error 32
  // (sharing violation).
  virtual Status OpenInput(DosPath dos_path, ShareMode share,
                           std::unique_ptr<InputFile>* file) = 0;
  // Takes the exclusive lock of the directory `dos_dir` names (the
  // directory itself: no lock file appears in it), without waiting: while
  // another holder has it, fails with kDosSharingViolation. A file system
  // that keeps no locks gives a lock that holds nothing and carries a
  // warning. Any other failure is returned as it is.
  virtual Status LockDirectory(DosPath dos_dir,
                               std::unique_ptr<DirectoryLock>* lock) = 0;
  // What the report file `dos_path` names leads to on the host, for its
  // replacement over the host's primitives (host()). An existing file
  // whose name differs only in letter case is the one replaced.
  virtual Status ResolveOutput(DosPath dos_path, OutputTarget* target) = 0;
  // Deletes the file. Not-a-file and missing are errors like any other.
  virtual Status Remove(DosPath dos_path) = 0;
  // Makes the directory the path names (one level: its parent must
  // exist). An existing directory is no error; a file of that name is.
  virtual Status MakeDirectory(DosPath dos_path) = 0;
  // Where the DOS path leads, and what is wrong with its drive, if anything.
  virtual HostLocation Locate(DosPath dos_path) = 0;

  // From now on drive `drive` (a letter, upper case) is the host directory
  // `host_directory`, whatever else would have given the drive's directory
  // (LOGTALLY_DRIVE_X). Set from the command line before the run.
  virtual void MapDrive(char drive, std::string host_directory) = 0;

  // Questions of the set-up check, and the listing of the history; they
  // change nothing.
  // The names in a directory, without "." and "..", in no set order; an
  // error (with the host's reason) when it is not a directory or cannot be
  // read.
  virtual Status ListDirectory(DosPath dos_path, std::vector<std::string>* names) = 0;
  // True when this process may write the file, or create files in the
  // directory, that the path names.
  virtual bool CanWrite(DosPath dos_path) = 0;

  // A DOS path, a name from ListDirectory or a host path, as text for a
  // message (HostFileSystem::PathText). The host's own texts (messages,
  // HostLocation) are UTF-8 already.
  virtual std::string PathText(std::string_view path) const = 0;

  // The host's primitives below this file system.
  virtual HostFileSystem& host() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Today's local date.
  virtual CivilDate Today() = 0;
  // The host's own date, which a trial run's day (--date) leaves as it is:
  // no line of a log being written is dated after it.
  virtual CivilDate HostToday() { return Today(); }
  // The local date and time now, to the minute.
  virtual LocalTime Now() = 0;
  // The only way the program waits.
  virtual void SleepMs(int ms) = 0;
  // The local time's offset from UTC, in seconds east of Greenwich, at
  // `second` seconds after the start of the local day `date` as the
  // wall clock counts them; where the clocks go back, the hour that comes
  // twice takes one of its offsets. 0 where the host cannot tell.
  virtual int UtcOffsetSeconds(CivilDate date, uint32_t second) {
    (void)date, (void)second;
    return 0;
  }
};

// The name by which a failed write of OutputLine names its file.
inline constexpr char kStandardOutput[] = "standard output";

// Where the console goes: a terminal, plain lines, or a test recorder. The
// program's screen console (run/screen_console.h) keeps the screen model and
// calls these; text is code page 437 as the program writes it.
class ConsoleDevice {
 public:
  enum class Area {
    kScreen,  // the plain screen, outside any window
    kWindow,  // inside the current window
  };
  // What a line of diagnostics tells: where standard error is the systemd
  // journal, the line goes in with the matching priority.
  enum class Severity {
    kStop,     // the run stops: err
    kWarning,  // the bulletin lacks something: warning
    kNotice,   // the run waits or goes on another way: notice
  };

  virtual ~ConsoleDevice() = default;
  // Console start-up: break keys off, cursor hidden.
  virtual void Start() = 0;
  // `cp437` was written in `area` with the attribute `attr` (high nibble
  // background, low nibble foreground, bit 7 blink).
  virtual void Text(std::string_view cp437, uint8_t attr, Area area) = 0;
  // A window is about to be drawn.
  virtual void WindowOpened() = 0;
  // The screen model changed inside the window phase.
  virtual void Present(const TextScreen& screen) = 0;
  // The window phase is over, every window closed: back to the plain
  // screen.
  virtual void LeaveWindows() = 0;
  // The run stops with its windows open (a fatal stop): back to the plain
  // screen, with `screen` -- the windows and the report in the status
  // window -- drawn there, so that the windows stay in view and the report
  // stays readable once the program has ended.
  virtual void StopInWindows(const TextScreen& screen) = 0;
  // The normal cursor shape, shown again.
  virtual void RestoreCursor() = 0;
  // One line of diagnostics (UTF-8), on standard error.
  virtual void ErrorLine(std::string_view line, Severity severity) = 0;
  // One line of plain text (UTF-8) on standard output, with no colour or
  // other control sequence: help, version and the set-up check. The line
  // is the whole of what these commands tell, so a write that failed (a
  // full disk, a pipe whose reader is gone, a closed standard output) is
  // theirs to report: the failure, its path "standard output".
  virtual Status OutputLine(std::string_view line) = 0;
  // True when the display shows no colours: windows then take their
  // monochrome colour set.
  virtual bool Monochrome() const { return false; }
};

// The prefix that files a line written to the systemd journal's stream
// under its priority (sd-daemon(3)): "<3>" err, "<4>" warning, "<5>" notice.
inline std::string_view JournalPriority(ConsoleDevice::Severity severity) {
  switch (severity) {
    case ConsoleDevice::Severity::kWarning: return "<4>";
    case ConsoleDevice::Severity::kNotice: return "<5>";
    case ConsoleDevice::Severity::kStop: break;
  }
  return "<3>";
}

// The whole platform, handed down by reference.
struct Platform {
  Environment& env;
  FileSystem& files;
  Clock& clock;
  ConsoleDevice& console;
  // Where the stages note what the bulletin lacks; none is kept when null.
  Warnings* warnings = nullptr;
};

// Notes `line` in the platform's warnings, when it keeps them.
inline void Warn(const Platform& platform, std::string line) {
  if (platform.warnings != nullptr) platform.warnings->Add(std::move(line));
}

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_PLATFORM_H_
