#include "run/program_run.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "activity/activity_lists.h"
#include "activity/caller_log.h"
#include "activity/mail_stage.h"
#include "activity/dbridge_log.h"
#include "base/bbs_file_names.h"
#include "nodelist/nodelist_index.h"
#include "nodelist/system_name_lookup.h"
#include "platform/file_replacement.h"
#include "run/screen_console.h"
#include "run/console_windows.h"
#include "run/directories.h"
#include "run/fatal_error.h"
#include "run/ra_config.h"
#include "report/report_files.h"
#include "report/report_writer.h"

namespace logtally {

namespace {

// Everything the stages set once and later stages read.
struct RunState {
  Directories directories;
  RaConfig config;
  NodelistIndex nodelist;
  std::unique_ptr<SystemNameLookup> names;
  ActivityLists activity;
};

class ProgramRun {
 public:
  ProgramRun(const Platform& platform, const ProgramTitles& titles, std::span<MailSource* const> sources,
             std::span<const ReportFile> files, const TrialRun& trial, const HistoryRun& history)
      : platform_{platform.env, platform.files, platform.clock, platform.console, &warnings_},
        titles_(titles),
        sources_(sources),
        files_(files),
        trial_(trial),
        history_(history),
        console_(platform.console),
        windows_(console_, platform.clock) {}

  int Run();

 private:
  // The exit code for a failed stage: the fatal report and its line on
  // standard error, or only that line for an unchecked failure.
  int Stop(const Status& status);

  Warnings warnings_;  // written when the run ends with 0
  const Platform platform_;
  const ProgramTitles& titles_;
  std::span<MailSource* const> sources_;
  std::span<const ReportFile> files_;
  const TrialRun& trial_;
  const HistoryRun& history_;
  ScreenConsole console_;
  WindowStack windows_;
  RunState state_;
};

int ProgramRun::Run() {
  console_.Start();

  console_.SetColor(kLightCyan);
  console_.WriteLine();
  console_.WriteLine(std::string(kProgramName) + std::string(titles_.banner_piece) +
                     std::string(kVersion));
  console_.SetColor(kWhite);

  if (Status s = LocateDirectories(platform_, &state_.directories,
                                   sources_.empty() ? MailLogs::kDBridgeOnly : MailLogs::kOthersGiven); !s.ok())
    return Stop(s);

  console_.SetColor(kBlinkingLightRed);
  console_.WriteLine("\r\nInitialising....");
  console_.SetColor(kWhite);

  if (Status s = ReadConfiguration(platform_, state_.directories.ra_directory, &state_.config);
      !s.ok())
    return Stop(s);

  if (Status s = LoadNodelistIndex(platform_, state_.config.nodelist_path, &state_.nodelist);
      !s.ok())
    return Stop(s);
  state_.names = std::make_unique<SystemNameLookup>(platform_, state_.nodelist);

  windows_.OpenTitleWindow();
  console_.Write("  " + std::string(kProgramName) + std::string(titles_.window_piece) +
                 std::string(kVersion) + " \xF9 " + std::string(kReleaseDate));

  windows_.OpenStatusWindow();

  console_.Write("\r\n Processing.... \r\n");
  console_.WriteLine();

  const RaConfig& config = state_.config;
  if (Status s = ReadTodaysCallers(platform_, config.last_call_path, config.sysop_name,
                                   config.exclude_sysop, &state_.activity);
      !s.ok())
    return Stop(s);

  DbridgeLogSource dbridge(state_.directories.dbridge_directory);
  std::vector<MailSource*> mail_sources;
  if (!state_.directories.dbridge_source.empty()) mail_sources.push_back(&dbridge);
  mail_sources.insert(mail_sources.end(), sources_.begin(), sources_.end());
  if (Status s = ReadTodaysMail(
          platform_, mail_sources,
          SystemNameFunction(
              [this](const FidoAddress& address, SystemName* name) {
                return state_.names->LookupSystemName(address, name);
              },
              [this](std::span<const FidoAddress> addresses, std::span<SystemName> names) {
                return state_.names->LookupSystemNames(addresses, names);
              },
              [this] { return state_.names->PrepareForThreads(); }),
          &state_.activity);
      !s.ok())
    return Stop(s);
  // The DOS program's scratch file goes once the logs are read; a failed
  // delete is warned of.
  FileState scratch = platform_.files.IsFile(kScratchFileName);
  if (scratch.failed()) return Stop(scratch.status());
  if (scratch.is_file())
    if (Status removed = platform_.files.Remove(kScratchFileName); !removed.ok())
      Warn(platform_, removed.message() +
                          ": the old scratch file stays; delete it, or start LOGTALLY in another directory");

  console_.SetColor(kWhite);
  console_.WriteLine(
      WritingReportFilesLine(files_, size_t(kStatusWindowInterior.x2 - kStatusWindowInterior.x1 + 1)));
  // A trial run says where its bulletin goes and of which day its mail is.
  if (!trial_.report_dir.empty())
    console_.WriteLine(" Trial run: into " + trial_.report_dir + "; ReportPath is left as it is");
  if (trial_.date) console_.WriteLine(" Trial run: the mail of " + IsoDate(*trial_.date));
  const std::string& report_path = trial_.report_dir.empty() ? config.report_path : trial_.report_dir;

  // The day file of the history goes with the report files.
  std::span<const ReportFile> files = files_;
  std::vector<ReportFile> with_day;
  std::optional<DayFileOutput> day_file;
  if (!history_.directory.empty()) day_file = PrepareDayFile(platform_, history_, platform_.clock.Today());
  if (day_file) {
    with_day.assign(files_.begin(), files_.end());
    with_day.push_back(day_file->file);
    files = with_day;
  }
  if (Status s = WriteReportFiles(platform_, report_path, config.system_name,
                                  titles_.report_title, state_.activity, files);
      !s.ok())
    return Stop(s);

  windows_.CloseAll();

  console_.SetColor(kLightGrey);
  console_.WriteLine();
  console_.RestoreCursor();
  for (const std::string& warning : warnings_.lines())
    platform_.console.ErrorLine("logtally: warning: " + warning, ConsoleDevice::Severity::kWarning);
  return 0;
}

int ProgramRun::Stop(const Status& status) {
  if (status.is_fatal()) {
    const Directories& dirs = state_.directories;
    FatalContext context{state_.config.nodelist_path};
    int code = status.error_number() == kExitMissingNodelist
                   ? MissingNodelistStop(console_, status.file(), state_.config.nodelist_path)
                   : FatalError(console_, status.error_number(), context);
    platform_.console.ErrorLine(FatalErrorLine(status, dirs, state_.config.nodelist_path, platform_.files),
                                ConsoleDevice::Severity::kStop);
    return code;
  }
  console_.StopInWindows();
  console_.RestoreCursor();
  std::string line = IoFailureLine(status, platform_.files, platform_.env.WindowsConventions());
  // The run's own files that its failure could not clear away either.
  for (const std::string& warning : warnings_.lines())
    if (IsLeftBehindWarning(warning)) line += "; " + warning;
  platform_.console.ErrorLine(line, ConsoleDevice::Severity::kStop);
  return status.error_number();
}

}  // namespace

int RunProgram(const Platform& platform, const ProgramTitles& titles, std::span<MailSource* const> sources,
               std::span<const ReportFile> files, const TrialRun& trial, const HistoryRun& history) {
  // One day for every stage that asks the clock: the trial day, or the
  // day the run starts.
  TrialClock clock(platform.clock, trial.date);
  const Platform dated{platform.env, platform.files, clock, platform.console, platform.warnings};
  HistoryRun kept = history;
  if (!kept.directory.empty() && trial.date) kept.callers_known = *trial.date == clock.Started();
  ProgramRun run(dated, titles, sources, files, trial, kept);
  return run.Run();
}

}  // namespace logtally
