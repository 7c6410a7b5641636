/*
 * Puts what went wrong with a run's input files into words and hands it on as findings. The
 * members compose their text here and pass it to the virtual Problem, with paths worded by the
 * virtual Where, so a derived report decides how both appear. Only Unreached also calls Stop,
 * since it alone has an exit number to give.
 */
#include "platform/stage_report.h"

#include <memory>
#include <vector>

#include "base/path_parts.h"
#include "platform/case_twins.h"
#include "platform/open_with_retries.h"

namespace logtally {

void StageReport::NotOpened(std::string_view name, const Status& failed) {
  // A name that is no file: neither the attempts nor a permission would
  // help. Worded as the run's stop.
  if (failed.refused_kind() != FileKind::kRegular) {
    // The semicolon joint is passed because this text already holds a colon; the default joint
    // would put a second one before the remedy.
    Problem({std::string(name) + " at " + Where(failed.file()) + " is " +
                 std::string(FileKindText(failed.refused_kind())) + ", not a file: a run stops there",
             "put the file itself in its place", ';'});
    return;
  }
  Problem({std::string(name) + " did not open in " + std::to_string(kOpenAttempts) + " attempts (" +
               failed.cause_message() + ")",
           "let the user of the run read it, and no other program hold it open for writing"});
}

bool StageReport::Unreached(const FileState& state, int code) {
  // An absent file is no finding here, so a false result does not mean that the file exists.
  if (state.is_file() || state.absent()) return false;
  Problem({state.status().message() + (state.failed() ? ": a run stops there" : "")});
  // A failed look keeps its own error number whatever `code` is. For something found that is not a
  // file, `code` is used, unless it is 0, which falls back to the status's number.
  Stop(state.failed() || code == 0 ? state.status().error_number() : code);
  return true;
}

void StageReport::CaseTwins(const Platform& platform, std::string_view dos_path) {
  std::vector<std::string> twins = logtally::CaseTwins(platform.files, dos_path);
  // A single entry has no rival, so it takes two to make a finding.
  if (twins.size() < 2) return;
  std::string listed;
  for (const std::string& twin : twins)
    listed += (listed.empty() ? "" : " and ") + platform.files.PathText(twin);
  const std::string host = platform.files.Locate(dos_path).host_path;
  const PathSeparators host_separators =
      platform.env.WindowsConventions() ? PathSeparators::kWindowsHost : PathSeparators::kPosixHost;
  // Without a host path the first twin stands in as the name a run reads.
  const std::string read = !host.empty() ? std::string(SplitPath(host, host_separators).name)
                                         : platform.files.PathText(twins.front());
  Problem(CaseTwinsFinding(listed, Where(SplitPath(dos_path, PathSeparators::kAny).directory), "a run reads " + read));
}

std::string Plural(uint64_t n, std::string_view one, std::string_view many) {
  return std::to_string(n) + " " + std::string(n == 1 ? one : many);
}

uint64_t SizeOf(FileSystem& files, std::string_view path) {
  std::unique_ptr<InputFile> file;
  // A result of 0 can thus mean an empty file or one that did not open.
  if (!files.OpenInput(path, ShareMode::kDenyNone, &file).ok()) return 0;
  return file->Size();
}

}  // namespace logtally
