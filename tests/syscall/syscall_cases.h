#ifndef LOGTALLY_TESTS_SYSCALL_SYSCALL_CASES_H_
#define LOGTALLY_TESTS_SYSCALL_SYSCALL_CASES_H_

// The cases of the system-call tests, taken from the trace of a run with no
// fault: each file-related call failed with each error that fits it, and
// the process killed at each call from the report directory's open to the
// exit.

#include <string>
#include <vector>

#include "syscall/strace_run.h"

namespace logtally::syscall {

struct SyscallCase {
  TracedCall call;        // the call of the reference trace
  int target_occurrence = 0;  // of this name on this target, from 1
  std::string error;      // "EIO"; empty for a kill

  // "read C:/RA/CONFIG.RA #1 EIO", "rename C:/RA/TXT/<temporary> -> C:/RA/TXT/LOGTALLY.ASC #1 KILL":
  // the same from one build to the next as long as the run makes the same
  // calls on the same files.
  std::string Key() const;
  // The strace options that make this case.
  std::vector<std::string> StraceOptions() const;
};

// The errors that fit a call, as strace names them; none for a call that is
// not file-related.
std::vector<std::string> ErrorsThatFit(const TracedCall& call);

// Where the program's own calls begin in a trace: past the dynamic
// loader's, which look for /etc/ld.so.preload, read /etc/ld.so.cache and
// open, read, map and close the shared libraries before the program's first
// call on a file of its own (0 for a static program). Those calls are the
// system's: a library that cannot be loaded ends the run with 127 before
// the program starts.
size_t ProgramStart(const std::vector<TracedCall>& calls);

// Where the report stage begins in a trace: the first open of the report
// directory `report_dir` (a normalized target, "C:/RA/TXT"); the size of
// `calls` when there is none.
size_t ReportStageStart(const std::vector<TracedCall>& calls, const std::string& report_dir);

// Every file-related call of calls[first, last) failed with each error that
// fits it.
std::vector<SyscallCase> FaultCases(const std::vector<TracedCall>& calls, size_t first, size_t last);

// The process killed on entering each call of calls[first, end).
std::vector<SyscallCase> KillCases(const std::vector<TracedCall>& calls, size_t first);

}  // namespace logtally::syscall

#endif  // LOGTALLY_TESTS_SYSCALL_SYSCALL_CASES_H_
