#ifndef LOGTALLY_RUN_RUN_STAGES_H_
#define LOGTALLY_RUN_RUN_STAGES_H_

// The stages of a run, one row each, in the run's order: the set-up (the
// directories and CONFIG.RA), the nodelist, the windows, the callers, the
// mail of every source, the reports. A row's read does its stage for the
// run: it reads into the run's state, writes the stage's console lines and
// gives the failure that stops the run. Its check tells the set-up check
// (--check) what the stage finds, reading what the run would read. The
// run and the check both go down this table; a new stage is a new row.

#include <memory>
#include <span>
#include <string_view>

#include "activity/activity_lists.h"
#include "activity/mail_source.h"
#include "base/program_identity.h"
#include "nodelist/nodelist_index.h"
#include "nodelist/system_name_lookup.h"
#include "platform/platform.h"
#include "platform/stage_report.h"
#include "report/report_files.h"
#include "run/console_windows.h"
#include "run/directories.h"
#include "run/history_stage.h"
#include "run/ra_config.h"
#include "run/screen_console.h"
#include "run/trial_run.h"

namespace logtally {

// What the command line gave the run.
struct RunInputs {
  // The mail sources beside D'Bridge's (run/mail_sources.h).
  std::span<MailSource* const> sources;
  // The report files to write.
  std::span<const ReportFile> files;
  const TrialRun& trial;
  const HistoryRun& history;
};

// What the stages set once and later stages read.
struct RunState {
  Directories directories;
  RaConfig config;
  bool config_read = false;
  NodelistIndex nodelist;
  bool nodelist_loaded = false;
  std::unique_ptr<SystemNameLookup> names;
  ActivityLists activity;
};

// The screen a run writes on.
struct RunScreen {
  ScreenConsole& console;
  WindowStack& windows;
  const ProgramTitles& titles;
};

struct RunStage {
  std::string_view name;
  Status (*read)(const Platform& platform, const RunInputs& inputs, RunScreen& screen, RunState* state);
  // Null for a stage that reads nothing (the windows).
  void (*check)(const Platform& platform, const RunInputs& inputs, RunState* state, StageReport& report);
};

std::span<const RunStage> RunStages();

}  // namespace logtally

#endif  // LOGTALLY_RUN_RUN_STAGES_H_
