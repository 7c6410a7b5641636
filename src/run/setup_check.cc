#include "run/setup_check.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "activity/activity_lists.h"
#include "activity/caller_log.h"
#include "activity/dbridge_log.h"
#include "base/bbs_file_names.h"
#include "base/cp437.h"
#include "base/exit_code.h"
#include "base/fido_address.h"
#include "base/path_parts.h"
#include "base/program_identity.h"
#include "nodelist/nodelist_index.h"
#include "nodelist/system_name_lookup.h"
#include "platform/dos_path.h"
#include "platform/forwarding_file_system.h"
#include "platform/open_with_retries.h"
#include "platform/record_reader.h"
#include "report/report_files.h"
#include "report/report_writer.h"
#include "run/directories.h"
#include "run/ra_config.h"

namespace logtally {

namespace {

// The file system of the check: every read goes through, nothing is created,
// locked or deleted (the stages it borrows from the run would delete the
// scratch file).
class ReadOnlyFiles : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Status ResolveOutput(std::string_view path, OutputTarget*) override {
    return Status::Error(kDosAccessDenied, "the check writes nothing: " + std::string(path));
  }
  Status CreateExclusive(const std::string& path, const OutputTarget&,
                         std::unique_ptr<OutputFile>*) override {
    return Status::Error(kDosAccessDenied, "the check writes nothing: " + path);
  }
  Status OpenInPlace(const OutputTarget& target, std::unique_ptr<OutputFile>*) override {
    return Status::Error(kDosAccessDenied, "the check writes nothing: " + target.name);
  }
  Status HardLink(const std::string&, const std::string& link, const std::string&) override {
    return Status::Error(kDosAccessDenied, "the check writes nothing: " + link);
  }
  Status RenameOver(const std::string& from, const std::string&, const std::string&, bool*) override {
    return Status::Error(kDosAccessDenied, "the check renames nothing: " + from);
  }
  Status RemoveFile(const std::string& path, const std::string&) override {
    return Status::Error(kDosAccessDenied, "the check deletes nothing: " + path);
  }
  // Taking the lock would clear a killed run's new files away.
  Status LockDirectory(std::string_view path, std::unique_ptr<DirectoryLock>*) override {
    return Status::Error(kDosAccessDenied, "the check locks nothing: " + std::string(path));
  }
  Status Remove(std::string_view path) override {
    return Status::Error(kDosAccessDenied, "the check deletes nothing: " + std::string(path));
  }
  Status MakeDirectory(std::string_view path) override {
    return Status::Error(kDosAccessDenied, "the check makes nothing: " + std::string(path));
  }
  // The report directory's lock, taken without waiting and let go at once:
  // whether a run would find it free. Taking it changes nothing on the disk.
  Status TryLock(std::string_view path) {
    std::unique_ptr<DirectoryLock> lock;
    return ForwardingFileSystem::LockDirectory(path, &lock);
  }
};

// Text from the BBS's files, code page 437, as UTF-8.
std::string Shown(std::string_view cp437) {
  std::string text;
  for (char c : cp437) AppendUtf8(Cp437Glyph(uint8_t(c)), &text);
  return text;
}

// The path with the name after its last "\" in upper case, as Windows
// users write file names ("C:\RA\LASTCALL.BBS" for the run's
// "C:\RA\Lastcall.Bbs").
std::string NameInUpperCase(std::string_view dos_path) {
  std::string path(dos_path);
  for (size_t i = SplitPath(path, PathSeparators::kDos).directory.size(); i < path.size(); ++i)
    if (path[i] >= 'a' && path[i] <= 'z') path[i] = char(path[i] - 'a' + 'A');
  return path;
}

std::string Plural(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

class SetupCheck : public StageReport {
 public:
  SetupCheck(const Platform& platform, std::span<const std::pair<char, std::string>> drive_options,
             std::span<MailSource* const> sources, std::span<const ReportFile> report_files, const TrialRun& trial)
      : files_(platform.files),
        platform_{platform.env, files_, platform.clock, platform.console},
        drive_options_(drive_options),
        sources_(sources),
        report_files_(report_files),
        windows_(platform.env.WindowsConventions()),
        trial_(trial) {}

  int Run();

 private:
  void Line(const std::string& text) { platform_.console.OutputLine(text); }
  void Summary(const std::string& line) override { Line(line); }
  void Problem(const Finding& finding) override { ProblemText(finding.Text()); }
  void ProblemText(const std::string& text) {
    Line("PROBLEM: " + text);
    ++problems_;
  }
  void Stop(int code) override {
    if (code_ == 0) code_ = code;
  }

  // The host path a DOS path becomes, or nullopt when its drive is not
  // mapped.
  std::optional<std::string> HostPath(std::string_view dos_path) {
    std::string host = files_.Locate(dos_path).host_path;
    if (host.empty()) return std::nullopt;
    return host;
  }
  // The same as text; the first use of a drive says how the drive was
  // found.
  std::string HostOf(std::string_view dos_path) override;
  // How a directory was found: its variable, or the marker file and where.
  std::string FoundBy(const std::string& source, const std::string& found_as, std::string_view marker);
  // A DOS path as the sysop writes it: on Windows, file names in upper
  // case.
  std::string Written(std::string_view dos_path) const override {
    return Shown(windows_ ? NameInUpperCase(dos_path) : std::string(dos_path));
  }
  // A DOS path as written, and the host path it becomes; the empty path
  // of a directory is the current directory.
  std::string Where(std::string_view dos_path) override {
    return (dos_path.empty() ? std::string("the current directory") : Written(dos_path)) + " (host path " +
           HostOf(dos_path) + ")";
  }
  void NoteDrive(char drive);
  // The problem of a file that exists but did not open by the three-attempt
  // rule, with the reason the host gives now.
  void NotOpened(std::string_view name, const Status& failed);
  // The problem of a look the run may not make or the host did not answer:
  // true when there was one (the run would end with `code`, or with the
  // failure's own number).
  bool Unreached(const FileState& state, int code);
  // The problem of a missing index file of the nodelist directory.
  void NoIndexFile(std::string_view name, const std::string& path);
  uint64_t SizeOf(const std::string& path);
  void CheckCaseTwins(const std::string& path);
  bool IsDirectory(const std::string& path, std::string* why);

  void CheckDirectories();
  bool CheckConfig();
  void CheckNodelist();
  void CheckCallers();
  void CheckMailSources();
  void CheckReportDirectory();

  ReadOnlyFiles files_;
  Platform platform_;
  std::span<const std::pair<char, std::string>> drive_options_;
  std::span<MailSource* const> sources_;
  std::span<const ReportFile> report_files_;
  bool windows_;
  const TrialRun& trial_;
  std::set<char> drives_seen_;
  Directories directories_;
  RaConfig config_;
  bool config_read_ = false;
  NodelistIndex index_;
  bool index_loaded_ = false;
  int problems_ = 0;
  int code_ = 0;
};

int SetupCheck::Run() {
  Line(std::string(kProgramName) + " " + std::string(kVersion) +
       ": how a run would see this BBS (nothing is written or deleted)");
  if (trial_.date)
    Line("Trial run: the mail of " + IsoDate(*trial_.date) +
         " (--date); the callers are LASTCALL.BBS as it stands");
  CheckDirectories();
  if (!directories_.ra_source.empty() && CheckConfig()) {
    CheckNodelist();
    CheckCallers();
  }
  CheckMailSources();
  if (config_read_) CheckReportDirectory();
  std::string summary = problems_ == 0 ? "All is in place" : Plural(uint64_t(problems_), "problem", "problems");
  Line(summary + ": a run would end with exit code " + std::to_string(code_) + ".");
  return code_;
}

void SetupCheck::NoteDrive(char drive) {
  if (drive >= 'a' && drive <= 'z') drive = char(drive - 'a' + 'A');
  if (!drives_seen_.insert(drive).second) return;
  std::string letter(1, drive);
  std::string variable = kDriveVariable + letter;
  std::string source, directory;
  for (const auto& [option_drive, option_directory] : drive_options_) {
    if (option_drive != drive) continue;
    source = "--drive " + letter + "=";
    directory = option_directory;
  }
  if (source.empty()) {
    std::optional<std::string> value = platform_.env.Get(variable);
    if (value && !value->empty()) {
      source = variable;
      directory = *value;
    }
  }
  std::optional<std::string> root = HostPath(letter + ":");
  if (!root) {
    ProblemText("drive " + letter + ": has no " + variable + "; set it to the host directory that is " +
            letter + ": to the BBS");
    return;
  }
  if (source.empty() && windows_) {
    // Windows' own drive: its root directory.
    directory = HostPath(letter + ":\\").value_or(*root) + " (Windows' own drive)";
  } else if (directory.empty()) {
    directory = *root;
  } else {
    directory = files_.PathText(directory);
  }
  Line("Drive " + letter + ": is " + directory + (source.empty() ? "" : " (from " + source + ")"));
  std::vector<std::string> names;
  if (Status listed = files_.ListDirectory(letter + ":\\", &names); !listed.ok())
    ProblemText("drive " + letter + ": " + listed.message() + "; set " +
            (source.empty() ? variable : source) + " to the host directory that is " + letter +
            ": to the BBS" +
            (!directory.empty() && directory[0] == '~' ? " ('~' is not expanded here, as cron does not: write the full path)" : ""));
}

std::string SetupCheck::HostOf(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':') NoteDrive(dos_path[0]);
  HostLocation where = files_.Locate(dos_path);
  if (!where.host_path.empty()) return where.host_path;
  if (OnCurrentDrive(dos_path) && !where.problem.empty()) return "none: " + where.problem;
  return "none: the drive is not mapped";
}

void SetupCheck::NotOpened(std::string_view name, const Status& failed) {
  // The open rule keeps the host's reason for the last attempt.
  ProblemText(std::string(name) + " did not open in " + std::to_string(kOpenAttempts) + " attempts (" +
          failed.cause_message() +
          "): let the user of the run read it, and no other program hold it open for writing");
}

bool SetupCheck::Unreached(const FileState& state, int code) {
  if (state.is_file() || state.absent()) return false;
  ProblemText(state.status().message() + (state.failed() ? ": a run stops there" : ""));
  Stop(state.failed() || code == 0 ? state.status().error_number() : code);
  return true;
}

void SetupCheck::NoIndexFile(std::string_view name, const std::string& path) {
  ProblemText("no " + std::string(name) + " at " + Where(path) +
          ": run RANODE.EXE, or set NodelistPath in CONFIG.RA to the directory of the nodelist index");
}

uint64_t SetupCheck::SizeOf(const std::string& path) {
  std::unique_ptr<InputFile> file;
  if (!files_.OpenInput(path, ShareMode::kDenyNone, &file).ok()) return 0;
  return file->Size();
}

bool SetupCheck::IsDirectory(const std::string& path, std::string* why) {
  std::vector<std::string> names;
  Status listed = files_.ListDirectory(path, &names);
  if (!listed.ok() && why != nullptr) *why = listed.message();
  return listed.ok();
}

void SetupCheck::CheckCaseTwins(const std::string& path) {
  const PathParts parts = SplitPath(path, PathSeparators::kAny);
  const std::string directory(parts.directory);
  const std::string_view name = parts.name;
  std::vector<std::string> names;
  if (!files_.ListDirectory(directory, &names).ok()) return;
  std::vector<std::string> twins;
  for (const std::string& entry : names)
    if (EqualsIgnoringCase(entry, name)) twins.push_back(entry);
  if (twins.size() < 2) return;
  std::sort(twins.begin(), twins.end());
  std::string listed;
  for (const std::string& twin : twins) listed += (listed.empty() ? "" : " and ") + files_.PathText(twin);
  std::optional<std::string> host = HostPath(path);
  std::string read = host ? std::string(SplitPath(*host, windows_ ? PathSeparators::kWindowsHost
                                                                  : PathSeparators::kPosixHost).name)
                          : files_.PathText(twins.front());
  ProblemText(listed + " in " + Where(directory) + " differ only in letter case; a run reads " + read +
          ": remove or rename the other");
}

std::string SetupCheck::FoundBy(const std::string& source, const std::string& found_as,
                                std::string_view marker) {
  if (found_as.empty()) return "the variable " + source;
  std::string own = platform_.env.ProgramDirectory();
  std::string where = found_as == marker ? "in the current directory"
                      : !own.empty() && found_as.rfind(own, 0) == 0 ? "in the program's own directory"
                                                                    : "on the PATH";
  if (windows_) return NameInUpperCase(marker) + " found as " + Written(found_as) + " " + where;
  return std::string(marker) + " found as " + found_as + " " + where;
}

void SetupCheck::CheckDirectories() {
  const bool others = !sources_.empty();
  (void)LocateDirectories(platform_, &directories_, others ? MailLogs::kOthersGiven : MailLogs::kDBridgeOnly);
  if (directories_.ra_source.empty()) {
    ProblemText("the RemoteAccess directory was not found: set LOGTALLY to the directory of CONFIG.RA "
            "(LOGTALLY='C:\\RA', say), or put that directory on the PATH");
  } else {
    Line("RemoteAccess directory: " + Where(directories_.ra_directory) + ", from " +
         FoundBy(directories_.ra_source, directories_.ra_found_as, kConfigSearchName));
  }
  if (directories_.dbridge_source.empty() && others) {
    std::string names;
    for (MailSource* source : sources_) names += (names.empty() ? "" : " and ") + source->Name() + "'s";
    Line("D'Bridge directory: not found (no Dbridge.Prm on the PATH, DB and DBRIDGE not set): the "
         "mail pages hold " + names + " sessions alone");
  } else if (directories_.dbridge_source.empty()) {
    ProblemText("the D'Bridge directory was not found: set DB to the directory of DBRIDGE.DL1 and "
            "DBRIDGE.DL2 (DB='C:\\DB', say)");
  } else {
    Line("D'Bridge directory: " + Where(directories_.dbridge_directory) + ", from " +
         FoundBy(directories_.dbridge_source, directories_.dbridge_found_as, kDBridgeSearchName));
  }
  if (directories_.dbridge_source.empty() && !others) Stop(kExitNoDBridgeDirectory);
  else if (directories_.ra_source.empty()) Stop(kExitNoRaDirectory);
}

bool SetupCheck::CheckConfig() {
  std::string path = directories_.ra_directory + std::string(kConfigName);
  CheckCaseTwins(path);
  FileState config = files_.IsFile(path);
  if (Unreached(config, kExitConfigUnusable)) return false;
  if (!config.is_file()) {
    ProblemText("no CONFIG.RA at " + Where(path) +
            ": set LOGTALLY (or RA, or the PATH) to the directory of RemoteAccess's CONFIG.RA");
    Stop(kExitConfigUnusable);
    return false;
  }
  std::unique_ptr<InputFile> file;
  if (Status opened = OpenWithRetries(platform_, path, kConfigWaitMs, kExitConfigUnusable, &file);
      !opened.ok()) {
    NotOpened(kConfigName, opened);
    Stop(kExitConfigUnusable);
    return false;
  }
  uint64_t size = file->Size();
  Line("CONFIG.RA: " + Where(path) + ", " + Plural(size, "byte", "bytes"));
  if (size < kConfigRecordSize) {
    if (size == kRemoteAccess1ConfigSize)
      ProblemText("CONFIG.RA is 3191 bytes, the size of RemoteAccess 1.x's; a run reads the 6331 bytes of "
              "RemoteAccess 2.x's: point LOGTALLY at the CONFIG.RA of RemoteAccess 2.x");
    else
      ProblemText("CONFIG.RA is " + std::to_string(size) + " bytes, shorter than the 6331 of "
              "RemoteAccess 2.x's record: point LOGTALLY at the CONFIG.RA of RemoteAccess 2.x");
    Stop(kExitConfigUnusable);
    return false;
  }
  if (size > kConfigRecordSize)
    Line("  (longer than the 6331 bytes of RemoteAccess 2.x: the first 6331 are read)");
  std::vector<uint8_t> record(kConfigRecordSize);
  size_t got = 0;
  if (Status read = file->Read(record.data(), record.size(), &got); !read.ok() || got != record.size()) {
    ProblemText("CONFIG.RA could not be read whole: " + (read.ok() ? std::string("it ended early") : read.message()));
    Stop(kExitConfigUnusable);
    return false;
  }
  file.reset();
  config_ = ParseConfigRecord(record);
  config_read_ = true;
  Line("  system name: " + Shown(config_.system_name));
  Line("  sysop: " + Shown(config_.sysop_name));
  std::string exclude = "  exclude sysop: " + std::to_string(config_.exclude_sysop);
  if (config_.exclude_sysop == 0) Line(exclude + " (every call is listed)");
  else if (config_.exclude_sysop == 1) Line(exclude + " (the sysop's own calls are left out)");
  else {
    Line(exclude);
    ProblemText("the exclude-sysop flag of CONFIG.RA is " + std::to_string(config_.exclude_sysop) +
            ": the callers page would list no call at all; set it to 0 or 1 in RemoteAccess's CONFIG");
  }
  struct Named {
    const char* what;
    const std::string* path;
  } paths[] = {{"report directory (ReportPath)", &config_.report_path},
               {"nodelist directory (NodelistPath)", &config_.nodelist_path},
               {"LASTCALL.BBS directory (LastCallPath)", &config_.last_call_path}};
  // As written, and the host directory that a file name joined to it
  // with "\" lies in.
  for (const Named& named : paths) {
    std::string directory = *named.path + "\\";
    std::string host = HostOf(directory);
    bool exists = IsDirectory(directory, nullptr);
    Line(std::string("  ") + named.what + ": " + (named.path->empty() ? "(empty)" : Shown(*named.path)) +
         " (host path " + host + "), " + (exists ? "exists" : "does not exist"));
  }
  return true;
}

void SetupCheck::CheckNodelist() {
  const std::string& directory = config_.nodelist_path;
  std::string inc = directory + "\\" + std::string(kNodeIncName);
  std::string idx = directory + "\\" + std::string(kNodeIdxName);
  CheckCaseTwins(inc);
  std::unique_ptr<InputFile> file;
  FileState inc_state = files_.IsFile(inc);
  if (Unreached(inc_state, kExitNodeIncUnusable)) {
  } else if (!inc_state.is_file()) {
    NoIndexFile(kNodeIncName, inc);
    Stop(kExitNoNodeInc);
  } else if (Status opened = OpenWithRetries(platform_, inc, kIndexWaitMs, kExitNodeIncUnusable, &file);
             !opened.ok()) {
    NotOpened(kNodeIncName, opened);
    Stop(kExitNodeIncUnusable);
  } else {
    Line(std::string(kNodeIncName) + ": " + Where(inc) + ", " +
         Plural(file->Size() / kNodeIncRecordSize, "nodelist file", "nodelist files") + " listed");
    RecordReader reader(*file, kNodeIncRecordSize);
    for (;;) {
      std::span<const uint8_t> record;
      if (Status s = reader.Next(&record); !s.ok()) {
        ProblemText(s.message() + ": run RANODE.EXE to build the nodelist index again");
        Stop(s.error_number());
        break;
      }
      if (record.empty()) break;
      std::string name(NodeIncName(record));
      std::string listed = directory + "\\" + name;
      FileState listed_state = files_.IsFile(listed);
      if (Unreached(listed_state, 0)) continue;
      if (!listed_state.is_file()) {
        Line("  " + Shown(name) + ": missing");
        ProblemText(Shown(name) + ", named in NODEINC.RA, is not at " + Where(listed) +
                ": put it there, or run RANODE.EXE to index the nodelists that are there");
        Stop(kExitMissingNodelist);
        continue;
      }
      CheckCaseTwins(listed);
      std::unique_ptr<InputFile> nodelist;
      if (Status opened = files_.OpenInput(listed, ShareMode::kDenyNone, &nodelist); !opened.ok()) {
        Line("  " + Shown(name) + ": found, cannot be read");
        ProblemText(opened.message() + ": its systems would show as \"* Unknown Node *\"; let the user of "
                "the run read it");
      } else {
        Line("  " + Shown(name) + ": found, " + Where(listed) + ", " +
             Plural(nodelist->Size(), "byte", "bytes"));
      }
    }
  }
  file.reset();

  CheckCaseTwins(idx);
  FileState idx_state = files_.IsFile(idx);
  if (Unreached(idx_state, kExitNodeIdxUnusable)) {
  } else if (!idx_state.is_file()) {
    NoIndexFile(kNodeIdxName, idx);
    Stop(kExitNoNodeIdx);
  } else if (Status opened = OpenWithRetries(platform_, idx, kIndexWaitMs, kExitNodeIdxUnusable, &file);
             !opened.ok()) {
    NotOpened(kNodeIdxName, opened);
    Stop(kExitNodeIdxUnusable);
  } else {
    uint64_t size = file->Size();
    Line(std::string(kNodeIdxName) + ": " + Where(idx) + ", " + Plural(size / kNodeIdxRecordSize, "entry", "entries"));
    if (size % kNodeIdxRecordSize != 0) {
      ProblemText("NODEIDX.RA ends inside a record (a run stops with error 100): run RANODE.EXE to build "
              "the nodelist index again");
      Stop(kDosReadError);
    } else if (size == 0) {
      ProblemText("NODEIDX.RA holds no entry: every system would show as \"* Unknown Node *\"; run "
              "RANODE.EXE to index the nodelists");
    }
  }
  file.reset();
  // The names of the sessions, where a run would get this far.
  if (code_ == 0) index_loaded_ = LoadNodelistIndex(platform_, directory, &index_).ok();
  // A nodelist put in place, cut or emptied since the index was compiled.
  if (index_loaded_) {
    SystemNameLookup lookup(platform_, index_);
    std::vector<std::string> mismatched;
    if (lookup.FindMismatches(&mismatched).ok())
      for (const std::string& nodelist : mismatched) ProblemText(NodelistMismatchWarning(nodelist));
  }
}

void SetupCheck::CheckCallers() {
  std::string path = config_.last_call_path + "\\" + std::string(kLastCallName);
  CheckCaseTwins(path);
  FileState state = files_.IsFile(path);
  if (state.failed()) {
    Unreached(state, 0);
    return;
  }
  if (state.absent()) {
    ProblemText("no LASTCALL.BBS at " + Where(path) + ": the callers page would be empty; set LastCallPath "
            "in CONFIG.RA to the directory of RemoteAccess's LASTCALL.BBS");
    return;
  }
  ActivityLists lists;
  Status read = ReadTodaysCallers(platform_, config_.last_call_path, config_.sysop_name,
                                  config_.exclude_sysop, &lists);
  if (read.is_fatal()) {
    NotOpened(kLastCallLabel, read);
  } else if (!read.ok()) {
    ProblemText(read.message() + ": a run stops there; cut LASTCALL.BBS to whole records of 118 bytes");
  }
  if (!read.ok()) {
    Stop(read.error_number());
    return;
  }
  Line(std::string(kLastCallLabel) + ": " + Where(path) + ", " +
       Plural(SizeOf(path) / kLastCallRecordSize, "record", "records") + ", " +
       Plural(lists.caller_count, "caller", "callers") + " of today listed");
}

void SetupCheck::CheckMailSources() {
  std::unique_ptr<SystemNameLookup> names_lookup;
  if (index_loaded_) names_lookup = std::make_unique<SystemNameLookup>(platform_, index_);
  SystemNameFunction lookup = [&](const FidoAddress& address, SystemName* name) {
    if (names_lookup) return names_lookup->LookupSystemName(address, name);
    *name = kUnknownNode;
    return Status::Ok();
  };
  DbridgeLogSource dbridge(directories_.dbridge_directory);
  if (!directories_.dbridge_source.empty()) dbridge.Check(platform_, lookup, *this);
  for (MailSource* source : sources_) source->Check(platform_, lookup, *this);
}

void SetupCheck::CheckReportDirectory() {
  // A trial run's directory in place of ReportPath, which stays as it is.
  const std::string& report_path = trial_.report_dir.empty() ? config_.report_path : trial_.report_dir;
  std::string directory = report_path + "\\";
  if (!trial_.report_dir.empty())
    Line("Trial run: the bulletin would go to " + Shown(report_path) + " (--report-dir); ReportPath " +
         (config_.report_path.empty() ? std::string("(empty)") : Shown(config_.report_path)) +
         " is left as it is");
  else if (config_.report_path.empty()) {
    // The root directory of the current drive, if a drive holds the
    // current directory.
    if (!HostPath(directory)) {
      ProblemText("the report directory (ReportPath) of CONFIG.RA is empty: the root directory of the current "
              "drive, and " + files_.Locate(directory).problem +
              ", so a run finds no directory for the bulletin; start logtally in the directory of a drive, "
              "or set ReportPath in RemoteAccess's CONFIG.RA to the directory of the bulletins, with its "
              "drive letter");
      Stop(kDosPathNotFound);
      return;
    }
    ProblemText("the report directory (ReportPath) of CONFIG.RA is empty: the bulletin would go to the "
            "root directory of the current drive, " + Where(directory) +
            "; set ReportPath in RemoteAccess's CONFIG.RA to the directory of the bulletins");
  }
  if (FileState state = files_.IsFile(directory); state.denied()) {
    Unreached(state, kDosAccessDenied);
    return;
  }
  std::string why;
  if (!IsDirectory(directory, &why) && !files_.CanWrite(directory)) {
    ProblemText("the report directory " + Shown(report_path) + ": " + why +
            (trial_.report_dir.empty() ? ": make it, or set ReportPath in CONFIG.RA to the directory of the bulletins"
                                       : ": make it, or give --report-dir a directory that is there"));
    Stop(kDosPathNotFound);
    return;
  }
  if (!files_.CanWrite(directory)) {
    ProblemText("the report directory " + Where(directory) +
            " may not be written by this user: let the user of the run write it");
    Stop(kDosAccessDenied);
    return;
  }
  std::string optional;
  for (const ReportFile& file : report_files_) {
    if (!file.option.empty())
      optional += (optional.empty() ? "" : ", ") + ReportFileName(file) + " (" + std::string(file.label) + ")";
    std::string path = report_path + "\\" + ReportFileName(file);
    CheckCaseTwins(path);
    FileState state = files_.IsFile(path);
    if (Unreached(state, kDosAccessDenied)) continue;
    if (state.is_file() && !files_.CanWrite(path)) {
      // Windows tells a file that may not be written by its read-only
      // attribute alone.
      if (windows_)
        ProblemText(Where(path) + " is read-only: clear its read-only attribute with attrib -r " +
                CommandArgument(HostPath(path).value_or(Shown(path))));
      else
        ProblemText(Where(path) + " may not be written by this user: let the user of the run write it");
      Stop(kDosAccessDenied);
    }
  }
  // The lock a run takes before it replaces the reports, tried once.
  if (files_.TryLock(directory).error_number() == kDosSharingViolation) {
    std::string host = HostPath(directory).value_or(directory);
    ProblemText("the report directory " + Where(directory) + " is locked now, by another LOGTALLY run or by " +
            "another program (fuser -v " + host + " names it): a run would wait " +
            std::to_string(kReportLockWaitMs / 1000) + " seconds for it and then end with 32; run when it " +
            "has let go");
    Stop(kDosSharingViolation);
    return;
  }
  Line("Report directory: " + Where(directory) + ", can be written");
  if (!optional.empty()) Line("Report files written beside the bulletin: " + optional);
}

}  // namespace

int CheckSetup(const Platform& platform,
               std::span<const std::pair<char, std::string>> drive_options, std::span<MailSource* const> sources,
               std::span<const ReportFile> files, const TrialRun& trial) {
  TrialClock clock(platform.clock, trial.date);
  const Platform dated{platform.env, platform.files, clock, platform.console, platform.warnings};
  SetupCheck check(dated, drive_options, sources, files, trial);
  return check.Run();
}

}  // namespace logtally
