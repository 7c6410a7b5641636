// The replacement of report files over the primitives, with faults in a
// row: whatever fails, every name ends holding yesterday's file or today's,
// never one of each, and a copy of yesterday's file is never removed while
// it is the only one.

#include "platform/file_replacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"
#include "platform/output_names.h"
#include "support/fake_platform.h"
#include "support/faulting_files.h"

namespace logtally {
namespace {

using Operation = FaultingFileSystem::Operation;

const std::string kPlain = "/bbs/TXT/LOGTALLY.ASC";
const std::string kColoured = "/bbs/TXT/LOGTALLY.ANS";

class FileReplacementTest : public ::testing::Test {
 protected:
  FileReplacementTest() {
    fake_.files.drives['C'] = "/bbs";
    fake_.files.AddFile(kPlain, "yesterday's plain");
    fake_.files.AddFile(kColoured, "yesterday's coloured");
  }

  Status ReplaceBoth(FileSystem& files) { return ReplaceBoth(files, fake_.clock); }
  // Replaces both names with today's bytes through `files`.
  static Status ReplaceBoth(FileSystem& files, Clock& clock) {
    FileReplacement replacement(files, clock);
    OutputFile* plain = nullptr;
    OutputFile* coloured = nullptr;
    if (Status s = replacement.Add("C:\\TXT\\LOGTALLY.ASC", &plain); !s.ok()) return s;
    if (Status s = replacement.Add("C:\\TXT\\LOGTALLY.ANS", &coloured); !s.ok()) return s;
    if (Status s = plain->Write("today's plain"); !s.ok()) return s;
    if (Status s = coloured->Write("today's coloured"); !s.ok()) return s;
    return replacement.Commit();
  }

  // The operations of a replacement with no fault.
  std::vector<FaultingFileSystem::Done> CleanOperations() {
    FakePlatform clean;
    clean.files.drives['C'] = "/bbs";
    clean.files.AddFile(kPlain, "yesterday's plain");
    clean.files.AddFile(kColoured, "yesterday's coloured");
    FaultingFileSystem counting(clean.files);
    EXPECT_TRUE(ReplaceBoth(counting, clean.clock).ok());
    return counting.done;
  }

  // The bytes the directory holds under names of the temporary pattern.
  std::vector<std::string> Kept() {
    std::vector<std::string> kept;
    for (const std::string& path : fake_.files.Temporaries("/bbs/TXT")) kept.push_back(fake_.files.Bytes(path));
    return kept;
  }

  FakePlatform fake_;
};

// The order a power cut relies on: both new files synced and closed before
// the first rename, the directory synced after the last.
TEST_F(FileReplacementTest, EverythingIsOnTheDiskBeforeTheFirstRenameAndAfterTheLast) {
  std::vector<Operation> kinds;
  bool written = false;
  for (const auto& op : CleanOperations()) {
    written = written || op.operation == Operation::kSync;
    if (written) kinds.push_back(op.operation);
  }
  EXPECT_EQ(kinds, std::vector<Operation>({Operation::kSync, Operation::kClose, Operation::kSync,
                                           Operation::kClose, Operation::kHardLink, Operation::kRename,
                                           Operation::kHardLink, Operation::kRename,
                                           Operation::kSyncDirectory, Operation::kRemoveFile,
                                           Operation::kRemoveFile}));
}

// Two faults in a row: the second rename fails, and so does something the
// put-back of the first name needs.
TEST_F(FileReplacementTest, AFailedPutBackIsToldAndKeepsYesterdaysCopy) {
  std::vector<FaultingFileSystem::Done> clean = CleanOperations();
  size_t second_rename = 0;
  for (size_t i = 0; i < clean.size(); ++i)
    if (clean[i].operation == Operation::kRename && clean[i].name == kColoured) second_rename = i + 1;
  // (The last rename of the coloured file: the first one looks for a copy
  // an earlier run kept.)
  ASSERT_GT(second_rename, 0u);

  FaultingFileSystem files(fake_.files);
  files.fail_at = second_rename;
  files.also_fail_at = {second_rename + 1};  // the rename that puts the plain file back
  files.fail_errno = EIO;
  Status s = ReplaceBoth(files);
  EXPECT_EQ(s.error_number(), kDosWriteError);
  EXPECT_NE(s.message().find("cannot rename /bbs/TXT/LOGTALLY.ANS"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("cannot rename /bbs/TXT/LOGTALLY.ASC"), std::string::npos) << s.message();
  EXPECT_NE(s.message().find("kept as /bbs/TXT/LOGTALLY.~ASC, which the next run puts back"),
            std::string::npos)
      << s.message();
  // The coloured name was never replaced; yesterday's plain file is the
  // one kept copy beside today's.
  EXPECT_EQ(fake_.files.Bytes(kColoured), "yesterday's coloured");
  EXPECT_EQ(fake_.files.Bytes(kPlain), "today's plain");
  EXPECT_EQ(fake_.files.Bytes("/bbs/TXT/LOGTALLY.~ASC"), "yesterday's plain");
  EXPECT_EQ(Kept(), std::vector<std::string>());
  EXPECT_EQ(fake_.files.open_files, 0);

  // The next run puts it back first: even one that fails at once leaves
  // yesterday's pair, and a clearing up of the directory leaves it alone.
  std::unique_ptr<DirectoryLock> lock;
  ASSERT_TRUE(LockForReplacement(fake_.platform(), "C:\\TXT", 0, 100, &lock).ok());
  lock.reset();
  EXPECT_TRUE(fake_.files.Exists("/bbs/TXT/LOGTALLY.~ASC"));
  FaultingFileSystem next(fake_.files);
  next.fail_at = 3;  // the plain file's new file, after its put-back
  next.fail_errno = ENOSPC;
  ASSERT_EQ(next.done.size(), 0u);
  EXPECT_EQ(ReplaceBoth(next).error_number(), kDosWriteError);
  EXPECT_EQ(FaultingFileSystem::NameOf(next.done[2].operation), std::string("CreateExclusive"));
  EXPECT_EQ(fake_.files.Bytes(kPlain), "yesterday's plain");
  EXPECT_EQ(fake_.files.Bytes(kColoured), "yesterday's coloured");
  EXPECT_FALSE(fake_.files.Exists("/bbs/TXT/LOGTALLY.~ASC"));
}

// Every single fault of the replacement: afterwards both names hold
// yesterday's files or both hold today's, and no new file is left.
TEST_F(FileReplacementTest, AnySingleFaultLeavesOnePairWhole) {
  std::vector<FaultingFileSystem::Done> clean = CleanOperations();
  for (size_t k = 1; k <= clean.size(); ++k) {
    for (int error : FaultingFileSystem::ErrorsOf(clean[k - 1].operation)) {
      SCOPED_TRACE(std::to_string(k) + " " + FaultingFileSystem::NameOf(clean[k - 1].operation) + " " +
                   std::to_string(error));
      fake_ = FakePlatform();
      fake_.files.drives['C'] = "/bbs";
      fake_.files.AddFile(kPlain, "yesterday's plain");
      fake_.files.AddFile(kColoured, "yesterday's coloured");
      FaultingFileSystem files(fake_.files);
      files.fail_at = k;
      files.fail_errno = error;
      Status s = ReplaceBoth(files);
      std::string plain = fake_.files.Bytes(kPlain);
      std::string coloured = fake_.files.Bytes(kColoured);
      bool today = plain == "today's plain" && coloured == "today's coloured";
      bool yesterday = plain == "yesterday's plain" && coloured == "yesterday's coloured";
      EXPECT_TRUE(s.ok() ? today : yesterday) << s.message() << ": " << plain << " / " << coloured;
      EXPECT_EQ(Kept(), std::vector<std::string>());
      EXPECT_EQ(fake_.files.open_files, 0);
    }
  }
}

// A directory that takes no new file: the old files are written in place,
// and a disk without room for the new bytes is found before any old byte
// is written over.
TEST_F(FileReplacementTest, InPlaceTheRoomIsReservedBeforeTheOldBytesGo) {
  fake_.files.Find("/bbs/TXT")->read_only = true;
  ASSERT_TRUE(ReplaceBoth(fake_.files).ok());
  EXPECT_EQ(fake_.files.Bytes(kPlain), "today's plain");
  EXPECT_EQ(fake_.files.Bytes(kColoured), "today's coloured");

  fake_.files.AddFile(kPlain, "yesterday's plain");
  fake_.files.Find(kPlain)->capacity = 5;
  Status s = ReplaceBoth(fake_.files);
  EXPECT_EQ(s.error_number(), kDosWriteError);
  EXPECT_EQ(fake_.files.Bytes(kPlain), "yesterday's plain");
  EXPECT_EQ(fake_.files.open_files, 0);
}

// A copy of an old file that cannot be removed at the end is tried again,
// then told; the replacement itself has succeeded.
TEST_F(FileReplacementTest, ACopyThatStaysIsTriedAgainThenTold) {
  struct NoRemoving : ForwardingHostFileSystem {
    using ForwardingHostFileSystem::ForwardingHostFileSystem;
    Status RemoveFile(const std::string&, const std::string& name) override {
      ++tries;
      return Status::Error(kDosAccessDenied, "cannot delete " + name + ": Permission denied (error 5)");
    }
    int tries = 0;
  };
  NoRemoving host(fake_.files);
  ForwardingFileSystem files(fake_.files, host);
  Warnings warnings;
  {
    FileReplacement replacement(files, fake_.clock);
    replacement.SetWarnings(&warnings);
    OutputFile* plain = nullptr;
    ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ASC", &plain).ok());
    ASSERT_TRUE(plain->Write("today's plain").ok());
    ASSERT_TRUE(replacement.Commit().ok());
  }
  EXPECT_EQ(host.tries, 2);
  ASSERT_EQ(warnings.lines().size(), 1u);
  EXPECT_NE(warnings.lines()[0].find("/bbs/TXT/LOGTALLY.~"), std::string::npos) << warnings.lines()[0];
  EXPECT_EQ(fake_.files.Bytes(kPlain), "today's plain");
}

// An old file held open by another program (as a caller reading the
// bulletin holds it on Windows) is tried again through the clock.
TEST_F(FileReplacementTest, AHeldOldFileIsTriedAgainThroughTheClock) {
  struct HeldTwice : FaultingFileSystem {
    using FaultingFileSystem::FaultingFileSystem;
    Status RenameOver(const std::string& from, const std::string& to, const std::string& name,
                      bool* held) override {
      // The renames of new files; the look for a kept copy finds none.
      bool of_new_file = IsOutputTemporaryName(from.substr(from.rfind('/') + 1));
      if (of_new_file && refusals > 0) {
        --refusals;
        *held = true;
        return Status::Error(kDosSharingViolation, "cannot rename " + name + ": in use (error 32)");
      }
      return FaultingFileSystem::RenameOver(from, to, name, held);
    }
    int refusals = 2;
  };
  HeldTwice files(fake_.files);
  ASSERT_TRUE(ReplaceBoth(files).ok());
  EXPECT_EQ(fake_.clock.sleeps_ms, std::vector<int>(2, kReplaceWaitMs));
  EXPECT_EQ(fake_.files.Bytes(kPlain), "today's plain");

  files.refusals = 1000;
  fake_.clock.sleeps_ms.clear();
  Status s = ReplaceBoth(files);
  EXPECT_EQ(s.error_number(), kDosSharingViolation);
  EXPECT_EQ(fake_.clock.sleeps_ms.size(), size_t(kInUseWaitMs / kReplaceWaitMs));
  EXPECT_EQ(fake_.files.Bytes(kPlain), "today's plain");
  EXPECT_EQ(Kept(), std::vector<std::string>());
}

// A caller's node reading yesterday's bulletin, as Windows keeps an open
// file: the renames wait for it through the clock, with one line when the
// wait starts; held past the wait, nothing changes and nothing is left.
TEST_F(FileReplacementTest, AnOldFileHeldOpenIsWaitedFor) {
  // The reader lets go once the clock has waited `for_ms`.
  struct Reader : FakeClock {
    Reader(MemoryFileSystem::Node* file, int for_ms) : file(file), for_ms(for_ms) {}
    void SleepMs(int ms) override {
      FakeClock::SleepMs(ms);
      slept += ms;
      if (slept >= for_ms) file->held_open = false;
    }
    MemoryFileSystem::Node* file;
    int for_ms;
    int slept = 0;
  };
  struct Case {
    const char* name;
    int held_ms;
    int exit_code;
  } cases[] = {
      {"held for 10 s", 10000, 0},
      {"held to the end of the wait", kInUseWaitMs, 0},
      {"held past the wait", kInUseWaitMs + kReplaceWaitMs, kDosSharingViolation},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.files.drives['C'] = "/bbs";
    fake.files.AddFile(kPlain, "yesterday's plain");
    fake.files.AddFile(kColoured, "yesterday's coloured");
    fake.files.Find(kColoured)->held_open = true;
    Reader clock(fake.files.Find(kColoured), c.held_ms);
    std::vector<std::string> notices;
    Status s;
    {
      FileReplacement replacement(fake.files, clock);
      replacement.SetWaitNotice([&](const std::string& line) { notices.push_back(line); });
      OutputFile* plain = nullptr;
      OutputFile* coloured = nullptr;
      ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ASC", &plain).ok());
      ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ANS", &coloured).ok());
      ASSERT_TRUE(plain->Write("today's plain").ok());
      ASSERT_TRUE(coloured->Write("today's coloured").ok());
      s = replacement.Commit();
    }
    EXPECT_EQ(s.error_number(), c.exit_code) << c.name << ": " << s.message();
    EXPECT_EQ(clock.slept, std::min(c.held_ms, kInUseWaitMs)) << c.name;
    EXPECT_EQ(notices, std::vector<std::string>{"/bbs/TXT/LOGTALLY.ANS is open in another program (a caller "
                                                "reading the bulletin, a viewer): waiting up to 2 minutes for it"})
        << c.name;
    bool replaced = c.exit_code == 0;
    EXPECT_EQ(fake.files.Bytes(kPlain), replaced ? "today's plain" : "yesterday's plain") << c.name;
    EXPECT_EQ(fake.files.Bytes(kColoured), replaced ? "today's coloured" : "yesterday's coloured") << c.name;
    EXPECT_EQ(fake.files.Temporaries("/bbs/TXT"), std::vector<std::string>()) << c.name;
    if (!replaced) {
      EXPECT_EQ(s.message(), "cannot replace /bbs/TXT/LOGTALLY.ANS: another program kept it open for 2 minutes "
                             "(a caller reading the bulletin, a viewer); yesterday's bulletin is left as it was: "
                             "run again once it is closed (error 32)");
    }
  }
}

}  // namespace
}  // namespace logtally
