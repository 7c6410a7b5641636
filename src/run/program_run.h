#ifndef LOGTALLY_RUN_PROGRAM_RUN_H_
#define LOGTALLY_RUN_PROGRAM_RUN_H_

#include <string_view>

#include "base/program_identity.h"
#include "platform/platform.h"
#include "report/report_files.h"
#include "activity/mail_source.h"
#include "run/history_stage.h"
#include "run/trial_run.h"

namespace logtally {

// The whole run, start to exit, on the given platform, writing the report
// files `files` (the bulletin's, and the optional ones asked for). Returns
// the exit code: 0, a fatal code, or the DOS error number of an unchecked
// failure. With other mailers' sources (run/mail_sources.h), their
// sessions join D'Bridge's on the mail pages, and a run that finds no
// D'Bridge directory goes on with them alone. A trial run writes the report files into its own directory and
// lists the mail of its own day. With a history, the run's day is kept in
// it as a day file, replaced together with the report files; its callers
// are kept only when the run's day is today.
int RunProgram(const Platform& platform, const ProgramTitles& titles, std::span<MailSource* const> sources = {},
               std::span<const ReportFile> files = BulletinFiles(), const TrialRun& trial = {},
               const HistoryRun& history = {});

}  // namespace logtally

#endif  // LOGTALLY_RUN_PROGRAM_RUN_H_
