#include "platform/posix/link_owners.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/run_binary.h"

namespace logtally {
namespace {

namespace fs = std::filesystem;

// A tree with links of the test's own user: a directory link, a file link
// inside it, a relative and an absolute one, and a dangling one.
class LinkOwnerCheckTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "real" / "sub");
    std::ofstream(root_ / "real" / "sub" / "file") << "x";
    fs::create_directory_symlink("real", root_ / "dir");
    fs::create_symlink((root_ / "real" / "sub" / "file").string(), root_ / "real" / "abs");
    fs::create_symlink("sub/../sub/file", root_ / "real" / "rel");
    fs::create_symlink("nowhere", root_ / "real" / "dangling");
  }
  std::string Path(const std::string& relative) const { return (root_ / relative).string(); }
  TempDir tmp_;
  fs::path root_{tmp_.path()};
};

TEST_F(LinkOwnerCheckTest, LinksOfTheRunsOwnUserAreFollowed) {
  LinkOwnerCheck check;
  Status why;
  for (const char* path : {"dir/abs", "dir/rel", "dir/sub/file", "dir/dangling", "dir/none/x", "real/sub"})
    EXPECT_EQ(check.Check(Path(path), FileOperation::kOpen, &why), LinkOwnerCheck::Verdict::kFollowed) << path;
}

// Seen by a run of another user, every link here belongs to someone else
// (as root, the test gives its links to uid 4242 first, since root's own
// are followed by every run): the first on the way is named, with its
// owner and what to do.
TEST_F(LinkOwnerCheckTest, ALinkOfAnotherUserIsRefused) {
  uid_t owner = ::geteuid();
  if (owner == 0) {
    owner = 4242;
    for (const char* link : {"dir", "real/abs", "real/rel", "real/dangling"})
      ASSERT_EQ(::lchown(Path(link).c_str(), owner, gid_t(-1)), 0) << link;
  }
  LinkOwnerCheck check(owner + 1);
  Status why;
  ASSERT_EQ(check.Check(Path("dir/sub/file"), FileOperation::kOpen, &why), LinkOwnerCheck::Verdict::kRefused);
  EXPECT_EQ(why.error_number(), kDosAccessDenied);
  EXPECT_NE(why.message().find("cannot open " + Path("dir") + ": a symbolic link of "), std::string::npos)
      << why.message();
  EXPECT_NE(why.message().find("(uid " + std::to_string(owner) + ")"), std::string::npos) << why.message();
  EXPECT_NE(why.message().find("put the file itself in the link's place"), std::string::npos);
  EXPECT_EQ(check.Check(Path("real/rel"), FileOperation::kOpen, &why), LinkOwnerCheck::Verdict::kRefused);
  // A path with no link on it is no one's business; nor is a name that
  // does not exist.
  EXPECT_EQ(check.Check(Path("real/sub/file"), FileOperation::kOpen, &why), LinkOwnerCheck::Verdict::kFollowed);
  EXPECT_EQ(check.Check(Path("real/none"), FileOperation::kOpen, &why), LinkOwnerCheck::Verdict::kFollowed);
  // The owner's own run follows them.
  EXPECT_EQ(LinkOwnerCheck(owner).Check(Path("dir/rel"), FileOperation::kOpen, &why),
            LinkOwnerCheck::Verdict::kFollowed);
}

}  // namespace
}  // namespace logtally
