#ifndef LOGTALLY_TESTS_SYSCALL_AWAITING_REPORT_PROTOCOL_H_
#define LOGTALLY_TESTS_SYSCALL_AWAITING_REPORT_PROTOCOL_H_

// The cases of the system-call tests that fail until the report files are
// replaced by the new protocol (every temporary synced before the first
// rename, the directory synced after the last, a failed put-back reported
// and its backup kept, a sync failure worded as a write to the disk, a
// rename failure a write error, EINTR retried in the report stage). Each
// entry is a glob over SyscallCase::Key(). A listed case that fails is
// counted as expected; one that holds fails the test until it is taken off
// this list. The list is to be emptied, not grown.

#include <string>
#include <vector>

namespace logtally::syscall {

inline const std::vector<std::string> kAwaitingReportProtocol = {
    // EINTR from the probe of the old file, the open of a temporary, its
    // sync and its close ends the run with 101.
    "openat C:/RA/TXT/LOGTALLY.A?? #1 EINTR",
    "openat C:/RA/TXT/<temporary> #? EINTR",
    "fdatasync C:/RA/TXT/<temporary> #? EINTR",
    "close C:/RA/TXT/<temporary> #? EINTR",
    // A failed rename gives 100, the read-error code.
    "rename C:/RA/TXT/<temporary> -> C:/RA/TXT/LOGTALLY.A?? #1 EIO",
    "rename C:/RA/TXT/<temporary> -> C:/RA/TXT/LOGTALLY.A?? #1 EBUSY",
    // A backup whose removal failed is left after exit 0.
    "unlink C:/RA/TXT/<temporary> #? E*",
    // A failed put-back loses yesterday's plain file.
    "double: rename #2+ EIO *",
    "double: every link EPERM, rename #2 EIO *",
    // The directory is not synced after the last rename.
    "power cut after exit 0",
};

}  // namespace logtally::syscall

#endif  // LOGTALLY_TESTS_SYSCALL_AWAITING_REPORT_PROTOCOL_H_
