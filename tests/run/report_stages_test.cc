// The callers and report stages in the whole run: where they sit, and how a
// failure in them ends the run.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs_records.h"
#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/sample_tree.h"
#include "support/fatal_text.h"

namespace logtally {
namespace {

class ReportStagesTest : public ::testing::Test {
 protected:
  ReportStagesTest() {
    AddEmptyDay(fake_, records::StandardConfig("Sample BBS", "Jan de Vries"));
    records::LastCall call;
    call.name = "Ann Smith";
    log_ = records::Encode(call);
  }

  int Run() { return RunProgram(fake_.platform(), kStandardTitles); }

  FakePlatform fake_;
  std::string log_;
};

TEST_F(ReportStagesTest, WholeRunListsCallersInBothReports) {
  fake_.files.AddFile("/bbs/RA/LASTCALL.BBS", log_);
  ASSERT_EQ(Run(), 0);
  std::string text = fake_.console.PlainText();
  size_t processing = text.find("Processing....");
  size_t writing = text.find("Writing report files: LOGTALLY.ASC / .ANS  ( ASCII / ANSI )");
  ASSERT_NE(processing, std::string::npos);
  ASSERT_NE(writing, std::string::npos);
  EXPECT_LT(processing, writing);
  EXPECT_NE(fake_.files.Bytes("/bbs/RA/TXT/LOGTALLY.ASC").find("Ann Smith"), std::string::npos);
  EXPECT_EQ(fake_.files.created,
            std::vector<std::string>({"/bbs/RA/TXT/LOGTALLY.ASC", "/bbs/RA/TXT/LOGTALLY.ANS"}));
  EXPECT_EQ(fake_.files.open_files, 0);
}

TEST_F(ReportStagesTest, LockedCallerLogIsFatal250AndNoReport) {
  fake_.files.AddFile("/bbs/RA/LASTCALL.BBS", log_);
  fake_.files.Find("/bbs/RA/LASTCALL.BBS")->locked_for_attempts = 3;
  EXPECT_EQ(Run(), 250);
  EXPECT_NE(fake_.console.PlainText().find(FatalText(kExitActivityUnusable)), std::string::npos);
  EXPECT_EQ(fake_.clock.sleeps_ms, std::vector<int>({50, 50, 50}));
  EXPECT_TRUE(fake_.files.created.empty());
  EXPECT_EQ(fake_.console.PlainText().find("Writing report files"), std::string::npos);
}

TEST_F(ReportStagesTest, TrailingPieceInCallerLogEndsRunWith100) {
  fake_.files.AddFile("/bbs/RA/LASTCALL.BBS", log_ + "short");
  EXPECT_EQ(Run(), 100);
  EXPECT_TRUE(fake_.files.created.empty());
  EXPECT_EQ(fake_.files.open_files, 0);
  ASSERT_EQ(fake_.console.error_lines.size(), 1u);
}

TEST_F(ReportStagesTest, ReportFailureEndsRunWithItsError) {
  fake_.files.AddDir("/bbs/RA/TXT/LOGTALLY.ANS");
  EXPECT_EQ(Run(), 5);
  ASSERT_EQ(fake_.console.error_lines.size(), 1u);
  EXPECT_NE(fake_.console.error_lines[0].find("LOGTALLY.ANS"), std::string::npos);
  // The normal cursor is back even on this way out.
  ASSERT_FALSE(fake_.console.events.empty());
  EXPECT_EQ(fake_.console.events.back(), "cursor");
}

}  // namespace
}  // namespace logtally
