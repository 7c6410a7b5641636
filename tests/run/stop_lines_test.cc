// The line a run's stop writes on standard error tells what became of the
// bulletin: a bulletin written over its old bytes that a write failed in
// is damaged, not "left as it was"; new files that could not be removed
// after the failure either are named as left behind.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/faulting_files.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

using Operation = FaultingFileSystem::Operation;

constexpr char kPlain[] = "/c/RA/TXT/LOGTALLY.ASC";
constexpr char kColoured[] = "/c/RA/TXT/LOGTALLY.ANS";

TEST(StopLinesTest, TheLineSaysWhatBecameOfTheBulletin) {
  const struct {
    const char* what;
    bool in_place;  // the report directory takes no new file
    std::vector<FaultingFileSystem::Aim> aims;
    std::vector<std::string> said, not_said;
  } cases[] = {
      {"a write over the old bytes fails", true, {{Operation::kWrite, kPlain, 1}},
       {"the bulletin /c/RA/TXT/LOGTALLY.ASC is damaged", "check the disk"},
       {"left as it was", "make room"}},
      {"a new file's write fails", false, {{Operation::kWrite, kPlain, 1}},
       {"yesterday's bulletin is left as it was", "check the disk"}, {"LOGTALLY.ASC is damaged", "left behind"}},
      {"a new file's write fails, and so do both removals of it", false,
       {{Operation::kWrite, kPlain, 1}, {Operation::kRemoveFile, kPlain, 1}, {Operation::kRemoveFile, kPlain, 2}},
       {"yesterday's bulletin is left as it was", "is left behind"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    AddSampleBbs(fake);
    fake.files.AddFile(kPlain, "yesterday's plain");
    fake.files.AddFile(kColoured, "yesterday's coloured");
    if (c.in_place) fake.files.Find("/c/RA/TXT")->read_only = true;
    FaultingFileSystem files(fake.files);
    files.aims = c.aims;
    files.fail_errno = EIO;
    Platform platform{fake.env, files, fake.clock, fake.console};
    EXPECT_EQ(RunProgram(platform, kStandardTitles), kDosWriteError);
    ASSERT_EQ(fake.console.error_lines.size(), 1u);
    const std::string& line = fake.console.error_lines[0];
    for (const std::string& text : c.said) EXPECT_NE(line.find(text), std::string::npos) << text << "\n" << line;
    for (const std::string& text : c.not_said) EXPECT_EQ(line.find(text), std::string::npos) << text << "\n" << line;
    if (!c.in_place) {
      EXPECT_EQ(fake.files.Bytes(kPlain), "yesterday's plain");
    }
  }
}

}  // namespace
}  // namespace logtally
