// The options of the real program: help and version on standard output,
// a wrong option on standard error with exit 64, a drive given on the
// command line, and --check on a BBS tree on disk, which writes and deletes
// nothing.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/temp_bbs.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

BinaryResult RunWith(const char* binary, std::vector<std::string> args, const TempBbs* bbs = nullptr) {
  BinaryRun options;
  options.binary = binary;
  options.args = std::move(args);
  BinaryResult result = bbs != nullptr ? bbs->Run(options) : RunBinary(options);
  EXPECT_EQ(result.failure, "");
  return result;
}

TEST(CommandLineEndToEnd, HelpVersionAndAWrongOption) {
  BinaryResult help = RunWith(LOGTALLY_BINARY, {"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_EQ(help.out.rfind("Usage: logtally [OPTION]...\n", 0), 0u) << help.out;
  EXPECT_EQ(help.err, "");
  BinaryResult version = RunWith(LOGTALLY286_BINARY, {"-V"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out.rfind("logtally286 (LOGTALLY) 3.50 of 19-Apr-93, the 286 build", 0), 0u) << version.out;
  BinaryResult wrong = RunWith(LOGTALLY_BINARY, {"--bogus"});
  EXPECT_EQ(wrong.exit_code, 64);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "logtally: unknown option '--bogus'; see 'logtally --help'\n");
}

// Help, version and the check whose text standard output does not take:
// a full device, a closed descriptor. Not a success: one line on standard
// error, and the write's error number.
TEST(CommandLineEndToEnd, StandardOutputThatTakesNothingIsAFailure) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here to fill standard output";
  TempBbs bbs;
  const std::string kFull =
      "logtally: cannot write standard output: No space left on device: make room on the disk it goes to, then "
      "run again (error 101)\n";
  const std::string kClosed =
      "logtally: cannot write standard output: Bad file descriptor: it is closed: run the command with standard "
      "output open, to a file or a program (error 103)\n";
  for (const char* option : {"--help", "--version", "--check"}) {
    for (auto [mode, code, line] : {std::tuple{StdoutMode::kFullDevice, 101, kFull},
                                    std::tuple{StdoutMode::kClosed, 103, kClosed}}) {
      BinaryRun options;
      options.args = {option};
      options.stdout_mode = mode;
      BinaryResult run = bbs.Run(options);
      EXPECT_EQ(run.failure, "");
      EXPECT_EQ(run.exit_code, code) << option << " " << run.err;
      EXPECT_EQ(run.err, line) << option;
    }
  }
  EXPECT_FALSE(bbs.AnyReportWritten());
}

TEST(CommandLineEndToEnd, CheckReadsTheTreeAndWritesNothing) {
  TempBbs bbs;
  bbs.Write("LOGTALLY.$1$", "scratch");
  bbs.SnapshotInputs();
  BinaryResult check = RunWith(LOGTALLY_BINARY, {"--check"}, &bbs);
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("\nAll is in place: a run would end with exit code 0.\n"), std::string::npos) << check.out;
  EXPECT_FALSE(bbs.AnyReportWritten());
  EXPECT_TRUE(bbs.Exists("LOGTALLY.$1$"));
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});

  // The same tree with its drive given on the command line in place of a
  // wrong variable.
  std::vector<std::string> env = bbs.Env();
  for (std::string& var : env)
    if (var.rfind("LOGTALLY_DRIVE_C=", 0) == 0) var = "LOGTALLY_DRIVE_C=/nonexistent";
  BinaryRun options;
  options.env = env;
  options.args = {"--check"};
  BinaryResult wrong = bbs.Run(options);
  EXPECT_EQ(wrong.exit_code, 244) << wrong.out;
  options.args = {"--drive", "C=" + bbs.root(), "--check"};
  BinaryResult fixed = bbs.Run(options);
  EXPECT_EQ(fixed.exit_code, 0) << fixed.out;
  EXPECT_FALSE(bbs.AnyReportWritten());
  // And the run itself, on the drive of the command line.
  options.args = {"--drive=C=" + bbs.root()};
  BinaryResult run = bbs.Run(options);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_TRUE(bbs.Exists(TempBbs::kReportAsc));
}

// Each input missing in turn on disk: the check ends with the code the run
// ends with, and names the missing piece in a problem line.
TEST(CommandLineEndToEnd, CheckGivesTheRunsCodeWithEachInputMissing) {
  struct Case {
    const char* missing;
    int exit_code;
    const char* problem;
  } cases[] = {
      {TempBbs::kConfig, 244, "PROBLEM: no CONFIG.RA at C:\\RA\\CONFIG.RA"},
      {TempBbs::kNodeInc, 245, "PROBLEM: no NODEINC.RA at C:\\RA\\NODELIST\\NODEINC.RA"},
      {TempBbs::kNodelist2, 10, "PROBLEM: NODELIST.002, named in NODEINC.RA, is not at"},
      {TempBbs::kNodeIdx, 246, "PROBLEM: no NODEIDX.RA at C:\\RA\\NODELIST\\NODEIDX.RA"},
      {TempBbs::kLastCall, 0, "PROBLEM: no LASTCALL.BBS at C:\\RA\\Lastcall.Bbs"},
      {TempBbs::kDl1, 0, "PROBLEM: no DBRIDGE.DL1 at C:\\DB\\Dbridge.Dl1"},
      {TempBbs::kDl2, 0, "PROBLEM: no DBRIDGE.DL2 at C:\\DB\\Dbridge.Dl2"},
      {TempBbs::kReportDir, 3, "PROBLEM: the report directory C:\\RA\\"},
      {"DB", 0, "PROBLEM: the D'Bridge directory C:\\DB\\: cannot list"},
  };
  for (const Case& c : cases) {
    TempBbs bbs;
    std::string path = bbs.Path(c.missing);
    ASSERT_GT(std::filesystem::remove_all(path), 0u) << path;
    BinaryResult check = RunWith(LOGTALLY_BINARY, {"--check"}, &bbs);
    EXPECT_EQ(check.exit_code, c.exit_code) << c.missing << "\n" << check.out;
    EXPECT_NE(check.out.find(c.problem), std::string::npos) << c.missing << "\n" << check.out;
    EXPECT_FALSE(bbs.AnyReportWritten()) << c.missing;
    BinaryResult run = RunWith(LOGTALLY_BINARY, {}, &bbs);
    EXPECT_EQ(run.exit_code, check.exit_code) << c.missing << "\n" << run.out << run.err;
  }
}

// A named pipe in the place of an input, with no writer: neither the check
// nor the run waits for one. Each ends at once with the code the input's
// failure has (a nodelist file that does not open leaves its systems
// unknown; a record file that does not open is 250), the check's the same
// as the run's.
TEST(CommandLineEndToEnd, ANamedPipeAsAnInputHoldsNeitherTheCheckNorTheRun) {
  struct Case {
    const char* file;
    bool binkd_log;  // the pipe is given as binkd's log
    int exit_code;
  } cases[] = {
      {TempBbs::kNodelist1, false, 0},
      {TempBbs::kLastCall, false, 250},
      // binkd's log costs only its own sessions: refused, warned of.
      {"BINKD.LOG", true, 0},
  };
  for (const Case& c : cases) {
    TempBbs bbs;
    std::string path = bbs.Path(c.file);
    ::unlink(path.c_str());
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
    for (bool check : {true, false}) {
      BinaryRun options;
      if (check) options.args.push_back("--check");
      if (c.binkd_log) {
        options.args.push_back("--binkd-log");
        options.args.push_back(path);
      }
      // A run that waited for a writer would end here.
      options.timeout_ms = 20000;
      BinaryResult run = bbs.Run(options);
      ASSERT_FALSE(run.timed_out) << c.file << (check ? " --check" : "");
      EXPECT_EQ(run.exit_code, c.exit_code) << c.file << (check ? " --check\n" : "\n") << run.out << run.err;
      if (c.binkd_log) {
        EXPECT_NE((check ? run.out : run.err).find("is a named pipe, not a log file"), std::string::npos)
            << run.out << run.err;
      }
    }
  }
}

// A report directory this user may not write: as the unprivileged user the
// check says so and gives the run's 5.
TEST(CommandLineEndToEnd, CheckSaysTheReportDirectoryCannotBeWritten) {
  TempBbs bbs;
  if (std::string why = WhyNoUnprivilegedRun(bbs.root()); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(::chmod(bbs.Path(TempBbs::kReportDir).c_str(), 0555), 0);
  BinaryRun options;
  options.drop_privileges = true;
  options.args = {"--check"};
  BinaryResult check = bbs.Run(options);
  EXPECT_EQ(check.exit_code, 5) << check.out << check.failure;
  EXPECT_NE(check.out.find("may not be written by this user"), std::string::npos) << check.out;
  options.args = {};
  EXPECT_EQ(bbs.Run(options).exit_code, 5);
}

// Another program holding the report directory's lock (here this test, as
// flock(1) would): the check sees it at once, names fuser, and gives the 32
// a run would end with after its wait; free again, all is in place.
TEST(CommandLineEndToEnd, CheckSeesTheReportDirectoryHeld) {
  TempBbs bbs;
  int fd = ::open(bbs.Path(TempBbs::kReportDir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
  BinaryResult check = RunWith(LOGTALLY_BINARY, {"--check"}, &bbs);
  EXPECT_EQ(check.exit_code, 32) << check.out;
  EXPECT_NE(check.out.find("is locked now, by another LOGTALLY run or by another program (fuser -v " +
                           bbs.Path(TempBbs::kReportDir)),
            std::string::npos)
      << check.out;
  ::close(fd);
  EXPECT_EQ(RunWith(LOGTALLY_BINARY, {"--check"}, &bbs).exit_code, 0);
  EXPECT_FALSE(bbs.AnyReportWritten());
}

// A trial run of the real program: the bulletin of --date (here today's, as
// the fixture's logs are) into the host directory of --report-dir, equal to
// the live run's, and the report directory of CONFIG.RA left alone.
TEST(CommandLineEndToEnd, TrialRunWritesIntoItsOwnDirectory) {
  TempBbs bbs;
  TempDir trial;
  std::string today = "20" + bbs.today().substr(0, 2) + "-" + bbs.today().substr(2, 2) + "-" + bbs.today().substr(4, 2);
  BinaryResult run = RunWith(LOGTALLY_BINARY, {"--report-dir", trial.path(), "--date=" + today}, &bbs);
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Trial run: into " + trial.path() + "; ReportPath is left as it is"), std::string::npos)
      << run.out;
  EXPECT_FALSE(bbs.AnyReportWritten());
  ASSERT_EQ(RunWith(LOGTALLY_BINARY, {}, &bbs).exit_code, 0);
  EXPECT_EQ(trial.ReadFile("LOGTALLY.ASC"), bbs.Read(TempBbs::kReportAsc));
  EXPECT_EQ(trial.ReadFile("LOGTALLY.ANS"), bbs.Read(TempBbs::kReportAns));
  EXPECT_FALSE(bbs.Read(TempBbs::kReportAsc).empty());
}

}  // namespace
}  // namespace logtally::e2e
