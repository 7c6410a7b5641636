#ifndef LOGTALLY_PLATFORM_CASE_TWINS_H_
#define LOGTALLY_PLATFORM_CASE_TWINS_H_

// Two names of one directory that differ only in letter case
// (LASTCALL.BBS and lastcall.bbs): a run reads one of them, the exact
// spelling first, and the sysop may have meant the other.

#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/stage_report.h"

namespace logtally {

// The names of `dos_path`'s directory that equal its last name ignoring
// case, in byte order; fewer than two when there are no twins, or when the
// directory cannot be listed.
std::vector<std::string> CaseTwins(FileSystem& files, std::string_view dos_path);

// The finding of the twins `listed` in `directory`; `read` says which one
// a run reads ("lastcall.bbs was read", "a run reads lastcall.bbs").
Finding CaseTwinsFinding(const std::string& listed, const std::string& directory, const std::string& read);

// Warns when the file `dos_path`, read as the host file `read` (its host
// path), has case twins: which names, where, and which one was read.
void WarnOfCaseTwins(const Platform& platform, std::string_view dos_path, const std::string& read);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_CASE_TWINS_H_
