#ifndef LOGTALLY_RUN_SETUP_CHECK_H_
#define LOGTALLY_RUN_SETUP_CHECK_H_

// The set-up check (--check): how a run would see the BBS, without making
// the bulletin. It reads what a run reads, in the run's order, and writes
// and deletes nothing: no report, the scratch file stays, no window opens.
// Its plain lines on standard output say how each directory was found, what
// each file holds and where on the host it lies; a line starting "PROBLEM: "
// says what is wrong and what to change, also for what a run passes over in
// silence (a D'Bridge directory that cannot be read, an absent LASTCALL.BBS
// or log, an empty NODEIDX.RA, an unreadable nodelist, an empty report
// path, a CONFIG.RA of another RemoteAccess version, two files whose names
// differ only in letter case). The last line gives the exit code the run
// would end with.

#include <span>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "report/report_files.h"
#include "activity/mail_source.h"
#include "run/history_stage.h"
#include "run/trial_run.h"

namespace logtally {

// Returns the exit code a run would end with: 0 when all is in place.
// `drive_options` are the --drive X=DIR of the command line, already
// mapped; they name where a drive's directory came from. `sources` are the
// other mailers' sources a run would read: each is looked at after
// D'Bridge's. `files`
// are the report files the run would write; the optional ones among them
// are listed by name. `trial` is a trial run's other report directory and
// day, looked at instead. `history` is the history a run would keep.
int CheckSetup(const Platform& platform,
               std::span<const std::pair<char, std::string>> drive_options,
               std::span<MailSource* const> sources = {},
               std::span<const ReportFile> files = BulletinFiles(),
               const TrialRun& trial = {}, const HistoryRun& history = {});

}  // namespace logtally

#endif  // LOGTALLY_RUN_SETUP_CHECK_H_
