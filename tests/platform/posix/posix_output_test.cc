// Report files replaced whole on the host (the replacement over this
// host's primitives), and the report directory's lock.

#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/file_replacement.h"
#include "platform/output_names.h"
#include "support/fake_platform.h"
#include "support/run_binary.h"

namespace logtally {
namespace {

namespace fs = std::filesystem;

class PosixOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "TXT");
  }

  PosixFileSystem Files() {
    std::string root = root_.string();
    return PosixFileSystem([root](char d) -> std::optional<std::string> {
      if (d == 'C') return root;
      return std::nullopt;
    });
  }
  void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path) << bytes; }
  std::string Read(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // The names in TXT, sorted.
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_ / "TXT"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // One file replaced whole with `bytes`.
  Status ReplaceWith(FileSystem& files, std::string_view dos_path, std::string_view bytes) {
    FileReplacement replacement(files, clock_);
    OutputFile* out = nullptr;
    if (Status s = replacement.Add(dos_path, &out); !s.ok()) return s;
    if (Status s = out->Write(bytes); !s.ok()) return s;
    return replacement.Commit();
  }
  size_t TemporaryCount() {
    size_t n = 0;
    for (const std::string& name : Names()) n += IsOutputTemporaryName(name);
    return n;
  }

  TempDir tmp_;
  fs::path root_{tmp_.path()};
  FakeClock clock_;
};

// Until Commit the name holds the old bytes and the new ones are in a file of
// the temporary pattern; Commit swaps them in one step, the old mode kept.
TEST_F(PosixOutputTest, CommitReplacesTheFileWholeKeepingItsCaseAndMode) {
  Write(root_ / "TXT" / "logtally.asc", "yesterday");
  fs::permissions(root_ / "TXT" / "logtally.asc", fs::perms(0640));
  PosixFileSystem files = Files();
  {
    FileReplacement replacement(files, clock_);
    OutputFile* out = nullptr;
    ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ASC", &out).ok());
    ASSERT_TRUE(out->Write("today").ok());
    EXPECT_EQ(Read(root_ / "TXT" / "logtally.asc"), "yesterday");
    EXPECT_EQ(TemporaryCount(), 1u);
    ASSERT_TRUE(replacement.Commit().ok());
    EXPECT_EQ(Read(root_ / "TXT" / "logtally.asc"), "today");
    EXPECT_EQ(fs::status(root_ / "TXT" / "logtally.asc").permissions(), fs::perms(0640));
  }
  EXPECT_EQ(Names(), std::vector<std::string>({"logtally.asc"}));
}

TEST_F(PosixOutputTest, ANewFileGetsTheModeOfACreate) {
  mode_t mask = ::umask(022);
  PosixFileSystem files = Files();
  {
    FileReplacement replacement(files, clock_);
    OutputFile* out = nullptr;
    ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ANS", &out).ok());
    ASSERT_TRUE(replacement.Commit().ok());
  }
  ::umask(mask);
  EXPECT_EQ(fs::status(root_ / "TXT" / "LOGTALLY.ANS").permissions(), fs::perms(0644));
}

// Dropping the replacement before Commit leaves every name as it was, and
// no new file behind.
TEST_F(PosixOutputTest, ADroppedReplacementLeavesTheNamesAsTheyWere) {
  Write(root_ / "TXT" / "LOGTALLY.ASC", "yesterday");
  PosixFileSystem files = Files();
  {
    FileReplacement replacement(files, clock_);
    OutputFile* plain = nullptr;
    OutputFile* coloured = nullptr;
    ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ASC", &plain).ok());
    ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ANS", &coloured).ok());
    ASSERT_TRUE(plain->Write("today").ok());
    EXPECT_EQ(TemporaryCount(), 2u);
  }
  EXPECT_EQ(Names(), std::vector<std::string>({"LOGTALLY.ASC"}));
  EXPECT_EQ(Read(root_ / "TXT" / "LOGTALLY.ASC"), "yesterday");
}

// When the second name cannot be replaced, the first is put back from the
// copy of the old file that the replacement kept: all or none.
TEST_F(PosixOutputTest, ASecondNameThatCannotBeReplacedPutsTheFirstBack) {
  Write(root_ / "TXT" / "LOGTALLY.ASC", "yesterday");
  PosixFileSystem files = Files();
  // No file is renamed over a directory that holds something; a name that
  // is a directory is refused before, so this one becomes one after it was
  // resolved.
  fs::create_directories(root_ / "ELSEWHERE");
  {
    FileReplacement replacement(files, clock_);
    OutputFile* plain = nullptr;
    OutputFile* coloured = nullptr;
    ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ASC", &plain).ok());
    ASSERT_TRUE(replacement.Add("C:\\ELSEWHERE\\LOGTALLY.ANS", &coloured).ok());
    ASSERT_TRUE(plain->Write("today").ok());
    // The second target turns into a directory after it was resolved.
    fs::create_directories(root_ / "ELSEWHERE" / "LOGTALLY.ANS" / "inside");
    Status s = replacement.Commit();
    EXPECT_FALSE(s.ok());
    EXPECT_NE(s.message().find("LOGTALLY.ANS"), std::string::npos) << s.message();
  }
  EXPECT_EQ(Read(root_ / "TXT" / "LOGTALLY.ASC"), "yesterday");
  EXPECT_EQ(TemporaryCount(), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "ELSEWHERE"), {}), 1);
}

// A symbolic link stays and the file it points to is replaced; a device is
// written in place.
TEST_F(PosixOutputTest, LinksAreFollowedAndDevicesWrittenInPlace) {
  fs::create_directories(root_ / "REAL");
  Write(root_ / "REAL" / "bulletin.txt", "yesterday");
  fs::create_symlink("../REAL/bulletin.txt", root_ / "TXT" / "LOGTALLY.ASC");
  PosixFileSystem files = Files();
  ASSERT_TRUE(ReplaceWith(files, "C:\\TXT\\LOGTALLY.ASC", "today").ok());
  EXPECT_TRUE(fs::is_symlink(root_ / "TXT" / "LOGTALLY.ASC"));
  EXPECT_EQ(Read(root_ / "REAL" / "bulletin.txt"), "today");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "REAL"), {}), 1);

  fs::create_symlink("/dev/null", root_ / "TXT" / "LOGTALLY.ANS");
  ASSERT_TRUE(ReplaceWith(files, "C:\\TXT\\LOGTALLY.ANS", "today").ok());
  EXPECT_EQ(TemporaryCount(), 0u);
  EXPECT_TRUE(fs::is_symlink(root_ / "TXT" / "LOGTALLY.ANS"));
}

// A name that is a link into another directory of the same file system:
// the new file is made beside the link, in the report directory, where
// the next run clears away what a killed run left (the lock's clearing
// lists only that directory); the file the link points to is the one
// replaced.
TEST_F(PosixOutputTest, ANewFileOfALinkIsMadeBesideTheLink) {
  fs::create_directories(root_ / "REAL");
  Write(root_ / "REAL" / "bulletin.txt", "yesterday");
  fs::create_symlink("../REAL/bulletin.txt", root_ / "TXT" / "LOGTALLY.ASC");
  PosixFileSystem files = Files();
  {
    FileReplacement replacement(files, clock_);
    OutputFile* out = nullptr;
    ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ASC", &out).ok());
    ASSERT_TRUE(out->Write("today").ok());
    EXPECT_EQ(TemporaryCount(), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "REAL"), {}), 1);
    ASSERT_TRUE(replacement.Commit().ok());
  }
  EXPECT_TRUE(fs::is_symlink(root_ / "TXT" / "LOGTALLY.ASC"));
  EXPECT_EQ(Read(root_ / "REAL" / "bulletin.txt"), "today");
  EXPECT_EQ(TemporaryCount(), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "REAL"), {}), 1);
}

TEST_F(PosixOutputTest, ANamedPipeIsWrittenInPlace) {
  std::string fifo = (root_ / "TXT" / "LOGTALLY.ASC").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  std::string got;
  std::thread reader([&] {
    std::ifstream in(fifo, std::ios::binary);
    got.assign(std::istreambuf_iterator<char>(in), {});
  });
  PosixFileSystem files = Files();
  Status s = ReplaceWith(files, "C:\\TXT\\LOGTALLY.ASC", "today");
  EXPECT_TRUE(s.ok()) << s.message();
  if (!s.ok()) ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the reader go
  reader.join();
  EXPECT_EQ(got, "today");
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_EQ(TemporaryCount(), 0u);
}

TEST_F(PosixOutputTest, AReadOnlyFileIsRefusedAsACreateWouldBe) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write a read-only file";
  Write(root_ / "TXT" / "LOGTALLY.ASC", "yesterday");
  fs::permissions(root_ / "TXT" / "LOGTALLY.ASC", fs::perms(0444));
  PosixFileSystem files = Files();
  Status s = ReplaceWith(files, "C:\\TXT\\LOGTALLY.ASC", "today");
  EXPECT_EQ(s.error_number(), kDosAccessDenied) << s.message();
  EXPECT_EQ(Names(), std::vector<std::string>({"LOGTALLY.ASC"}));
}

// A directory that takes no new file: a file the run may write there is
// written in place, as before files were replaced whole.
TEST_F(PosixOutputTest, ADirectoryThatTakesNoNewFileIsWrittenInPlace) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may create files in any directory";
  Write(root_ / "TXT" / "LOGTALLY.ASC", "yesterday");
  fs::permissions(root_ / "TXT", fs::perms(0555));
  PosixFileSystem files = Files();
  Status s = ReplaceWith(files, "C:\\TXT\\LOGTALLY.ASC", "today");
  ASSERT_TRUE(s.ok()) << s.message();
  EXPECT_EQ(Read(root_ / "TXT" / "LOGTALLY.ASC"), "today");
  EXPECT_EQ(ReplaceWith(files, "C:\\TXT\\LOGTALLY.ANS", "today").error_number(), kDosAccessDenied);
  fs::permissions(root_ / "TXT", fs::perms(0755));
}

// The new file takes the old one's owner and group (where the run may set
// them, as root may).
TEST_F(PosixOutputTest, TheOwnerAndGroupAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  Write(root_ / "TXT" / "LOGTALLY.ASC", "yesterday");
  ASSERT_EQ(::chown((root_ / "TXT" / "LOGTALLY.ASC").c_str(), 65534, 65534), 0);
  PosixFileSystem files = Files();
  ASSERT_TRUE(ReplaceWith(files, "C:\\TXT\\LOGTALLY.ASC", "today").ok());
  struct stat st;
  ASSERT_EQ(::stat((root_ / "TXT" / "LOGTALLY.ASC").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
}

// One holder at a time; the holder clears what a killed run left, and
// nothing else.
TEST_F(PosixOutputTest, TheDirectoryLockIsExclusiveAndClearsLeftovers) {
  std::string leftover = OutputTemporaryName(42);
  for (const std::string& name : {leftover, std::string("LOGTALLY.ASC"), std::string("logtally.~abc123"),
                                  std::string("NOTES.TXT")})
    Write(root_ / "TXT" / name, "x");
  fs::create_directories(root_ / "TXT" / OutputTemporaryName(7));
  Write(root_ / leftover, "not in the directory locked");
  PosixFileSystem files = Files();
  std::unique_ptr<DirectoryLock> first, second;
  FakeEnvironment env;
  RecordingConsole console;
  Platform platform{env, files, clock_, console};
  ASSERT_TRUE(LockForReplacement(platform, "C:\\TXT\\", 0, 100, &first).ok());
  EXPECT_FALSE(fs::exists(root_ / "TXT" / leftover));
  EXPECT_EQ(Names().size(), 4u);
  EXPECT_TRUE(fs::is_directory(root_ / "TXT" / OutputTemporaryName(7)));
  EXPECT_TRUE(fs::exists(root_ / leftover));

  Status busy = files.LockDirectory("C:\\txt", &second);
  EXPECT_EQ(busy.error_number(), kDosSharingViolation);
  EXPECT_NE(busy.message().find(root_.string() + "/TXT"), std::string::npos) << busy.message();
  first.reset();
  EXPECT_TRUE(files.LockDirectory("C:\\txt", &second).ok());
  EXPECT_EQ(files.LockDirectory("C:\\NONE", &first).error_number(), kDosFileNotFound);
}

}  // namespace
}  // namespace logtally
