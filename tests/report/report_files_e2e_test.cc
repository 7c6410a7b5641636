// The real program on a BBS tree on disk: the report files it writes, and
// how it ends when they cannot be written.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bbs_records.h"
#include "report/golden_text.h"
#include "support/run_binary.h"
#include "support/sample_tree.h"
#include "support/dev_full.h"

namespace logtally {
namespace {

namespace fs = std::filesystem;

class ReportFilesEndToEndTest : public ::testing::Test {
 protected:
  // The empty day of the in-process report tests, on disk, with its reports
  // sent to `report_path`.
  void BuildTree(const std::string& report_path = "C:\\RA\\TXT") {
    ASSERT_FALSE(tree_.path().empty());
    records::Config config = records::StandardConfig("Sample BBS", "Jan de Vries");
    config.report_path = report_path;
    InstallTree(tree_, records::EmptyDayBbs(config));
  }

  BinaryResult Run(bool drop_privileges = false) {
    BinaryRun run;
    run.binary = LOGTALLY_BINARY;
    run.env = BbsEnvironment(tree_.path());
    run.cwd = tree_.path();
    run.drop_privileges = drop_privileges;
    BinaryResult result = RunBinary(run);
    EXPECT_EQ(result.failure, "");
    return result;
  }

  // The report files anywhere in the tree, in any letter case.
  std::vector<std::string> ReportFiles() const {
    std::vector<std::string> found;
    for (const std::string& name : tree_.List()) {
      std::string base = fs::path(name).filename().string();
      for (char& c : base) c = char(std::toupper(static_cast<unsigned char>(c)));
      if (base.rfind("LOGTALLY.", 0) == 0) found.push_back(name);
    }
    return found;
  }

  TempDir tree_;
};

// Existing report files whose names differ in letter case are replaced
// whole, under their own names; the bytes are those of the golden empty day.
TEST_F(ReportFilesEndToEndTest, ReplacesFilesOfOtherLetterCase) {
  BuildTree();
  tree_.WriteFile("RA/TXT/logtally.asc", std::string(20000, 'o'));
  tree_.WriteFile("RA/TXT/Logtally.Ans", std::string(20000, 'o'));
  BinaryResult result = Run();
  ASSERT_EQ(result.exit_code, 0) << result.err;
  EXPECT_EQ(ReportFiles(),
            std::vector<std::string>({"RA/TXT/Logtally.Ans", "RA/TXT/logtally.asc"}));
  std::string want_asc = ReadGolden("empty_day.ASC.txt");
  std::string want_ans = ReadGolden("empty_day.ANS.txt");
  std::string asc = tree_.ReadFile("RA/TXT/logtally.asc");
  std::string ans = tree_.ReadFile("RA/TXT/Logtally.Ans");
  EXPECT_TRUE(asc == want_asc) << FirstDifference(asc, want_asc);
  EXPECT_TRUE(ans == want_ans) << FirstDifference(ans, want_ans);
}

TEST_F(ReportFilesEndToEndTest, MissingReportDirectoryIsError3) {
  BuildTree("C:\\RA\\NOPE");
  BinaryResult result = Run();
  EXPECT_EQ(result.exit_code, 3) << result.err;
  EXPECT_NE(result.err, "");
  EXPECT_EQ(ReportFiles(), std::vector<std::string>());
}

TEST_F(ReportFilesEndToEndTest, ReadOnlyReportFileIsError5) {
  BuildTree();
  tree_.WriteFile("RA/TXT/LOGTALLY.ASC", "yesterday");
  tree_.OpenToEveryone();
  fs::permissions(tree_.path() + "/RA/TXT", fs::perms::all);
  fs::permissions(tree_.path() + "/RA/TXT/LOGTALLY.ASC",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  // Root writes read-only files: as root the child must drop to an
  // unprivileged user.
  if (CanDropPrivileges())
    if (std::string why = WhyNoUnprivilegedRun(tree_.path()); !why.empty()) GTEST_SKIP() << why;
  BinaryResult result = Run(/*drop_privileges=*/true);
  EXPECT_EQ(result.exit_code, 5) << result.err;
  EXPECT_EQ(tree_.ReadFile("RA/TXT/LOGTALLY.ASC"), "yesterday");
  // The coloured file's new file, made before the failure was seen, is gone.
  EXPECT_EQ(ReportFiles(), std::vector<std::string>({"RA/TXT/LOGTALLY.ASC"}));
}

TEST_F(ReportFilesEndToEndTest, FullDiskIsError101) {
  if (std::string why = WhyNoDevFull(); !why.empty()) GTEST_SKIP() << why;
  BuildTree();
  fs::create_symlink("/dev/full", tree_.path() + "/RA/TXT/LOGTALLY.ASC");
  BinaryResult result = Run();
  EXPECT_EQ(result.exit_code, 101) << result.err;
  // A device is written in place; the run stopped at the first flush, and
  // the coloured file never took the name.
  EXPECT_TRUE(fs::is_symlink(tree_.path() + "/RA/TXT/LOGTALLY.ASC"));
  EXPECT_FALSE(fs::exists(tree_.path() + "/RA/TXT/LOGTALLY.ANS"));
  EXPECT_EQ(std::distance(fs::directory_iterator(tree_.path() + "/RA/TXT"), {}), 1);
}

}  // namespace
}  // namespace logtally
