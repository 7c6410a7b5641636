// Damaged, missing, locked and unreadable input files, run through the real
// program. Every case checks the exit code and its message, that a run that
// stops writes no report, and that every input file is byte for byte what it
// was before the run.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "e2e/file_lock.h"
#include "e2e/temp_bbs.h"
#include "support/run_binary.h"
#include "support/fatal_text.h"

namespace logtally::e2e {
namespace {

enum class Fault {
  kTruncate,     // cut to `size` bytes, or grown to it with zero bytes
  kDirectory,    // a directory in the file's place
  kUnreadable,   // no read permission, the run unprivileged
  kLockedLong,   // write-locked by another opener for the whole run
  kLockedShort,  // write-locked until the run's first attempt was refused
  kRandom,       // `size` random bytes
  kZeros,        // `size` bytes 0x00
  kOnes,         // `size` bytes 0xFF
  kNamedPipe,    // a named pipe in the file's place, with no writer
  kEndless,      // a symbolic link to /dev/zero in the file's place
};

struct FaultCase {
  std::string name;
  std::string file;
  Fault fault;
  size_t size;
  int exit_code;
};

std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.name; }

// The pieces of a text around the places marked kAnyText, where the run
// names what the test cannot know.
constexpr std::string_view kAnyText = "@@";
std::vector<std::string> Around(const std::string& text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t mark; (mark = text.find(kAnyText, start)) != std::string::npos;
       start = mark + kAnyText.size())
    pieces.push_back(text.substr(start, mark - start));
  pieces.push_back(text.substr(start));
  return pieces;
}

// The text a stop with this exit code shows, standard output or error. The
// nodelist directory is the fixture's unless CONFIG.RA itself is damaged.
std::vector<std::string> ExpectedMessage(int code, const std::string& file) {
  switch (code) {
    case 0: return {" Writing report files: LOGTALLY.ASC / .ANS  ( ASCII / ANSI )\n"};
    case 10: return Around(MissingNodelistText(kAnyText));
    case 100: return {"error 100", file};
    case 245:
    case 246:
      if (file == TempBbs::kConfig) return Around(FatalText(code, {kAnyText}));
      return {FatalText(code)};
    case 244:
    case 247:
    case 248:
    case 250: return {FatalText(code)};
    default: return {};
  }
}

struct InputKind {
  const char* file;
  size_t record;    // 0 for a text file
  size_t records;   // in the fixture
  // Exit codes: directory in its place, no read permission, locked.
  int directory, unreadable, locked;
  // Exit codes: truncated inside the first record; random, 0x00 and 0xFF
  // records.
  int inside_first, damaged;
};

std::vector<FaultCase> AllCases() {
  const InputKind kinds[] = {
      {TempBbs::kConfig, 6331, 1, 244, 244, 244, 244, 245},
      {TempBbs::kLastCall, 118, 3, 0, 250, 250, 100, 0},
      {TempBbs::kDl1, 32, 3, 0, 250, 250, 0, 0},
      {TempBbs::kDl2, 36, 2, 0, 250, 250, 0, 0},
      {TempBbs::kNodeInc, 17, 2, 245, 247, 247, 100, 10},
      {TempBbs::kNodeIdx, 10, 5, 246, 248, 248, 100, 0},
      {TempBbs::kNodelist1, 0, 0, 10, 0, 0, 0, 0},
  };
  std::vector<FaultCase> cases;
  for (const InputKind& k : kinds) {
    std::string base = k.file;
    for (char& c : base)
      if (c == '/' || c == '.') c = '_';
    auto add = [&](const std::string& what, Fault fault, size_t size, int code) {
      cases.push_back({base + "_" + what, k.file, fault, size, code});
    };
    size_t whole = k.record * k.records;
    if (k.record != 0) {
      // A record file of 0 bytes holds no record; CONFIG.RA must hold one.
      int empty = k.record == 6331 ? 244 : 0;
      // One byte short of the fixture's last record, one byte over it: a
      // trailing piece; CONFIG.RA is one record, and more is fine.
      int short_one = k.record == 6331 ? 244 : 100;
      int over_one = k.record == 6331 ? 0 : 100;
      add("empty", Fault::kTruncate, 0, empty);
      add("inside_first_record", Fault::kTruncate, k.record / 2, k.inside_first);
      add("one_byte_short", Fault::kTruncate, whole - 1, short_one);
      add("one_byte_over", Fault::kTruncate, whole + 1, over_one);
      // Whole records, so that only their content is damaged.
      size_t damaged_size = k.record * (k.record == 6331 ? 1 : 7);
      add("random_records", Fault::kRandom, damaged_size, k.damaged);
      add("all_0x00_records", Fault::kZeros, damaged_size, k.damaged);
      add("all_0xFF_records", Fault::kOnes, damaged_size, k.damaged);
    } else {
      size_t length = TempBbs::NodelistText().size();
      add("empty", Fault::kTruncate, 0, 0);
      add("cut_in_first_line", Fault::kTruncate, 10, 0);
      add("one_byte_short", Fault::kTruncate, length - 1, 0);
      add("one_byte_over", Fault::kTruncate, length + 1, 0);
      add("random_bytes", Fault::kRandom, 3000, 0);
      add("all_0x00", Fault::kZeros, 3000, 0);
      add("all_0xFF", Fault::kOnes, 3000, 0);
    }
    add("directory", Fault::kDirectory, 0, k.directory);
    // Not a file at all: neither waited for nor read without end. They
    // exist, so they are opened, and the open refuses them at once.
    add("named_pipe", Fault::kNamedPipe, 0, k.unreadable);
    add("link_to_dev_zero", Fault::kEndless, 0, k.unreadable);
    add("unreadable", Fault::kUnreadable, 0, k.unreadable);
    add("locked_for_the_whole_run", Fault::kLockedLong, 0, k.locked);
    add("locked_for_the_first_attempt", Fault::kLockedShort, 0, 0);
  }
  return cases;
}

class FaultTableTest : public testing::TestWithParam<FaultCase> {};

TEST_P(FaultTableTest, StopsWithItsCodeAndChangesNoInput) {
  const FaultCase& c = GetParam();
  TempBbs bbs;
  if (c.fault == Fault::kUnreadable)
    if (std::string why = WhyNoUnprivilegedRun(bbs.root()); !why.empty()) GTEST_SKIP() << why;
  std::string bytes = bbs.Read(c.file);
  switch (c.fault) {
    case Fault::kTruncate: bytes.resize(c.size, '\0'); break;
    case Fault::kRandom: {
      std::mt19937 random(uint32_t(c.size) * 7919u + uint32_t(c.file.size()));
      bytes.resize(c.size);
      for (char& b : bytes) b = char(random() & 0xFF);
      break;
    }
    case Fault::kZeros: bytes.assign(c.size, '\0'); break;
    case Fault::kOnes: bytes.assign(c.size, '\xFF'); break;
    default: break;
  }
  bbs.Write(c.file, bytes);
  BinaryRun options;
  options.drop_privileges = c.fault == Fault::kUnreadable;
  if (c.fault == Fault::kDirectory) bbs.ReplaceByDirectory(c.file);
  if (c.fault == Fault::kUnreadable) ::chmod(bbs.Path(c.file).c_str(), 0200);
  if (c.fault == Fault::kNamedPipe || c.fault == Fault::kEndless) {
    ::unlink(bbs.Path(c.file).c_str());
    if (c.fault == Fault::kNamedPipe) {
      ASSERT_EQ(::mkfifo(bbs.Path(c.file).c_str(), 0644), 0);
    } else {
      ASSERT_EQ(::symlink("/dev/zero", bbs.Path(c.file).c_str()), 0);
    }
    // A run that waited or read for ever would end here.
    options.timeout_ms = 20000;
  }
  bbs.SnapshotInputs();

  bool locked = c.fault == Fault::kLockedLong || c.fault == Fault::kLockedShort;
  std::unique_ptr<HeldWriteLock> lock;
  std::unique_ptr<OpenWatcher> watcher;
  bool refused_seen = false;
  if (locked) {
    lock = std::make_unique<HeldWriteLock>(bbs.Path(c.file));
    ASSERT_TRUE(lock->held());
    watcher = std::make_unique<OpenWatcher>(bbs.Path(c.file));
    ASSERT_TRUE(watcher->watching());
    if (c.fault == Fault::kLockedShort) {
      options.while_running = [&](pid_t pid) {
        refused_seen = watcher->WaitForReadOnlyClose(pid, 20000);
        lock->Release();
      };
    }
  }

  BinaryResult run = bbs.Run(options);
  int opens = watcher ? watcher->Opens() : 0;
  lock.reset();

  ASSERT_FALSE(run.timed_out);
  ASSERT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
  for (const std::string& piece : ExpectedMessage(c.exit_code, c.file))
    EXPECT_NE((run.out + run.err).find(piece), std::string::npos)
        << "missing \"" << piece << "\" in:\n" << run.out << run.err;
  if (c.exit_code != 0) {
    EXPECT_FALSE(bbs.AnyReportWritten());
  }
  if (c.exit_code == 0) {
    EXPECT_TRUE(bbs.Exists(TempBbs::kReportAsc));
    EXPECT_TRUE(bbs.Exists(TempBbs::kReportAns));
  }
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});

  // The record files are opened by the three-attempt rule and by nothing
  // else; a nodelist is opened by each lookup.
  if (locked && c.file != TempBbs::kNodelist1) {
    if (c.fault == Fault::kLockedLong) {
      EXPECT_EQ(opens, 3);
    }
    if (c.fault == Fault::kLockedShort) {
      EXPECT_TRUE(refused_seen);
      EXPECT_EQ(opens, 2);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryInput, FaultTableTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                           return info.param.name;
                         });

// The fixture itself, run by the unprivileged user: the permission cases
// above differ from it only in their one file.
TEST(FaultTableControl, TheValidTreeRunsUnprivileged) {
  TempBbs bbs;
  if (std::string why = WhyNoUnprivilegedRun(bbs.root()); !why.empty()) GTEST_SKIP() << why;
  bbs.SnapshotInputs();
  BinaryRun options;
  options.drop_privileges = true;
  BinaryResult run = bbs.Run(options);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});
}

// The fixture's sessions all have their names in the fixture's nodelists:
// the cases above that damage one file start from a tree that works.
TEST(FaultTableControl, TheFixtureNamesEverySession) {
  TempBbs bbs;
  BinaryResult run = bbs.Run();
  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string report = bbs.Read(TempBbs::kReportAsc);
  for (const char* name : {"Private Board ", "First Node ", "Fifth Node ", "Carla Caller "})
    EXPECT_NE(report.find(name), std::string::npos) << name << " in\n" << report;
  EXPECT_EQ(report.find("Unknown"), std::string::npos);
}

}  // namespace
}  // namespace logtally::e2e
