#ifndef LOGTALLY_TESTS_SYSCALL_AWAITING_REPORT_PROTOCOL_H_
#define LOGTALLY_TESTS_SYSCALL_AWAITING_REPORT_PROTOCOL_H_

// The cases of the system-call tests that fail until the report files are
// replaced by the report-file protocol (here: EINTR made again on every
// call of the report stage, the lock's failures told apart). Each
// entry is a glob over SyscallCase::Key(). A listed case that fails is
// counted as expected; one that holds fails the test until it is taken off
// this list. The list is to be emptied, not grown.

#include <string>
#include <vector>

namespace logtally::syscall {

inline const std::vector<std::string> kAwaitingReportProtocol = {
    // EINTR from the open of the report directory for its listing of
    // leftovers (100) and for its sync (101) ends the run.
    "openat C:/RA/TXT #2 EINTR",
    "openat C:/RA/TXT #3 EINTR",
    // A report directory that cannot be locked is written without a word
    // (the classification is in platform/posix/directory_lock.h).
    "flock C:/RA/TXT #1 ENOLCK",
};

}  // namespace logtally::syscall

#endif  // LOGTALLY_TESTS_SYSCALL_AWAITING_REPORT_PROTOCOL_H_
