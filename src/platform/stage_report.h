#ifndef LOGTALLY_PLATFORM_STAGE_REPORT_H_
#define LOGTALLY_PLATFORM_STAGE_REPORT_H_

// What a stage of the run tells of its inputs when the set-up check
// (--check) asks: summary lines of what it found (files, counts, sizes)
// and findings, each what is wrong and what to change. The check asks each
// stage in the run's order and prints what they tell; the report it hands
// them words paths as the sysop writes them, with the host path each
// becomes.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/status.h"
#include "platform/platform.h"

namespace logtally {

// What is wrong and what to do about it. The text is `what`, then the
// joint and a blank, then `remedy`; without a remedy `what` alone.
struct Finding {
  Finding(std::string what_wrong, std::string what_to_do = {}, char between = ':')
      : what(std::move(what_wrong)), remedy(std::move(what_to_do)), joint(between) {}

  std::string what;
  std::string remedy;
  char joint = ':';

  std::string Text() const { return remedy.empty() ? what : what + joint + " " + remedy; }
};

class StageReport {
 public:
  virtual ~StageReport() = default;

  // A line of what the stage found.
  virtual void Summary(const std::string& line) = 0;
  // A finding, told as a problem.
  virtual void Problem(const Finding& finding) = 0;
  // A run would end with `code` here, unless an earlier stage ends it.
  virtual void Stop(int code) = 0;
  // True when a run would have stopped by now.
  virtual bool Stopped() const = 0;

  // A DOS path as the sysop writes it, and the host path it becomes
  // ("C:\RA\CONFIG.RA (host path /c/RA/CONFIG.RA)"); the empty path of a
  // directory is the current directory.
  virtual std::string Where(std::string_view dos_path) = 0;
  // The host path a path becomes, or "none: " and why it has none.
  virtual std::string HostOf(std::string_view path) = 0;
  // A DOS path as the sysop writes it: on Windows, file names in upper
  // case; text of the BBS's files shown in UTF-8.
  virtual std::string Written(std::string_view dos_path) const = 0;

  // The problem of a file that exists but did not open by the
  // three-attempt rule, with the reason the host gave for the last attempt.
  void NotOpened(std::string_view name, const Status& failed);
  // The problem of a look the run may not make or the host did not answer:
  // true when there was one (a run would end with `code`, or with the
  // failure's own number).
  bool Unreached(const FileState& state, int code);
  // The problem of a file a run reads whose directory holds another name
  // that differs from it only in letter case.
  void CaseTwins(const Platform& platform, std::string_view dos_path);
};

// "1 record", "2 records".
std::string Plural(uint64_t n, std::string_view one, std::string_view many);

// The size of the file, or 0 when it does not open.
uint64_t SizeOf(FileSystem& files, std::string_view path);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_STAGE_REPORT_H_
