// Cutting a path into its directory and name, at each set of separators,
// and quoting a path for cmd.exe.

#include "base/path_parts.h"

#include <gtest/gtest.h>

namespace logtally {
namespace {

// The cut comes after the last separator in the set, and that separator stays with the directory,
// so in each row directory followed by name gives the path back. The same text can cut
// differently: a drive colon ends the directory for kDos and kAny, but is part of the name for
// kWindowsHost.
TEST(SplitPathTest, EachSetCutsAtItsOwnSeparatorsOnly) {
  struct Case {
    std::string_view path;
    PathSeparators separators;
    std::string_view directory;
    std::string_view name;
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", PathSeparators::kDos, "C:\\RA\\", "CONFIG.RA"},
      {"C:CONFIG.RA", PathSeparators::kDos, "C:", "CONFIG.RA"},
      {"/c/RA/x:y", PathSeparators::kDos, "/c/RA/x:", "y"},  // "/" is no DOS separator
      {"CONFIG.RA", PathSeparators::kDos, "", "CONFIG.RA"},
      {"C:\\RA\\", PathSeparators::kDos, "C:\\RA\\", ""},
      {"C:\\RA/binkd.log", PathSeparators::kWindowsHost, "C:\\RA/", "binkd.log"},
      {"C:binkd.log", PathSeparators::kWindowsHost, "", "C:binkd.log"},  // ":" is not
      {"/var/log/a\\b", PathSeparators::kPosixHost, "/var/log/", "a\\b"},
      {"/x", PathSeparators::kPosixHost, "/", "x"},
      {"D:name", PathSeparators::kAny, "D:", "name"},
      {"/c/RA\\Lastcall.Bbs", PathSeparators::kAny, "/c/RA\\", "Lastcall.Bbs"},
      {"", PathSeparators::kAny, "", ""},
  };
  for (const Case& c : cases) {
    PathParts parts = SplitPath(c.path, c.separators);
    EXPECT_EQ(parts.directory, c.directory) << c.path;
    EXPECT_EQ(parts.name, c.name) << c.path;
  }
}

// Leading "." steps and the slashes after them are dropped before joining, so ".//./binkd.log"
// adds just "binkd.log", while ".." is kept unresolved. A path that is already absolute comes back
// unchanged, and an empty one stays empty instead of turning into the directory. A slash is put
// between the two only if the directory doesn't end in one.
TEST(FromDirectoryTest, ARelativePathIsJoinedToTheDirectory) {
  struct Case {
    std::string_view directory, path, whole;
  } cases[] = {
      {"/srv/bbs", "binkd.log", "/srv/bbs/binkd.log"},
      {"/srv/bbs/", "log/binkd", "/srv/bbs/log/binkd"},
      {"/srv/bbs", "./binkd.log", "/srv/bbs/binkd.log"},
      {"/srv/bbs", ".//./binkd.log", "/srv/bbs/binkd.log"},
      {"/srv/bbs", "../binkd.log", "/srv/bbs/../binkd.log"},
      {"/srv/bbs", ".", "/srv/bbs"},
      {"/srv/bbs", "./", "/srv/bbs"},
      {"/", "history", "/history"},
      {"/srv/bbs", "/var/log/binkd", "/var/log/binkd"},
      {"/srv/bbs", "", ""},
      {"", "binkd.log", "binkd.log"},  // the host could not tell its directory
  };
  for (const Case& c : cases) EXPECT_EQ(FromDirectory(c.directory, c.path), c.whole) << c.directory << " " << c.path;
}

// A space would split the argument and "&" would end the command, so either puts quotes round the
// whole path, as parentheses do. Backslashes call for no quotes and are not doubled inside them.
TEST(CommandArgumentTest, QuotedOnlyWhenCmdWouldSplitOrReadIt) {
  EXPECT_EQ(CommandArgument("C:\\BBS\\TXT\\LOGTALLY.ASC"), "C:\\BBS\\TXT\\LOGTALLY.ASC");
  EXPECT_EQ(CommandArgument("C:\\My BBS\\LOGTALLY.ASC"), "\"C:\\My BBS\\LOGTALLY.ASC\"");
  EXPECT_EQ(CommandArgument("C:\\A&B\\X"), "\"C:\\A&B\\X\"");
  EXPECT_EQ(CommandArgument("C:\\(x)"), "\"C:\\(x)\"");
}

}  // namespace
}  // namespace logtally
