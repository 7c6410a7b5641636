// The real program under the limits a service or a shell sets: a limit on
// file sizes (ulimit -f, LimitFSIZE=) and on memory (ulimit -v). Each is a
// failure of the run like any other: its exit code and one line on
// standard error, no signal, no temporary left, yesterday's bulletin whole.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "bbs_records.h"
#include "e2e/temp_bbs.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

namespace fs = std::filesystem;

// Yesterday's bulletin: larger than today's, so that today's written over
// it would leave a tail of it behind.
const std::string kYesterdayPlain = std::string(20000, 'y') + "\r\n";
const std::string kYesterdayColoured = std::string(20000, 'Y') + "\r\n";

// The names in the report directory.
std::vector<std::string> ReportNames(const TempBbs& bbs) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(bbs.Path(TempBbs::kReportDir)))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

size_t Lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Today's files are each over 2 KB; standard output and error stay below.
constexpr long long kFileLimit = 2048;

TEST(ResourceLimitsTest, AFileSizeLimitIsAWriteFailure) {
  TempBbs bbs;
  bbs.Write(TempBbs::kReportAsc, kYesterdayPlain);
  bbs.Write(TempBbs::kReportAns, kYesterdayColoured);
  BinaryRun run;
  run.file_size_limit = kFileLimit;
  BinaryResult result = bbs.Run(run);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 101) << result.err;
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find("limit on file sizes (ulimit -f"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("yesterday's bulletin is left as it was"), std::string::npos) << result.err;
  EXPECT_TRUE(bbs.Read(TempBbs::kReportAsc) == kYesterdayPlain);
  EXPECT_TRUE(bbs.Read(TempBbs::kReportAns) == kYesterdayColoured);
  EXPECT_EQ(ReportNames(bbs), (std::vector<std::string>{"LOGTALLY.ANS", "LOGTALLY.ASC"}));
}

// A report directory that takes no new file: the bulletin is written over
// its old bytes. The limit is met before the first of them is, and the old
// files stay whole.
TEST(ResourceLimitsTest, AFileSizeLimitLeavesAFileWrittenInPlaceWhole) {
  TempBbs bbs;
  if (std::string why = WhyNoUnprivilegedRun(bbs.root()); !why.empty()) GTEST_SKIP() << why;
  bbs.Write(TempBbs::kReportAsc, kYesterdayPlain);
  bbs.Write(TempBbs::kReportAns, kYesterdayColoured);
  for (const char* file : {TempBbs::kReportAsc, TempBbs::kReportAns})
    ASSERT_EQ(::chmod(bbs.Path(file).c_str(), 0666), 0);
  ASSERT_EQ(::chmod(bbs.Path(TempBbs::kReportDir).c_str(), 0555), 0);
  BinaryRun run;
  run.drop_privileges = true;
  BinaryResult whole = bbs.Run(run);
  // Without a limit the files are written in place, as the directory takes
  // no new one.
  ASSERT_EQ(whole.exit_code, 0) << whole.err;
  ASSERT_NE(bbs.Read(TempBbs::kReportAsc).find("Carla Caller"), std::string::npos);
  bbs.Write(TempBbs::kReportAsc, kYesterdayPlain);
  bbs.Write(TempBbs::kReportAns, kYesterdayColoured);
  for (const char* file : {TempBbs::kReportAsc, TempBbs::kReportAns})
    ASSERT_EQ(::chmod(bbs.Path(file).c_str(), 0666), 0);

  run.file_size_limit = kFileLimit;
  BinaryResult result = bbs.Run(run);
  ::chmod(bbs.Path(TempBbs::kReportDir).c_str(), 0777);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 101) << result.err;
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find("limit on file sizes"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("yesterday's bulletin is left as it was"), std::string::npos) << result.err;
  EXPECT_TRUE(bbs.Read(TempBbs::kReportAsc) == kYesterdayPlain);
  EXPECT_TRUE(bbs.Read(TempBbs::kReportAns) == kYesterdayColoured);
}

// A day far larger than the memory the run may have: the run stops with
// DOS error 8 and its line, never std::terminate's abort (134), and
// leaves no new file beside yesterday's.
TEST(ResourceLimitsTest, OutOfMemoryIsErrorEight) {
  constexpr long long kMemoryLimit = 96ll << 20;
#ifdef LOGTALLY_TEST_EMULATOR
  GTEST_SKIP() << "the program runs under an emulator (qemu-user), where an address-space limit does not "
                  "bound the program's allocations as it does natively (a run of a million sessions ends 0)";
#endif
  {
    TempBbs small;
    BinaryRun run;
    run.address_space_limit = kMemoryLimit;
    BinaryResult result = small.Run(run);
    if (result.exit_code != 0)
      GTEST_SKIP() << "the program does not run in " << (kMemoryLimit >> 20)
                   << " MB of address space at all (a sanitizer's or an emulator's build): " << result.err;
  }
  TempBbs bbs;
  bbs.Write(TempBbs::kReportAsc, kYesterdayPlain);
  bbs.Write(TempBbs::kReportAns, kYesterdayColoured);
  // A million of today's sessions: their entries and pages take several
  // times the limit.
  std::string dl1 = records::Encode(records::MailLog{bbs.today()}, false);
  const std::string session = records::Encode(records::MailLog{bbs.today(), "0930", 2, 254, 18, 0, 1, 2, 3}, false);
  dl1.reserve(dl1.size() + session.size() * 1000000);
  for (int i = 0; i < 1000000; ++i) dl1 += session;
  bbs.Write(TempBbs::kDl1, dl1);
  BinaryRun run;
  run.address_space_limit = kMemoryLimit;
  run.args = {"--also", "utf8,html,json"};
  BinaryResult result = bbs.Run(run);
  EXPECT_EQ(result.signal, 0);
  EXPECT_EQ(result.exit_code, 8) << result.err;
  EXPECT_EQ(Lines(result.err), 1u) << result.err;
  EXPECT_NE(result.err.find("not enough memory"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("terminate called"), std::string::npos) << result.err;
  EXPECT_TRUE(bbs.Read(TempBbs::kReportAsc) == kYesterdayPlain);
  EXPECT_TRUE(bbs.Read(TempBbs::kReportAns) == kYesterdayColoured);
  EXPECT_EQ(ReportNames(bbs), (std::vector<std::string>{"LOGTALLY.ANS", "LOGTALLY.ASC"}));
}

}  // namespace
}  // namespace logtally::e2e
