#include "report/report_writer.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "base/path_parts.h"
#include "base/program_identity.h"
#include "base/side_by_side.h"
#include "platform/file_replacement.h"
#include "report/report_files.h"

namespace logtally {

namespace {

// Each file made whole and synced on a thread of its own, each stopping at
// its first failure; the failure returned is the one of FirstFailure.
Status MakeSideBySide(std::span<const ReportFile> files, const ReportInputs& inputs,
                      const std::vector<std::unique_ptr<ReportBuffer>>& buffers,
                      const std::vector<OutputFile*>& outputs, FileReplacement& replacement) {
  {
    SideBySide work(Threads::kOnePerPiece);
    // The last file is made in the calling thread meanwhile: one thread
    // start fewer, and the coloured file, the larger of the bulletin's
    // two, leaves the calling thread little to wait for.
    auto make = [&](size_t i) {
      const ReportRenderer& renderer = *files[i].renderer;
      ReportBuffer& buffer = *buffers[i];
      renderer.Begin(inputs, buffer);
      if (!buffer.Passed(write_step::kBegin)) return;
      for (int page = 1; page <= kReportPages; ++page) {
        renderer.Page(page, inputs, buffer);
        if (!buffer.Passed(write_step::Made(page)) || !buffer.Passed(write_step::Flushed(page), true)) return;
      }
      renderer.End(inputs, buffer);
      if (!buffer.Passed(write_step::kEnd, true)) return;
      replacement.SyncNow(outputs[i]);
    };
    for (size_t i = 0; i + 1 < files.size(); ++i) work.Start([&make, i] { make(i); });
    if (!files.empty()) make(files.size() - 1);
  }
  return FirstFailure(buffers);
}

}  // namespace

Status WriteReportFiles(const Platform& platform, std::string_view report_path,
                        std::string_view system_name, std::string_view report_title,
                        const ActivityLists& lists, std::span<const ReportFile> files,
                        ReportThreads threads, const RecentDays* recent) {
  std::string directory(report_path);
  directory += '\\';

  // One run at a time replaces the files of a directory; a run that finds
  // it held waits a while for the other to finish.
  std::unique_ptr<DirectoryLock> lock;
  if (Status s = LockForReplacement(platform, directory, kReportLockWaitMs, kReportLockPollMs, &lock);
      !s.ok())
    return s;
  // The directory of a file that goes elsewhere (the history) is held the
  // same way, once: a second lock of a directory already held would wait
  // for this run itself.
  auto host_directory = [&platform](std::string_view dir) {
    std::string host = platform.files.Locate(dir).host_path;
    while (host.size() > 1 && (host.back() == '/' || host.back() == '\\')) host.pop_back();
    return host;
  };
  std::vector<std::string> held;
  std::vector<std::unique_ptr<DirectoryLock>> elsewhere_locks;
  for (const ReportFile& file : files) {
    if (file.path.empty()) continue;
    std::string dir(SplitPath(file.path, PathSeparators::kAny).directory);
    if (dir.empty()) continue;
    if (held.empty()) held.push_back(host_directory(directory));
    std::string host = host_directory(dir);
    if (std::find(held.begin(), held.end(), host) != held.end()) continue;
    held.push_back(host);
    if (Status s = LockForReplacement(platform, dir, kReportLockWaitMs, kReportLockPollMs,
                                      &elsewhere_locks.emplace_back());
        !s.ok())
      return s;
  }

  // Every new file is made before any result is looked at.
  FileReplacement replacement(platform.files, platform.clock);
  replacement.SetWarnings(platform.warnings);
  replacement.SetWaitNotice([&platform](const std::string& line) {
    platform.console.ErrorLine("logtally: " + line, ConsoleDevice::Severity::kNotice);
  });
  std::vector<OutputFile*> outputs(files.size(), nullptr);
  std::vector<Status> created;
  created.reserve(files.size());
  for (size_t i = 0; i < files.size(); ++i)
    created.push_back(replacement.Add(
        files[i].path.empty() ? directory + ReportFileName(files[i]) : files[i].path, &outputs[i]));
  for (const Status& s : created)
    if (!s.ok()) return s;

  std::vector<std::unique_ptr<ReportBuffer>> buffers;
  for (OutputFile* output : outputs) buffers.push_back(std::make_unique<ReportBuffer>(*output));
  ReportInputs inputs{system_name, report_title, lists, platform.clock.Today(), recent};
  inputs.made = platform.clock.Now();
  // The hours' offsets from UTC, asked of the clock here, in this thread,
  // for the files that write moments.
  std::array<int, 24> offsets{};
  for (const ReportFile& file : files)
    if (file.option == "json") {
      for (uint32_t hour = 0; hour < 24; ++hour) offsets[hour] = platform.clock.UtcOffsetSeconds(inputs.date, hour * 3600);
      inputs.utc_offsets = &offsets;
      break;
    }
  size_t entries = 0;
  for (int page = 1; page <= kReportPages; ++page) entries += PageEntries(lists, page);
  if (threads == ReportThreads::kSideBySide ||
      (threads == ReportThreads::kBySize && entries >= kSideBySideEntries)) {
    replacement.SetSideBySide(Threads::kOnePerPiece);
    if (Status s = MakeSideBySide(files, inputs, buffers, outputs, replacement); !s.ok()) return s;
    return replacement.Commit();
  }
  for (size_t i = 0; i < files.size(); ++i) {
    files[i].renderer->Begin(inputs, *buffers[i]);
    if (!buffers[i]->status().ok()) return buffers[i]->status();
  }
  // Each page is complete in every file before the next is made.
  for (int page = 1; page <= kReportPages; ++page) {
    for (size_t i = 0; i < files.size(); ++i) {
      files[i].renderer->Page(page, inputs, *buffers[i]);
      if (!buffers[i]->status().ok()) return buffers[i]->status();
    }
    for (const std::unique_ptr<ReportBuffer>& buffer : buffers)
      if (Status s = buffer->Flush(); !s.ok()) return s;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    files[i].renderer->End(inputs, *buffers[i]);
    if (Status s = buffers[i]->Flush(); !s.ok()) return s;
  }
  // Every file is whole before any name changes, and all of them change or
  // none.
  return replacement.Commit();
}

}  // namespace logtally
