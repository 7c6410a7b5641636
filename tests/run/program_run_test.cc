#include "run/program_run.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "support/sample_tree.h"
#include "support/fatal_text.h"

namespace logtally {
namespace {

constexpr char kBanner[] =
    "\nLOGTALLY \xC2\xB7 RemoteAccess(tm) & D'Bridge(tm) Calls Today! \xC2\xB7 Version 3.50\n";

TEST(ProgramRunTest, CompleteRunEndsWithZeroAndOpensNoInputForWriting) {
  FakePlatform fake;
  AddSampleBbs(fake);
  EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), 0);
  std::string text = fake.console.PlainText();
  EXPECT_EQ(text.rfind(std::string(kBanner) + "\nInitialising....\n", 0), 0u) << text;
  EXPECT_EQ(fake.console.pieces.back().text, "\r\n");
  EXPECT_EQ(fake.console.pieces.back().attr, 0x07) << "the run ends in light grey";
  EXPECT_EQ(fake.console.events.front(), "start");
  EXPECT_EQ(fake.console.events.back(), "cursor");
  EXPECT_TRUE(fake.clock.sleeps_ms.empty());
  EXPECT_EQ(fake.files.open_files, 0);
  for (const std::string& path : fake.files.created)
    EXPECT_EQ(path.rfind("/c/RA/TXT/LOGTALLY.", 0), 0u) << "only the report files are written: " << path;
  for (const auto& [path, share] : fake.files.opened) {
    bool nodelist_text = path.find("NODELIST.") != std::string::npos;
    EXPECT_TRUE(nodelist_text || share == ShareMode::kDenyWrite) << path;
  }
}

TEST(ProgramRunTest, BannerColoursAndTheInitialisingLine) {
  FakePlatform fake;
  AddSampleBbs(fake);
  RunProgram(fake.platform(), kStandardTitles);
  ASSERT_GE(fake.console.pieces.size(), 3u);
  EXPECT_EQ(fake.console.pieces[0].attr, 0x0B);
  EXPECT_EQ(fake.console.pieces[1].text,
            "LOGTALLY \xFA RemoteAccess(tm) & D'Bridge(tm) Calls Today! \xFA Version 3.50");
  EXPECT_EQ(fake.console.TextWithAttr(0x8C), "\r\nInitialising....\r\n");
}

TEST(ProgramRunTest, The286BuildDiffersInItsBanner) {
  FakePlatform fake;
  AddSampleBbs(fake);
  EXPECT_EQ(RunProgram(fake.platform(), k286Titles), 0);
  EXPECT_EQ(fake.console.pieces[1].text,
            "LOGTALLY/286 \xFA RemoteAccess(tm) & D'Bridge(tm) Calls Today! \xFA Version 3.50");
}

TEST(ProgramRunTest, NeitherDirectoryFoundStopsWith242BeforeInitialising) {
  FakePlatform fake;
  EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), 242);
  EXPECT_EQ(fake.console.PlainText(),
            std::string(kBanner) + FatalText(kExitNoDBridgeDirectory));
  EXPECT_TRUE(fake.files.created.empty());
}

TEST(ProgramRunTest, OnlyRemoteAccessMissingStopsWith241AfterTheDBridgeSearch) {
  FakePlatform fake;
  fake.env.vars["DB"] = "C:\\DB";
  EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), 241);
  const std::string text = fake.console.PlainText();
  const std::string stop = FatalText(kExitNoRaDirectory);
  EXPECT_EQ(text.substr(text.size() - std::min(text.size(), stop.size())), stop) << text;
}

TEST(ProgramRunTest, MissingConfigWaitsThreeTimesAndStopsWith244) {
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.env.vars["LOGTALLY"] = "C:\\NOWHERE";
  EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), 244);
  EXPECT_EQ(fake.clock.sleeps_ms, (std::vector<int>{250, 250, 250}));
  EXPECT_EQ(fake.console.PlainText(),
            std::string(kBanner) + "\nInitialising....\n" + FatalText(kExitConfigUnusable));
  EXPECT_TRUE(fake.files.created.empty());
  EXPECT_EQ(fake.files.open_files, 0);
}

}  // namespace
}  // namespace logtally
