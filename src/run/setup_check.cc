#include "run/setup_check.h"

#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "base/cp437.h"
#include "base/path_parts.h"
#include "base/program_identity.h"
#include "platform/dos_path.h"
#include "platform/forwarding_file_system.h"
#include "platform/stage_report.h"
#include "run/fatal_error.h"
#include "run/run_stages.h"

namespace logtally {

namespace {

// The file system of the check: every read goes through, nothing is created
// or deleted (the stages it asks would delete the scratch file).
class ReadOnlyHost : public ForwardingHostFileSystem {
 public:
  using ForwardingHostFileSystem::ForwardingHostFileSystem;
  Status ResolveOutput(const HostPath& path, OutputTarget*) override {
    return Status::Error(kDosAccessDenied, "the check writes nothing: " + path.text());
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
  Status MakeDirectory(const HostPath& path) override {
    return Status::Error(kDosAccessDenied, "the check makes nothing: " + path.text());
  }
};

class ReadOnlyFiles : public ForwardingFileSystem {
 public:
  explicit ReadOnlyFiles(FileSystem& inner) : ForwardingFileSystem(inner, host_), host_(inner.host()) {}
  Status ResolveOutput(DosPath path, OutputTarget*) override {
    return Status::Error(kDosAccessDenied, "the check writes nothing: " + std::string(path.text()));
  }
  Status Remove(DosPath path) override {
    return Status::Error(kDosAccessDenied, "the check deletes nothing: " + std::string(path.text()));
  }
  Status MakeDirectory(DosPath path) override {
    return Status::Error(kDosAccessDenied, "the check makes nothing: " + std::string(path.text()));
  }
  // A directory's lock, taken without waiting and let go at once: whether
  // a run would find it free. Taking it changes nothing on the disk; the
  // lock a run holds while it replaces the reports is never kept.
  Status LockDirectory(DosPath path, std::unique_ptr<DirectoryLock>* lock) override {
    Status taken = ForwardingFileSystem::LockDirectory(path, lock);
    lock->reset();
    return taken;
  }

 private:
  ReadOnlyHost host_;
};

// The path with the name after its last "\" in upper case, as Windows
// users write file names ("C:\RA\LASTCALL.BBS" for the run's
// "C:\RA\Lastcall.Bbs").
std::string NameInUpperCase(std::string_view dos_path) {
  std::string path(dos_path);
  for (size_t i = SplitPath(path, PathSeparators::kDos).directory.size(); i < path.size(); ++i)
    if (path[i] >= 'a' && path[i] <= 'z') path[i] = char(path[i] - 'a' + 'A');
  return path;
}

// The check asks each stage of a run in turn (run/run_stages.h) what it
// finds, and prints what they tell: the lines of what each found, a line
// "PROBLEM: " for each finding, and last the exit code a run would end
// with, the first stop's.
class SetupCheck : public StageReport {
 public:
  SetupCheck(const Platform& platform, std::span<const std::pair<char, std::string>> drive_options,
             std::span<MailSource* const> sources, std::span<const ReportFile> report_files, const TrialRun& trial,
             const HistoryRun& history)
      : files_(platform.files),
        platform_{platform.env, files_, platform.clock, platform.console},
        drive_options_(drive_options),
        sources_(sources),
        report_files_(report_files),
        windows_(platform.env.WindowsConventions()),
        trial_(trial),
        history_(history) {}

  int Run();

  // Once a line did not reach standard output, the rest is not written:
  // the check ends with that failure.
  void Summary(const std::string& line) override {
    if (output_failure_.ok()) output_failure_ = platform_.console.OutputLine(line);
  }
  void Problem(const Finding& finding) override { ProblemLine(finding.Text()); }
  void Stop(int code) override {
    if (code_ == 0) code_ = code;
  }
  bool Stopped() const override { return code_ != 0; }
  std::string Where(std::string_view dos_path) override {
    return (dos_path.empty() ? std::string("the current directory") : Written(dos_path)) + " (host path " +
           HostOf(dos_path) + ")";
  }
  // The first use of a drive says how the drive was found.
  std::string HostOf(std::string_view dos_path) override;
  std::string Written(std::string_view dos_path) const override {
    return Cp437ToUtf8(windows_ ? NameInUpperCase(dos_path) : std::string(dos_path));
  }

 private:
  void Line(const std::string& text) { Summary(text); }
  void ProblemLine(const std::string& text) {
    Line("PROBLEM: " + text);
    ++problems_;
  }
  // The host path a DOS path becomes, or nullopt when its drive is not
  // mapped.
  std::optional<std::string> HostPathOf(std::string_view dos_path) {
    std::string host = files_.Locate(dos_path).host_path;
    if (host.empty()) return std::nullopt;
    return host;
  }
  void NoteDrive(char drive);

  ReadOnlyFiles files_;
  Platform platform_;
  std::span<const std::pair<char, std::string>> drive_options_;
  std::span<MailSource* const> sources_;
  std::span<const ReportFile> report_files_;
  bool windows_;
  const TrialRun& trial_;
  const HistoryRun& history_;
  std::set<char> drives_seen_;
  int problems_ = 0;
  int code_ = 0;
  Status output_failure_;
};

int SetupCheck::Run() {
  Line(std::string(kProgramName) + " " + std::string(kVersion) +
       ": how a run would see this BBS (nothing is written or deleted)");
  if (trial_.date)
    Line("Trial run: the mail of " + IsoDate(*trial_.date) +
         " (--date); the callers are LASTCALL.BBS as it stands");
  const RunInputs inputs{sources_, report_files_, trial_, history_};
  RunState state;
  for (const RunStage& stage : RunStages())
    if (stage.check != nullptr) stage.check(platform_, inputs, &state, *this);
  std::string summary = problems_ == 0 ? "All is in place" : Plural(uint64_t(problems_), "problem", "problems");
  Line(summary + ": a run would end with exit code " + std::to_string(code_) + ".");
  if (!output_failure_.ok()) {
    platform_.console.ErrorLine(OutputFailureLine(output_failure_), ConsoleDevice::Severity::kStop);
    return output_failure_.error_number();
  }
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
  std::optional<std::string> root = HostPathOf(letter + ":");
  if (!root) {
    ProblemLine("drive " + letter + ": has no " + variable + "; set it to the host directory that is " +
            letter + ": to the BBS");
    return;
  }
  if (source.empty() && windows_) {
    // Windows' own drive: its root directory.
    directory = HostPathOf(letter + ":\\").value_or(*root) + " (Windows' own drive)";
  } else if (directory.empty()) {
    directory = *root;
  } else {
    directory = files_.PathText(directory);
  }
  Line("Drive " + letter + ": is " + directory + (source.empty() ? "" : " (from " + source + ")"));
  std::vector<std::string> names;
  if (Status listed = files_.ListDirectory(letter + ":\\", &names); !listed.ok())
    ProblemLine("drive " + letter + ": " + listed.message() + "; set " +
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

}  // namespace

int CheckSetup(const Platform& platform,
               std::span<const std::pair<char, std::string>> drive_options, std::span<MailSource* const> sources,
               std::span<const ReportFile> files, const TrialRun& trial, const HistoryRun& history) {
  TrialClock clock(platform.clock, trial.date);
  const Platform dated{platform.env, platform.files, clock, platform.console, platform.warnings};
  SetupCheck check(dated, drive_options, sources, files, trial, history);
  return check.Run();
}

}  // namespace logtally
