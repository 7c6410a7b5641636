#ifndef LOGTALLY_REPORT_REPORT_FILES_H_
#define LOGTALLY_REPORT_REPORT_FILES_H_

// The files a run writes into the report directory, in one table: a new
// report file is one entry here and one renderer. The run's console line,
// the writing and the set-up check all read it.

#include <span>
#include <string>
#include <string_view>

#include "report/report_renderer.h"

namespace logtally {

struct ReportFile {
  std::string_view extension;  // after "LOGTALLY.": "ASC"
  std::string_view label;      // in the console line: "ASCII"
  const ReportRenderer* renderer;
};

// The bulletin every run writes: LOGTALLY.ASC, then LOGTALLY.ANS.
std::span<const ReportFile> BulletinFiles();

// The file's name: "LOGTALLY.ASC".
std::string ReportFileName(const ReportFile& file);

// The console line of the report stage:
// " Writing report files: LOGTALLY.ASC / .ANS  ( ASCII / ANSI )".
std::string WritingReportFilesLine(std::span<const ReportFile> files);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_REPORT_FILES_H_
