#ifndef LOGTALLY_REPORT_REPORT_STAGE_H_
#define LOGTALLY_REPORT_REPORT_STAGE_H_

// The report stage as the set-up check sees it: the directory the report
// files go to, whether this user may write it and the files in it, and
// whether another run holds its lock now.

#include <span>
#include <string_view>

#include "platform/platform.h"
#include "platform/stage_report.h"
#include "report/report_files.h"

namespace logtally {

// Tells `report` where `files` would be written and what keeps a run from
// writing them, with the stop it would make. The directory is
// ReportPath, `report_path` of CONFIG.RA, or a trial run's `trial_dir`
// when that is not empty. The directory's lock is taken with no wait and
// let go at once: the check's file system does that when asked to lock.
void CheckReportDirectory(const Platform& platform, StageReport& report, std::string_view report_path,
                          std::string_view trial_dir, std::span<const ReportFile> files);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_REPORT_STAGE_H_
