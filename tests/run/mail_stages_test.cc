// The nodelist index stage and the mail-session stage in a whole run.

#include <gtest/gtest.h>

#include <string>

#include "bbs_records.h"
#include "platform/forwarding_file_system.h"
#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/fatal_text.h"

namespace logtally {
namespace {

// A BBS on drive C: with its nodelist in C:\RA\NODELIST and D'Bridge in C:\DB.
void AddBbs(FakePlatform& fake) {
  fake.files.drives['C'] = "/c";
  fake.files.AddFile("/c/RA/CONFIG.RA", records::Encode(records::StandardConfig("The Test BBS", "Sysop")));
  fake.files.AddDir("/c/RA/TXT");
  fake.files.AddFile("/c/RA/NODELIST/NODELIST.362", "Zone,2,Europe,X\r\nHost,254,Net,X\r\n,100,Node,X\r\n");
  fake.files.AddFile("/c/RA/NODELIST/NODEINC.RA", records::EncodeNodeInc("NODELIST.362"));
  fake.files.AddFile("/c/RA/NODELIST/NODEIDX.RA", records::Encode(records::NodeIdx{0, 2, 0, 1, 0}) +
                                                      records::Encode(records::NodeIdx{1, 254, 0, 1, 16}));
  records::MailLog session;
  session.date = records::DateText(fake.clock.today.year, fake.clock.today.month, fake.clock.today.day);
  std::string dl1;
  for (int i = 0; i < 4; ++i) dl1 += records::Encode(session, false);
  fake.files.AddFile("/c/DB/DBRIDGE.DL1", dl1);
  fake.env.vars["LOGTALLY"] = "C:\\RA";
  fake.env.vars["DB"] = "C:\\DB";
}

bool EndsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(MailStagesTest, ARunReadsTheIndexAndTheLogsAndRemovesTheScratchFile) {
  FakePlatform fake;
  AddBbs(fake);
  fake.files.AddFile("/cwd/LOGTALLY.$1$", "");
  EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), 0) << fake.console.PlainText();
  EXPECT_FALSE(fake.files.Exists("/cwd/LOGTALLY.$1$"));
  int nodelist_opens = 0;
  for (const auto& [path, share] : fake.files.opened)
    if (path == "/c/RA/NODELIST/NODELIST.362") {
      ++nodelist_opens;
      EXPECT_EQ(share, ShareMode::kDenyNone);
    }
  // Three sessions of the same address: the nodelist is read once.
  EXPECT_EQ(nodelist_opens, 1);
  EXPECT_EQ(fake.files.open_files, 0);
}

// The scratch file goes only when it is a file, and a delete that fails
// is no failure of the run.
TEST(MailStagesTest, TheScratchFileIsLeftWhenNotAFileOrNotDeletable) {
  FakePlatform fake;
  AddBbs(fake);
  fake.files.AddDir("/cwd/logtally.$1$");
  EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), 0) << fake.console.PlainText();
  EXPECT_TRUE(fake.files.Exists("/cwd/logtally.$1$"));

  class NoDelete : public ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    Status Remove(DosPath) override { return Status::Error(kDosAccessDenied, "read-only (error 5)"); }
  };
  FakePlatform other;
  AddBbs(other);
  other.files.AddFile("/cwd/LOGTALLY.$1$", "scratch");
  NoDelete files(other.files);
  Platform platform{other.env, files, other.clock, other.console};
  EXPECT_EQ(RunProgram(platform, kStandardTitles), 0) << other.console.PlainText();
  EXPECT_TRUE(other.files.Exists("/cwd/LOGTALLY.$1$"));
  // Said once, as a warning: the exit code stays.
  ASSERT_FALSE(other.console.error_lines.empty());
  EXPECT_EQ(other.console.error_lines.back(),
            "logtally: warning: read-only (error 5): the old scratch file stays; delete it, or start LOGTALLY "
            "in another directory");
}

TEST(MailStagesTest, AMissingListedNodelistStopsWithCodeTen) {
  FakePlatform fake;
  AddBbs(fake);
  fake.files.AddFile("/c/RA/NODELIST/NODEINC.RA",
                     records::EncodeNodeInc("NODELIST.362") + records::EncodeNodeInc("FSXNET.001"));
  ASSERT_TRUE(fake.files.Remove("C:\\RA\\NODELIST\\NODEIDX.RA").ok());
  EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), 10);
  std::string text = fake.console.PlainText();
  EXPECT_TRUE(EndsWith(text, "Initialising....\n" + MissingNodelistText("FSXNET.001"))) << text;
  EXPECT_EQ(fake.console.TextWithAttr(0x8C), "\r\nInitialising....\r\nAborting!\r\n");
  EXPECT_TRUE(fake.files.created.empty());
}

TEST(MailStagesTest, FatalCodesOfTheIndexFilesAndTheLogs) {
  struct Case {
    int code;
    const char* path;
    bool remove;  // else locked for three attempts
  } cases[] = {
      {245, "/c/RA/NODELIST/NODEINC.RA", true},  {246, "/c/RA/NODELIST/NODEIDX.RA", true},
      {247, "/c/RA/NODELIST/NODEINC.RA", false}, {248, "/c/RA/NODELIST/NODEIDX.RA", false},
      {250, "/c/DB/DBRIDGE.DL1", false},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    AddBbs(fake);
    if (c.remove)
      ASSERT_TRUE(fake.files.Remove("C:" + std::string(c.path + 2)).ok());
    else
      fake.files.Find(c.path)->locked_for_attempts = 3;
    EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), c.code);
    std::string text = fake.console.PlainText();
    EXPECT_TRUE(EndsWith(text, FatalText(c.code))) << c.code << ":\n" << text;
    const std::vector<int> waits = c.remove ? std::vector<int>{} : std::vector<int>{50, 50, 50};
    EXPECT_EQ(fake.clock.sleeps_ms, waits) << c.code;
    EXPECT_TRUE(fake.files.created.empty()) << c.code;
  }
}

TEST(MailStagesTest, ATrailingPartialLogRecordEndsTheRunWithOneHundred) {
  FakePlatform fake;
  AddBbs(fake);
  fake.files.Find("/c/DB/DBRIDGE.DL1")->bytes += "xyz";
  EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), 100);
  EXPECT_EQ(fake.console.error_lines.size(), 1u);
}

}  // namespace
}  // namespace logtally
