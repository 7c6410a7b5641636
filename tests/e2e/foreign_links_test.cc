// A run as root on a BBS whose directories another user may write: a
// symbolic link that user made, pointing at a file only root may read or
// write, is not followed, as a report file or as LASTCALL.BBS. The root-only
// file stays as it was, nothing of it reaches the bulletin, yesterday's
// bulletin stays, and the line on standard error (and --check) names the
// link, its owner and what to do.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "e2e/temp_bbs.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

constexpr const char kSecret[] = "root's own secret bytes\n";

struct ForeignLink {
  const char* name;
  const char* link;  // relative to the tree, replaced by the link
  std::set<int> exit_codes;
};

class ForeignLinkTest : public testing::TestWithParam<ForeignLink> {};

TEST_P(ForeignLinkTest, IsNotFollowedByARunAsRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "not root: a link of another user cannot be made to matter";
  const ForeignLink& c = GetParam();
  TempBbs bbs;
  TempDir vault;
  std::string secret = vault.path() + "/secret";
  vault.WriteFile("secret", kSecret);
  ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
  bbs.Write(TempBbs::kReportAsc, "yesterday plain");
  bbs.Write(TempBbs::kReportAns, "yesterday coloured");
  std::string link = bbs.Path(c.link);
  ::unlink(link.c_str());
  ASSERT_EQ(::symlink(secret.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
  bbs.SnapshotInputs();

  BinaryResult run = bbs.Run();

  EXPECT_EQ(c.exit_codes.count(run.exit_code), 1u) << run.exit_code << ": " << run.err;
  EXPECT_NE(run.err.find(link), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("uid " + std::to_string(kUnprivilegedId)), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("run LOGTALLY as "), std::string::npos) << run.err;
  EXPECT_EQ(vault.ReadFile("secret"), kSecret);
  struct stat st;
  ASSERT_EQ(::stat(secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (std::string(c.link) != TempBbs::kReportAsc) {
    EXPECT_EQ(bbs.Read(TempBbs::kReportAsc), "yesterday plain");
  }
  EXPECT_EQ(bbs.Read(TempBbs::kReportAns), "yesterday coloured");

  BinaryRun check;
  check.args = {"--check"};
  BinaryResult checked = bbs.Run(check);
  EXPECT_NE(checked.out.find("PROBLEM: "), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find(link + ": a symbolic link of "), std::string::npos) << checked.out;
  EXPECT_NE(checked.exit_code, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Links, ForeignLinkTest,
    testing::Values(ForeignLink{"ReportFile", TempBbs::kReportAsc, {5}},
                    ForeignLink{"LastCall", TempBbs::kLastCall, {5, 250}}),
    [](const testing::TestParamInfo<ForeignLink>& info) { return std::string(info.param.name); });

// The same links made by root itself, or by the run's own user, are
// followed: a BBS may keep its files where links of its own point.
TEST(OwnLinkTest, IsFollowed) {
  TempBbs bbs;
  std::string lastcall = bbs.Read(TempBbs::kLastCall);
  TempDir elsewhere;
  elsewhere.WriteFile("LASTCALL.BBS", lastcall);
  ::unlink(bbs.Path(TempBbs::kLastCall).c_str());
  ASSERT_EQ(::symlink((elsewhere.path() + "/LASTCALL.BBS").c_str(), bbs.Path(TempBbs::kLastCall).c_str()), 0);

  BinaryResult run = bbs.Run();

  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(bbs.Read(TempBbs::kReportAsc).find("Carla Caller"), std::string::npos);
}

}  // namespace
}  // namespace logtally::e2e
