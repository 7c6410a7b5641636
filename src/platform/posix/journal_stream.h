#ifndef LOGTALLY_PLATFORM_POSIX_JOURNAL_STREAM_H_
#define LOGTALLY_PLATFORM_POSIX_JOURNAL_STREAM_H_

#include <optional>
#include <string>

namespace logtally {

// True when `journal_stream`, the value of JOURNAL_STREAM ("DEVICE:INODE",
// in decimal, as systemd sets it for a service whose output goes to the
// journal), names the file open on `fd`. A descriptor that was redirected
// since (a shell's 2>file inside the service) is not the journal any more.
bool IsJournalStream(const std::optional<std::string>& journal_stream, int fd);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_JOURNAL_STREAM_H_
