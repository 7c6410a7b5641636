// The options of the real program: help and version on standard output,
// a wrong option on standard error with exit 64, and --check on a BBS tree
// on disk, which writes and deletes nothing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e/temp_bbs.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

BinaryResult RunWith(const char* binary, std::vector<std::string> args, const TempBbs* bbs = nullptr) {
  BinaryRun options;
  options.binary = binary;
  options.args = std::move(args);
  if (bbs != nullptr) {
    options.env = bbs->Env();
    options.cwd = bbs->root();
  }
  BinaryResult result = RunBinary(options);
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
  options.binary = LOGTALLY_BINARY;
  options.env = env;
  options.cwd = bbs.root();
  options.args = {"--check"};
  BinaryResult wrong = RunBinary(options);
  EXPECT_EQ(wrong.exit_code, 244) << wrong.out;
  options.args = {"--drive", "C=" + bbs.root(), "--check"};
  BinaryResult fixed = RunBinary(options);
  EXPECT_EQ(fixed.exit_code, 0) << fixed.out;
  EXPECT_FALSE(bbs.AnyReportWritten());
}

}  // namespace
}  // namespace logtally::e2e
