#ifndef LOGTALLY_TESTS_SUPPORT_FAKE_PLATFORM_H_
#define LOGTALLY_TESTS_SUPPORT_FAKE_PLATFORM_H_

// In-memory doubles of the platform seam. State is public: tests arrange it
// and inspect what the run did to it. The memory file system is a host of
// primitives (MemoryHost) under the same DOS layer as the real hosts.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dos_file_system.h"
#include "platform/dos_path.h"
#include "platform/platform.h"
#include "base/text_screen.h"

namespace logtally {

class FakeEnvironment : public Environment {
 public:
  std::optional<std::string> Get(std::string_view name) const override;
  std::string ProgramDirectory() const override { return program_directory; }
  char PathListSeparator() const override { return path_separator; }
  bool WindowsConventions() const override { return windows_conventions; }
  std::string BuildTarget() const override { return build_target; }

  std::map<std::string, std::string> vars;
  std::string program_directory;  // ending in its separator ("/opt/ra/")
  char path_separator = ':';
  bool windows_conventions = false;
  std::string build_target;
};

// A file of fixed bytes, read as a file is. `open_files`, when given, counts
// the files open now.
class MemoryInputFile : public InputFile {
 public:
  MemoryInputFile(std::string bytes, std::string name, int* open_files = nullptr);
  ~MemoryInputFile() override;
  Status Read(uint8_t* buffer, size_t size, size_t* got) override;
  Status Seek(uint64_t offset) override;
  bool ReadsAt() const override { return true; }
  Status ReadAt(uint64_t offset, uint8_t* buffer, size_t size, size_t* got) override;
  uint64_t Size() const override { return bytes_.size(); }
  // What `stamp` says, when set; else the bytes read, never modified.
  Status Stamp(FileStamp* now) override;
  const std::string& Name() const override { return name_; }
  std::function<FileStamp()> stamp;
  // A file of the fake is the one of its name.
  std::string Identity() const override { return name_; }

 private:
  std::string bytes_;
  std::string name_;
  size_t pos_ = 0;
  int* open_files_;
};

// A host of files in memory, with "/" between names and exact letter case,
// as POSIX's. No links and no devices unless a node says it is one.
class MemoryHost : public HostFileSystem {
 public:
  struct Node {
    bool is_dir = false;
    std::string bytes;
    // Deny-write opens fail while this is above 0, one less each attempt.
    int locked_for_attempts = 0;
    // Every open fails with this when it is not ok, and so does a
    // directory's listing.
    Status open_error;
    // A look at the name fails with this when it is not ok: the name is
    // denied when its number is 5, and failed otherwise.
    Status lookup_error;
    // Writes fail with error 101 once the file (or the new file that
    // replaces it) would grow past this.
    size_t capacity = std::string::npos;
    // This process may not write the file, or create files in the directory.
    bool read_only = false;
    // Another program has the file open as Windows keeps it: a rename over
    // it is refused, as held.
    bool held_open = false;
    // Not a regular file (a named pipe, a device): a file to IsFile, and
    // refused by every open as the hosts refuse it.
    FileKind kind = FileKind::kRegular;
    // The modification time an open file's Stamp gives, with the size of
    // `bytes` as they are then.
    int64_t modified_ns = 0;
  };

  MemoryHost();

  // Host paths ("/bbs/RA/CONFIG.RA"); parent directories are made too.
  void AddFile(const std::string& host_path, std::string bytes);
  void AddDir(const std::string& host_path);
  Node* Find(const std::string& host_path);
  // The file's bytes. A missing file throws std::out_of_range, which fails
  // the test (or stops the fuzz target) that asked for it.
  const std::string& Bytes(const std::string& host_path);
  bool Exists(const std::string& host_path) const { return nodes_.count(host_path) != 0; }

  std::string CurrentDirectory() override { return cwd; }
  Status Look(const HostPath& path, FileOperation operation, std::optional<FileKind>* what) override;
  Status List(const HostPath& directory, Listing which, std::vector<std::string>* names) override;
  Status OpenInput(const HostPath& path, ShareMode share, std::unique_ptr<InputFile>* file) override;
  bool CanWrite(const HostPath& path) override;
  Status LockDirectory(const HostPath& directory, std::unique_ptr<DirectoryLock>* lock) override;
  // The name is the file replaced. Files made by CreateExclusive take the
  // capacity of the file they replace.
  Status ResolveOutput(const HostPath& path, OutputTarget* target) override;
  Status CreateExclusive(const std::string& path, const OutputTarget& like,
                         std::unique_ptr<OutputFile>* file) override;
  Status OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>* file) override;
  // The link is a copy: nothing here changes a file in place.
  Status HardLink(const std::string& existing, const std::string& link,
                  const std::string& name) override;
  Status RenameOver(const std::string& from, const std::string& to, const std::string& name,
                    bool* held) override;
  Status RemoveFile(const std::string& path, const std::string& name) override;
  Status SyncDirectory(const std::string&, const std::string&) override { return Status::Ok(); }
  uint64_t UniqueNumber() override { return temporaries_named++; }
  bool HeldOpen(const std::string& path) override;
  // A directory's parent must be there; a file of the name is refused.
  Status MakeDirectory(const HostPath& path) override;

  // The drives as LOGTALLY_DRIVE_X gives them on a real host.
  std::map<char, std::string> drives;
  // The current directory, against which relative paths resolve.
  std::string cwd = "/cwd";

  // What was done: absolute host paths in order.
  std::vector<std::pair<std::string, ShareMode>> opened;
  std::vector<std::string> created;
  std::vector<std::string> removed;
  // Sizes of every write, per host path.
  std::map<std::string, std::vector<size_t>> writes;
  // Files open now (input and output).
  int open_files = 0;
  // Directories locked now (host paths), and how many more lock attempts
  // find each directory held by another run.
  std::set<std::string> locked;
  std::map<std::string, int> busy_for_attempts;
  // The names of the new files that replace outputs (and of the copies of
  // the old ones): the next is numbered by this.
  uint64_t temporaries_named = 0;

  // Every file (not directory) and its bytes, by host path.
  std::map<std::string, std::string> Snapshot() const;
  // Host paths of the files of the temporary pattern in the directory.
  std::vector<std::string> Temporaries(const std::string& host_dir) const;

 private:
  friend class MemoryOutputFile;
  std::string Absolute(const std::string& host_path) const;
  // Absolute, a trailing "/" kept: the path as a message names it.
  std::string Shown(const std::string& host_path) const;
  std::map<std::string, Node> nodes_;
  // The output files may be written from threads of their own at once, and
  // files removed: this is held over what they share, `writes` and the
  // nodes a removal takes away.
  std::shared_ptr<std::mutex> sharing_ = std::make_shared<std::mutex>();
};

// The DOS layer over the memory host, drive X: told by `drives` as
// LOGTALLY_DRIVE_X tells it on a real host.
class MemoryFileSystem : public MemoryHost, public DosFileSystem {
 public:
  MemoryFileSystem();
  using DosFileSystem::CanWrite;
  using DosFileSystem::LockDirectory;
  using DosFileSystem::OpenInput;
  using DosFileSystem::PathText;
  using DosFileSystem::ResolveOutput;
};

class FakeClock : public Clock {
 public:
  CivilDate Today() override {
    CivilDate now = today;
    if (++today_calls == midnight_after_calls) PassMidnight();
    return now;
  }
  void SleepMs(int ms) override {
    sleeps_ms.push_back(ms);
    slept_ms += ms;
    if (midnight_after_ms >= 0 && slept_ms >= midnight_after_ms) PassMidnight();
  }
  LocalTime Now() override { return {today, hour, minute}; }

  CivilDate today{2026, 12, 22};
  int hour = 23, minute = 55;
  int today_calls = 0;
  std::vector<int> sleeps_ms;
  // Midnight passes once this many milliseconds have been slept, or right
  // after this many looks at the day (-1: never): `today` becomes the next
  // day.
  int midnight_after_ms = -1;
  int midnight_after_calls = -1;
  int slept_ms = 0;

 private:
  void PassMidnight() {
    if (passed_) return;
    passed_ = true;
    today = AddDays(today, 1);
    hour = 0;
    minute = 0;
  }
  bool passed_ = false;
};

// Records what the run shows.
class RecordingConsole : public ConsoleDevice {
 public:
  struct Piece {
    std::string text;
    uint8_t attr;
    Area area;
  };

  void Start() override { events.push_back("start"); }
  void Text(std::string_view cp437, uint8_t attr, Area area) override {
    pieces.push_back({std::string(cp437), attr, area});
  }
  void WindowOpened() override { events.push_back("window"); }
  void Present(const TextScreen& screen) override {
    last_screen = screen;
    ++presents;
  }
  void LeaveWindows() override { events.push_back("leave"); }
  void StopInWindows(const TextScreen& screen) override {
    events.push_back("stop in windows");
    last_screen = screen;
  }
  void RestoreCursor() override { events.push_back("cursor"); }
  void ErrorLine(std::string_view line, Severity severity) override {
    error_lines.emplace_back(line);
    error_severities.push_back(severity);
  }
  // Standard output takes `output_room` lines, then fails each write with
  // `output_failure`.
  Status OutputLine(std::string_view line) override {
    if (output_lines.size() >= output_room) return output_failure;
    output_lines.emplace_back(line);
    return Status();
  }

  // Everything written, as plain UTF-8 lines.
  std::string PlainText() const;
  // The texts written with this attribute, concatenated.
  std::string TextWithAttr(uint8_t attr) const;

  std::vector<Piece> pieces;
  std::vector<std::string> events;
  std::vector<std::string> error_lines;
  std::vector<Severity> error_severities;  // of each of error_lines
  std::vector<std::string> output_lines;
  size_t output_room = SIZE_MAX;
  Status output_failure;
  TextScreen last_screen;
  int presents = 0;
};

struct FakePlatform {
  FakeEnvironment env;
  MemoryFileSystem files;
  FakeClock clock;
  RecordingConsole console;
  Platform platform() { return Platform{env, files, clock, console}; }
};

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_FAKE_PLATFORM_H_
