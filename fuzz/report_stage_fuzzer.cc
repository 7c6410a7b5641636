// The report stage over a memory file system whose operations fail at a
// point the input chooses: whatever fails, and wherever, each report name
// ends holding either what it held before or today's whole file, no new
// file of the run is left, nothing stays open or locked, and the result is
// the failure injected.
//
// Input: byte 0 the failing operation (0: none), byte 1 the error, byte 2
// what the report directory holds beforehand (bit 0 a plain bulletin, bit 1
// a coloured one, bit 2 a killed run's new file, bits 3-4 how many lock
// attempts find the directory held), byte 3 how many bytes the disk takes
// of each new file (in 256-byte steps, 0 for no bound); then the system
// name and the entries, each a run of bytes ended by NUL.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/program_identity.h"
#include "base/exit_code.h"
#include "fuzz_check.h"
#include "report/bulletin_layout.h"
#include "report/report_files.h"
#include "platform/output_names.h"
#include "report/report_writer.h"
#include "support/fake_platform.h"
#include "support/faulting_files.h"

using namespace logtally;

namespace {

constexpr int kErrors[] = {ENOSPC, EIO, EACCES, EMFILE, ENOENT, ENOLCK};

const std::string kPlain = "/bbs/TXT/LOGTALLY.ASC";
const std::string kColoured = "/bbs/TXT/LOGTALLY.ANS";

std::vector<std::string> Pieces(const uint8_t* data, size_t size) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back() += char(data[i]);
  }
  return pieces;
}

// Entries made from the pieces in turn: callers, then mail sessions made,
// then received, each piece cut into the fields.
void FillLists(const std::vector<std::string>& pieces, ActivityLists* lists) {
  for (size_t i = 1; i < pieces.size(); ++i) {
    std::string_view p = pieces[i];
    auto field = [&](size_t at, size_t n) { return at < p.size() ? p.substr(at, n) : std::string_view(); };
    switch (i % 3) {
      case 0: {
        CallerEntry& e = lists->callers.emplace_back();
        e.name = field(0, 21);
        e.line = field(21, 3);
        e.baud_rate = field(24, 6);
        e.log_on = field(30, 5);
        e.log_off = field(35, 5);
        e.times = field(40, 4);
        e.location = field(44, 21);
        ++lists->caller_count;
        break;
      }
      default: {
        bool out = i % 3 == 1;
        MailSessionEntry& e = (out ? lists->outbound.sessions : lists->inbound.sessions).emplace_back();
        e.address = field(0, 14);
        e.remote_system = field(14, 25);
        e.time = field(39, 5);
        e.duration = field(44, 8);
        e.sent = field(52, 10);
        e.received = field(62, 10);
        int32_t seconds = int32_t(p.size() * 977);
        if (out) {
          ++lists->outbound.count;
          AddToTotal(lists->outbound.seconds, seconds);
          AddToTotal(lists->outbound.sent, int32_t(p.size()));
        } else {
          ++lists->inbound.count;
          AddToTotal(lists->inbound.seconds, seconds);
          AddToTotal(lists->inbound.received, int32_t(p.size()));
        }
        break;
      }
    }
  }
}

std::string WholeFile(ReportStyle style, const ReportInputs& inputs) {
  std::string bytes;
  for (int page = 1; page <= 3; ++page) bytes += ReportPage(style, page, inputs);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  size_t fail_at = data[0];
  int error = kErrors[data[1] % (sizeof kErrors / sizeof kErrors[0])];
  uint8_t before = data[2];
  size_t room = size_t(data[3]) * 256;
  std::vector<std::string> pieces = Pieces(data + 4, size - 4);
  std::string system_name = pieces[0].substr(0, 255);
  ActivityLists lists;
  FillLists(pieces, &lists);

  FakePlatform fake;
  fake.files.drives['C'] = "/bbs";
  fake.files.AddDir("/bbs/TXT");
  if (before & 1) fake.files.AddFile(kPlain, "yesterday's plain");
  if (before & 2) fake.files.AddFile(kColoured, "yesterday's coloured");
  const std::string leftover = "/bbs/TXT/" + OutputTemporaryName(1u << 30);
  if (before & 4) fake.files.AddFile(leftover, "half");
  int busy = (before >> 3) & 3;
  fake.files.busy_for_attempts["/bbs/TXT"] = busy == 3 ? 1 << 20 : busy;
  if (room != 0) {
    // A small disk: each new file of a name takes at most `room` bytes.
    for (const std::string& name : {kPlain, kColoured}) {
      if (!fake.files.Exists(name)) continue;
      fake.files.Find(name)->capacity = room;
    }
  }
  const std::map<std::string, std::string> old_files = fake.files.Snapshot();

  FaultingFileSystem files(fake.files);
  files.fail_at = fail_at;
  files.fail_errno = error;
  Platform platform{fake.env, files, fake.clock, fake.console};
  // In one thread, whatever the day's size: fail_at counts the operations in
  // that order.
  Status s = WriteReportFiles(platform, "C:\\TXT", system_name, kStandardTitles.report_title, lists,
                              BulletinFiles(), ReportThreads::kOne);

  FUZZ_CHECK(fake.files.open_files == 0);
  FUZZ_CHECK(fake.files.locked.empty());
  ReportInputs inputs{system_name, kStandardTitles.report_title, lists};
  using Operation = FaultingFileSystem::Operation;
  const Operation failed_operation = files.failed ? files.done[fail_at - 1].operation : Operation::kIsFile;
  const bool lock_failed = files.failed && failed_operation == Operation::kLockDirectory;
  // A new file refused where the old one may be written: the old one is
  // written in place.
  const bool in_place = files.failed && failed_operation == Operation::kCreateExclusive &&
                        files.failure.error_number() == kDosAccessDenied;
  // A listing of the directory that fails leaves what a killed run left.
  const bool listing_failed = files.failed && failed_operation == Operation::kListFiles;
  const bool got_lock = busy != 3 && !lock_failed && !listing_failed;
  for (const std::string& path : fake.files.Temporaries("/bbs/TXT"))
    FUZZ_CHECK(path == leftover && !got_lock);

  auto unchanged = [&](const std::string& name) {
    auto old = old_files.find(name);
    if (old == old_files.end()) return !fake.files.Exists(name);
    return fake.files.Exists(name) && fake.files.Find(name)->bytes == old->second;
  };
  if (s.ok()) {
    // The failures the stage goes on from: a lock that cannot be had at
    // all, a copy of the old file that cannot be made (the name then cannot
    // be put back), a removal tried again, a new file refused where the
    // old one may be written in place, a look for a kept copy of an
    // earlier day's file that finds none.
    const bool none_kept = failed_operation == Operation::kRename && (files.failure.error_number() == kDosFileNotFound ||
                                                                       files.failure.error_number() == kDosPathNotFound);
    if (files.failed)
      FUZZ_CHECK(lock_failed || in_place || none_kept || failed_operation == Operation::kHardLink ||
                 failed_operation == Operation::kRemoveFile);
    FUZZ_CHECK(fake.files.Exists(kPlain) && fake.files.Find(kPlain)->bytes == WholeFile(ReportStyle::kPlain, inputs));
    FUZZ_CHECK(fake.files.Exists(kColoured) &&
               fake.files.Find(kColoured)->bytes == WholeFile(ReportStyle::kColoured, inputs));
  } else {
    FUZZ_CHECK(!s.is_fatal());
    FUZZ_CHECK(unchanged(kPlain) && unchanged(kColoured));
    // The failure injected (a lock that fails but for a missing directory
    // stops the stage), unless the small disk failed a write first (the
    // fault then hit the clearing up after it).
    if (files.failed && (got_lock || listing_failed || lock_failed))
      FUZZ_CHECK(s.error_number() == files.failure.error_number() ||
                 (room != 0 && s.error_number() == kDosWriteError));
    else
      FUZZ_CHECK(s.error_number() == kDosSharingViolation || s.error_number() == kDosWriteError);
  }
  return 0;
}
