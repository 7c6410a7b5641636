/*
 * Finds out ahead of a run whether its report files could be written, and turns what stands in the
 * way into problem texts and stop codes. The checks go from the outside in: which directory is
 * meant, whether it can be reached, listed and written, then each file in it, and last the
 * directory's lock. An obstacle that would stop a run at the directory ends the check at once; one
 * at a single file does not, so the files after it are still looked at.
 */
#include "report/report_stage.h"

#include <memory>
#include <string>
#include <vector>

#include "base/cp437.h"
#include "base/path_parts.h"
#include "report/report_writer.h"

namespace logtally {

void CheckReportDirectory(const Platform& platform, StageReport& report, std::string_view config_path,
                          std::string_view trial_dir, std::span<const ReportFile> files) {
  FileSystem& host = platform.files;
  // A trial run's directory in place of ReportPath, which stays as it is.
  const std::string report_path(trial_dir.empty() ? config_path : trial_dir);
  // An empty ReportPath becomes a lone backslash here, the root of the current drive, so the
  // checks below work on it as on any other directory.
  const std::string directory = report_path + "\\";
  const std::string set_report_path = "set ReportPath in RemoteAccess's CONFIG.RA to the directory of the bulletins";
  if (!trial_dir.empty()) {
    report.Summary("Trial run: the bulletin would go to " + Cp437ToUtf8(report_path) + " (--report-dir); ReportPath " +
                   (config_path.empty() ? std::string("(empty)") : Cp437ToUtf8(config_path)) + " is left as it is");
  } else if (config_path.empty()) {
    // The root directory of the current drive, if a drive holds the
    // current directory.
    if (host.Locate(directory).host_path.empty()) {
      report.Problem({"the report directory (ReportPath) of CONFIG.RA is empty: the root directory of the current "
                      "drive, and " + host.Locate(directory).problem +
                          ", so a run finds no directory for the bulletin",
                      "start logtally in the directory of a drive, or " + set_report_path + ", with its drive letter",
                      ';'});
      report.Stop(kDosPathNotFound);
      return;
    }
    // No stop here: a run could still write to the root directory, so the problem is told and the
    // checks go on with it.
    report.Problem({"the report directory (ReportPath) of CONFIG.RA is empty: the bulletin would go to the "
                    "root directory of the current drive, " + report.Where(directory),
                    set_report_path, ';'});
  }
  if (FileState state = host.IsFile(directory); state.denied()) {
    report.Unreached(state, kDosAccessDenied);
    return;
  }
  std::vector<std::string> names;
  // A failed listing counts only when the directory cannot be written either; one that can be
  // written but not listed passes.
  if (Status listed = host.ListDirectory(directory, &names); !listed.ok() && !host.CanWrite(directory)) {
    report.Problem({"the report directory " + Cp437ToUtf8(report_path) + ": " + listed.message(),
                    trial_dir.empty() ? "make it, or set ReportPath in CONFIG.RA to the directory of the bulletins"
                                      : "make it, or give --report-dir a directory that is there"});
    report.Stop(kDosPathNotFound);
    return;
  }
  const std::string let_write = "let the user of the run write it";
  // Here the directory was listed, so it is there and only the right to write is lacking.
  if (!host.CanWrite(directory)) {
    report.Problem({"the report directory " + report.Where(directory) + " may not be written by this user", let_write});
    report.Stop(kDosAccessDenied);
    return;
  }
  std::string optional;
  for (const ReportFile& file : files) {
    if (!file.option.empty())
      optional += (optional.empty() ? "" : ", ") + ReportFileName(file) + " (" + std::string(file.label) + ")";
    std::string path = report_path + "\\" + ReportFileName(file);
    report.CaseTwins(platform, path);
    FileState state = host.IsFile(path);
    if (report.Unreached(state, kDosAccessDenied)) continue;
    // A file that is not there yet passes, as the directory it would be made in was checked above.
    if (state.is_file() && !host.CanWrite(path)) {
      // Windows tells a file that may not be written by its read-only
      // attribute alone.
      if (platform.env.WindowsConventions()) {
        const std::string host_path = host.Locate(path).host_path;
        report.Problem({report.Where(path) + " is read-only",
                        "clear its read-only attribute with attrib -r " +
                            CommandArgument(host_path.empty() ? Cp437ToUtf8(path) : host_path)});
      } else {
        report.Problem({report.Where(path) + " may not be written by this user", let_write});
      }
      // No return, so that the files after this one are checked too.
      report.Stop(kDosAccessDenied);
    }
  }
  // The lock a run takes before it replaces the reports, tried once.
  std::unique_ptr<DirectoryLock> lock;
  // Only a lock held elsewhere is an obstacle. A failure of another kind passes, as a run writes
  // without the lock where none can be had.
  if (host.LockDirectory(directory, &lock).error_number() == kDosSharingViolation) {
    const std::string host_path = host.Locate(directory).host_path;
    report.Problem({"the report directory " + report.Where(directory) +
                        " is locked now, by another LOGTALLY run or by another program (fuser -v " +
                        (host_path.empty() ? directory : host_path) + " names it)",
                    "a run would wait " + std::to_string(kReportLockWaitMs / 1000) +
                        " seconds for it and then end with 32; run when it has let go"});
    report.Stop(kDosSharingViolation);
    return;
  }
  // Let go before the summaries are told; if no lock was obtained, the pointer is empty and this
  // does nothing.
  lock.reset();
  report.Summary("Report directory: " + report.Where(directory) + ", can be written");
  if (!optional.empty()) report.Summary("Report files written beside the bulletin: " + optional);
}

}  // namespace logtally
