#ifndef LOGTALLY_REPORT_REPORT_WRITER_H_
#define LOGTALLY_REPORT_REPORT_WRITER_H_

// The writing of the report files: the bulletin's LOGTALLY.ASC and
// LOGTALLY.ANS (bulletin_layout.h) and any further file of report_files.h,
// each made by its renderer through its own buffer (page_sink.h), page by
// page, and put in place of yesterday's files together.

#include <cstddef>
#include <span>
#include <string_view>

#include "activity/activity_lists.h"
#include "platform/platform.h"
#include "report/page_sink.h"
#include "report/report_renderer.h"

namespace logtally {

// How long a run waits for another run that holds the report directory,
// and how often it looks again.
constexpr int kReportLockWaitMs = 30000;
constexpr int kReportLockPollMs = 100;

struct ReportFile;

// How the report files are made. In one thread, page by page: page 1 of
// every file, then page 2 of every file, and so on, each file synced in
// turn at the end. Side by side: each file made whole and synced on a
// thread of its own, the names then replaced as in one thread and the copies of yesterday's files removed side by side
// again. The result is the same either way, bytes and failure alike; only
// the order of the file operations differs. kBySize makes a day of
// kSideBySideEntries entries or more side by side: starting a thread and
// waking the one that waits for it cost some 0.15 ms, which the making of
// the files earns back from about that many entries (the syncs aside,
// which gain at any size on a disk but cost next to nothing on a file
// system in memory).
enum class ReportThreads { kBySize, kOne, kSideBySide };
constexpr size_t kSideBySideEntries = 8000;

// Writes the report files `files` into `report_path` (the directory used
// as stored): `report_path` + "\LOGTALLY." + each file's extension. The
// directory is locked first, waiting up to kReportLockWaitMs for another
// run to let go (then its error 32 is returned); a directory that cannot
// be locked at all is written without. Every new file is created (all
// before any result is looked at), the pages written to each, flushing
// each after every page, and then all put in place of their names
// together (FileReplacement). The pages are made straight into the
// buffers, so a long list is never held whole in memory.
// The first failure ends the writing at that step and is returned (an
// unchecked failure); every name then holds what it held before the run.
// Side by side, the failure returned is the one the files would have met
// first in one thread, whatever the others wrote meanwhile.
Status WriteReportFiles(const Platform& platform, std::string_view report_path,
                        std::string_view system_name, std::string_view report_title,
                        const ActivityLists& lists, std::span<const ReportFile> files,
                        ReportThreads threads = ReportThreads::kBySize, const RecentDays* recent = nullptr);

}  // namespace logtally

#endif  // LOGTALLY_REPORT_REPORT_WRITER_H_
