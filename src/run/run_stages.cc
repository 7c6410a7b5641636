#include "run/run_stages.h"

#include <optional>
#include <string>
#include <vector>

#include "activity/caller_log.h"
#include "activity/day_summary.h"
#include "activity/dbridge_log.h"
#include "activity/mail_stage.h"
#include "base/bbs_file_names.h"
#include "nodelist/nodelist_stage.h"
#include "report/report_stage.h"
#include "report/report_writer.h"

namespace logtally {

namespace {

MailLogs MailLogsOf(const RunInputs& inputs) {
  return inputs.sources.empty() ? MailLogs::kDBridgeOnly : MailLogs::kOthersGiven;
}

// The directories, then CONFIG.RA. Both directory searches run before a
// failed one stops the run.
Status ReadSetUp(const Platform& platform, const RunInputs& inputs, RunScreen& screen, RunState* state) {
  if (Status s = LocateDirectories(platform, &state->directories, MailLogsOf(inputs)); !s.ok()) return s;
  screen.console.SetColor(kBlinkingLightRed);
  screen.console.WriteLine("\r\nInitialising....");
  screen.console.SetColor(kWhite);
  if (Status s = ReadConfiguration(platform, state->directories.ra_directory, &state->config); !s.ok()) return s;
  state->config_read = true;
  return Status::Ok();
}

void CheckSetUp(const Platform& platform, const RunInputs& inputs, RunState* state, StageReport& report) {
  std::vector<std::string> others;
  for (MailSource* source : inputs.sources) others.push_back(source->Name());
  CheckDirectories(platform, report, others, &state->directories);
  state->config_read = !state->directories.ra_source.empty() &&
                       CheckConfiguration(platform, report, state->directories.ra_directory, &state->config);
}

Status ReadNodelist(const Platform& platform, const RunInputs&, RunScreen&, RunState* state) {
  if (Status s = LoadNodelistIndex(platform, state->config.nodelist_path, &state->nodelist); !s.ok()) return s;
  state->nodelist_loaded = true;
  state->names = std::make_unique<SystemNameLookup>(platform, state->nodelist);
  return Status::Ok();
}

void CheckNodelistStage(const Platform& platform, const RunInputs&, RunState* state, StageReport& report) {
  if (!state->config_read) return;
  state->nodelist_loaded = CheckNodelist(platform, report, state->config.nodelist_path, &state->nodelist);
  if (state->nodelist_loaded) state->names = std::make_unique<SystemNameLookup>(platform, state->nodelist);
}

// The title window and the status window, where the rest of the run
// writes.
Status OpenWindows(const Platform&, const RunInputs&, RunScreen& screen, RunState*) {
  screen.windows.OpenTitleWindow();
  screen.console.Write("  " + std::string(kProgramName) + std::string(screen.titles.window_piece) +
                       std::string(kVersion) + " \xF9 " + std::string(kReleaseDate));
  screen.windows.OpenStatusWindow();
  screen.console.Write("\r\n Processing.... \r\n");
  screen.console.WriteLine();
  return Status::Ok();
}

Status ReadCallers(const Platform& platform, const RunInputs&, RunScreen&, RunState* state) {
  const RaConfig& config = state->config;
  return ReadTodaysCallers(platform, config.last_call_path, config.sysop_name, config.exclude_sysop,
                           &state->activity);
}

void CheckCallersStage(const Platform& platform, const RunInputs&, RunState* state, StageReport& report) {
  const RaConfig& config = state->config;
  if (state->config_read)
    CheckCallers(platform, report, config.last_call_path, config.sysop_name, config.exclude_sysop);
}

// D'Bridge's logs when its directory was found, then each source given.
std::vector<MailSource*> MailSources(const RunInputs& inputs, const RunState& state, DbridgeLogSource* dbridge) {
  std::vector<MailSource*> sources;
  if (!state.directories.dbridge_source.empty()) sources.push_back(dbridge);
  for (MailSource* source : inputs.sources) sources.push_back(source);
  return sources;
}

// The sessions of every source; then the DOS program's scratch file goes,
// a failed delete warned of.
Status ReadMail(const Platform& platform, const RunInputs& inputs, RunScreen&, RunState* state) {
  DbridgeLogSource dbridge(state->directories.dbridge_directory, {},
                           inputs.sources.empty() ? MailPagesShared::kDBridgeAlone : MailPagesShared::kWithOtherMailers);
  SystemNameLookup& names = *state->names;
  if (Status s = ReadTodaysMail(
          platform, MailSources(inputs, *state, &dbridge),
          SystemNameFunction(
              [&names](const FidoAddress& address, SystemName* name) { return names.LookupSystemName(address, name); },
              [&names](std::span<const FidoAddress> addresses, std::span<SystemName> found) {
                return names.LookupSystemNames(addresses, found);
              },
              [&names] { return names.PrepareForThreads(); }),
          &state->activity);
      !s.ok())
    return s;
  FileState scratch = platform.files.IsFile(kScratchFileName);
  if (scratch.failed()) return scratch.status();
  if (scratch.is_file())
    if (Status removed = platform.files.Remove(kScratchFileName); !removed.ok())
      Warn(platform, removed.message() +
                         ": the old scratch file stays; delete it, or start LOGTALLY in another directory");
  return Status::Ok();
}

// Each source in turn, its sessions named where the nodelist was loaded.
void CheckMail(const Platform& platform, const RunInputs& inputs, RunState* state, StageReport& report) {
  SystemNameFunction lookup = [state](const FidoAddress& address, SystemName* name) {
    if (state->names) return state->names->LookupSystemName(address, name);
    *name = kUnknownNode;
    return Status::Ok();
  };
  DbridgeLogSource dbridge(state->directories.dbridge_directory, {},
                           inputs.sources.empty() ? MailPagesShared::kDBridgeAlone : MailPagesShared::kWithOtherMailers);
  for (MailSource* source : MailSources(inputs, *state, &dbridge)) source->Check(platform, lookup, report);
}

// The report-stage line, then the report files and the history's day file,
// replaced together.
Status WriteReports(const Platform& platform, const RunInputs& inputs, RunScreen& screen, RunState* state) {
  ScreenConsole& console = screen.console;
  console.SetColor(kWhite);
  console.WriteLine(
      WritingReportFilesLine(inputs.files, size_t(kStatusWindowInterior.x2 - kStatusWindowInterior.x1 + 1)));
  // A trial run says where its bulletin goes and of which day its mail is.
  const TrialRun& trial = inputs.trial;
  if (!trial.report_dir.empty())
    console.WriteLine(" Trial run: into " + trial.report_dir + "; ReportPath is left as it is");
  if (trial.date) console.WriteLine(" Trial run: the mail of " + IsoDate(*trial.date));
  const std::string& report_path = trial.report_dir.empty() ? state->config.report_path : trial.report_dir;

  std::span<const ReportFile> files = inputs.files;
  std::vector<ReportFile> with_day;
  std::optional<DayFileOutput> day_file;
  std::vector<DayFileOutput> backfilled;
  std::optional<RecentDays> recent;
  if (!inputs.history.directory.empty()) {
    DaySummary day = SummarizeDay(state->activity, platform.clock.Today(), state->config.system_name,
                                  inputs.history.callers_known);
    day_file = PrepareDayFile(platform, inputs.history, day);
    // The days the history lacks, from the logs, when asked.
    std::vector<DaySummary> made;
    if (day_file) {
      auto read_mail = [&inputs, state](const Platform& dated, ActivityLists* lists) {
        DbridgeLogSource dbridge(state->directories.dbridge_directory, {},
                                 inputs.sources.empty() ? MailPagesShared::kDBridgeAlone
                                                        : MailPagesShared::kWithOtherMailers);
        SystemNameLookup& names = *state->names;
        return ReadTodaysMail(dated, MailSources(inputs, *state, &dbridge),
                              SystemNameFunction([&names](const FidoAddress& address, SystemName* name) {
                                return names.LookupSystemName(address, name);
                              }),
                              lists);
      };
      // The days before the recent ones replaced a batch at a time, ahead of
      // the run's own files: day files the history lacked, made from the logs.
      auto write_days = [&](std::vector<DaySummary>* days) {
        std::vector<DayFileOutput> outputs;
        std::vector<ReportFile> batch;
        for (DaySummary& summary : *days)
          if (std::optional<DayFileOutput> output = PrepareDayFile(platform, inputs.history, std::move(summary))) {
            batch.push_back(output->file);
            outputs.push_back(std::move(*output));
          }
        days->clear();
        return WriteReportFiles(platform, report_path, state->config.system_name, screen.titles.report_title,
                                state->activity, batch, ReportThreads::kOne);
      };
      if (Status s = BackfillDays(platform, inputs.history, day, read_mail, write_days, &made); !s.ok()) return s;
    }
    if (NeedsRecentDays(inputs.files)) recent = ReadRecentDays(platform, inputs.history, day, made);
    for (DaySummary& summary : made)
      if (std::optional<DayFileOutput> output = PrepareDayFile(platform, inputs.history, std::move(summary)))
        backfilled.push_back(std::move(*output));
  }
  if (day_file) {
    with_day.assign(files.begin(), files.end());
    with_day.push_back(day_file->file);
    for (const DayFileOutput& output : backfilled) with_day.push_back(output.file);
    files = with_day;
  }
  return WriteReportFiles(platform, report_path, state->config.system_name, screen.titles.report_title,
                          state->activity, files, ReportThreads::kBySize, recent ? &*recent : nullptr);
}

void CheckReports(const Platform& platform, const RunInputs& inputs, RunState* state, StageReport& report) {
  if (!state->config_read) return;
  CheckReportDirectory(platform, report, state->config.report_path, inputs.trial.report_dir, inputs.files);
  CheckHistory(platform, inputs.history, platform.clock.Today(), inputs.files, report);
}

constexpr RunStage kStages[] = {
    {"set-up", ReadSetUp, CheckSetUp},
    {"nodelist", ReadNodelist, CheckNodelistStage},
    {"windows", OpenWindows, nullptr},
    {"callers", ReadCallers, CheckCallersStage},
    {"mail", ReadMail, CheckMail},
    {"reports", WriteReports, CheckReports},
};

}  // namespace

std::span<const RunStage> RunStages() { return kStages; }

}  // namespace logtally
