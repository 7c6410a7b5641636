#include "run/program_run.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_replacement.h"
#include "run/screen_console.h"
#include "run/console_windows.h"
#include "run/fatal_error.h"
#include "run/run_stages.h"

namespace logtally {

namespace {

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

  const RunInputs inputs{sources_, files_, trial_, history_};
  RunScreen screen{console_, windows_, titles_};
  for (const RunStage& stage : RunStages())
    if (Status s = stage.read(platform_, inputs, screen, &state_); !s.ok()) return Stop(s);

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
