// Where the bulletin goes, and where the progress lines go: a report
// directory or file that cannot take the reports stops the run with the
// failure's number, and a console that cannot take text costs only the
// progress lines, never the bulletin.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bbs_records.h"
#include "e2e/temp_bbs.h"
#include "support/run_binary.h"
#include "support/dev_full.h"

namespace logtally::e2e {
namespace {

BinaryResult RunIn(const TempBbs& bbs, StdoutMode mode = StdoutMode::kCapture, bool unprivileged = false) {
  BinaryRun options;
  options.stdout_mode = mode;
  options.drop_privileges = unprivileged;
  return bbs.Run(options);
}

struct ReportFault {
  const char* name;
  int exit_code;
  bool unprivileged;
};

class ReportTargetTest : public testing::TestWithParam<ReportFault> {};

// A report directory or report name that cannot take the file: an unchecked
// failure, its number the exit code, a line on standard error, and the
// inputs untouched.
TEST_P(ReportTargetTest, StopsWithTheFailuresNumber) {
  const ReportFault& c = GetParam();
  TempBbs bbs;
  if (c.unprivileged)
    if (std::string why = WhyNoUnprivilegedRun(bbs.root()); !why.empty()) GTEST_SKIP() << why;
  std::string name = c.name;
  if (name.find("dev_full") != std::string::npos)
    if (std::string why = WhyNoDevFull(); !why.empty()) GTEST_SKIP() << why;
  if (name == "directory_missing") {
    ::rmdir(bbs.Path(TempBbs::kReportDir).c_str());
  } else if (name == "directory_read_only") {
    ::chmod(bbs.Path(TempBbs::kReportDir).c_str(), 0555);
  } else if (name == "ascii_report_links_to_dev_full") {
    ASSERT_EQ(::symlink("/dev/full", bbs.Path(TempBbs::kReportAsc).c_str()), 0);
  } else if (name == "ansi_report_links_to_dev_full") {
    ASSERT_EQ(::symlink("/dev/full", bbs.Path(TempBbs::kReportAns).c_str()), 0);
  } else if (name == "ascii_report_is_a_directory") {
    bbs.ReplaceByDirectory(TempBbs::kReportAsc);
  }
  bbs.SnapshotInputs();

  BinaryResult run = RunIn(bbs, StdoutMode::kCapture, c.unprivileged);

  EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
  EXPECT_NE(run.err.find("(error " + std::to_string(c.exit_code) + ")"), std::string::npos) << run.err;
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ReportTargetTest,
    testing::Values(ReportFault{"directory_missing", 3, false},
                    ReportFault{"directory_read_only", 5, true},
                    ReportFault{"ascii_report_links_to_dev_full", 101, false},
                    ReportFault{"ansi_report_links_to_dev_full", 101, false},
                    ReportFault{"ascii_report_is_a_directory", 5, false}),
    [](const testing::TestParamInfo<ReportFault>& info) { return std::string(info.param.name); });

// A report directory whose text holds a NUL byte after the name of an input
// file: the host would take the name as ending there, and the report would
// be written over that input. The path is refused instead.
TEST(ReportTarget, APathWithANulByteIsNotCutShort) {
  TempBbs bbs;
  records::Config config = records::StandardConfig("The Test Board", "Sam Sysop");
  config.report_path = std::string("C:\\RA\\LASTCALL.BBS") + '\0';
  bbs.Write(TempBbs::kConfig, records::Encode(config));
  bbs.SnapshotInputs();

  BinaryResult run = RunIn(bbs);

  EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});
}

// An empty ReportPath is the root directory of the current drive, as on
// DOS: the drive's own directory when the run starts on the drive, no
// directory at all (path not found, and a line that says what to do) when
// it starts outside every drive. Never the host's "/", which root may
// write: so the proof needs root.
TEST(ReportTarget, AnEmptyReportPathStaysOnTheCurrentDrive) {
  if (::geteuid() != 0) GTEST_SKIP() << "only a run as root could write into /, which this proves it does not";
  for (const char* name : {"/LOGTALLY.ASC", "/LOGTALLY.ANS", "/logtally.asc", "/logtally.ans"})
    if (::access(name, F_OK) == 0) GTEST_SKIP() << name << " is there already: nothing to prove against";
  TempBbs bbs;
  records::Config config = records::StandardConfig("The Test Board", "Sam Sysop");
  config.report_path = "";
  bbs.Write(TempBbs::kConfig, records::Encode(config));
  bbs.SnapshotInputs();

  BinaryRun on_drive;
  on_drive.cwd = bbs.Path("RA");
  BinaryResult run = bbs.Run(on_drive);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(bbs.Exists("LOGTALLY.ASC") && bbs.Exists("LOGTALLY.ANS")) << "not at the root of drive C:";

  TempDir outside;
  BinaryRun off_drives;
  off_drives.cwd = outside.path();
  run = bbs.Run(off_drives);
  EXPECT_EQ(run.exit_code, 3) << run.out << run.err;
  EXPECT_NE(run.err.find("start logtally in the directory of a drive"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(outside.path())) << "the run wrote into its current directory";

  for (const char* name : {"/LOGTALLY.ASC", "/LOGTALLY.ANS"}) {
    EXPECT_NE(::access(name, F_OK), 0) << name << " was written";
    ::unlink(name);
  }
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});
}

class ConsoleLostTest : public testing::TestWithParam<StdoutMode> {};

// Standard output closed, a pipe nobody reads, a reader that takes one byte
// and goes: the run ends as it would have, and both reports hold exactly
// what they hold after a run with a working console.
TEST_P(ConsoleLostTest, TheBulletinIsStillWritten) {
  TempBbs bbs;
  BinaryResult reference = RunIn(bbs);
  ASSERT_EQ(reference.exit_code, 0) << reference.err;
  std::string ascii = bbs.Read(TempBbs::kReportAsc);
  std::string ansi = bbs.Read(TempBbs::kReportAns);
  ASSERT_FALSE(ascii.empty());
  ::unlink(bbs.Path(TempBbs::kReportAsc).c_str());
  ::unlink(bbs.Path(TempBbs::kReportAns).c_str());
  bbs.SnapshotInputs();

  BinaryResult run = RunIn(bbs, GetParam());

  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(bbs.Read(TempBbs::kReportAsc), ascii);
  EXPECT_EQ(bbs.Read(TempBbs::kReportAns), ansi);
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Stdout, ConsoleLostTest,
                         testing::Values(StdoutMode::kClosed, StdoutMode::kBrokenPipe,
                                         StdoutMode::kReadOneByte),
                         [](const testing::TestParamInfo<StdoutMode>& info) {
                           switch (info.param) {
                             case StdoutMode::kClosed: return std::string("Closed");
                             case StdoutMode::kBrokenPipe: return std::string("PipeWithNoReader");
                             default: return std::string("ReaderTakesOneByte");
                           }
                         });

}  // namespace
}  // namespace logtally::e2e
