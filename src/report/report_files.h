#ifndef LOGTALLY_REPORT_REPORT_FILES_H_
#define LOGTALLY_REPORT_REPORT_FILES_H_

// The files a run writes into the report directory, in one table: a new
// report file is one entry here and one renderer. The run's console line,
// the writing and the set-up check all read it.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "report/report_renderer.h"

namespace logtally {

struct ReportFile {
  std::string_view extension;  // after "LOGTALLY.": "ASC"
  std::string_view label;      // in the console line: "ASCII"
  const ReportRenderer* renderer;
  // The word that asks for an optional file (--also, LOGTALLY_ALSO);
  // empty for the bulletin's two.
  std::string_view option = {};
  // A file that goes elsewhere than the report directory, under a name of
  // its own (a day file of the history, run/): its path, a DOS path or a
  // host path as given. It is replaced together with the report files,
  // all of them or none, and the console line leaves it out.
  std::string path = {};
  // The name before the dot when it is not "LOGTALLY" ("LOGWEEK").
  std::string_view base = {};
};

// The bulletin every run writes: LOGTALLY.ASC, then LOGTALLY.ANS.
std::span<const ReportFile> BulletinFiles();

// The files for today's readers that a run writes beside the bulletin only
// when asked: LOGTALLY.UTF ("utf8"), LOGTALLY.HTM ("html"), LOGTALLY.JSN
// ("json"), and the week's bulletin LOGWEEK.ASC and LOGWEEK.ANS ("week",
// which needs the history).
std::span<const ReportFile> OptionalReportFiles();

// The files of a run: the bulletin's, then the optional files named in
// `also`, a list of their words separated by commas (any of them, in any
// order, blanks around a word and an empty list allowed), in the order of
// OptionalReportFiles. False, with *error naming the word, when a word
// names no file.
bool ChooseReportFiles(std::string_view also, std::vector<ReportFile>* files, std::string* error);

// The file's name: "LOGTALLY.ASC", "LOGWEEK.ANS".
std::string ReportFileName(const ReportFile& file);

// The console line of the report stage:
// " Writing report files: LOGTALLY.ASC / .ANS  ( ASCII / ANSI )". Where
// that is not shorter than `width` (the status window's, for the files
// of --also), the labels go on a line of their own below the names (from
// the second column where they do not fit under them), and names or
// labels too many for one line break after a " /"; lines are separated
// by CR LF.
std::string WritingReportFilesLine(std::span<const ReportFile> files, size_t width = SIZE_MAX);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_REPORT_FILES_H_
