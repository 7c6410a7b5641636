// Report files replaced whole on the host, and the report directory's lock.

#include "platform/posix/posix_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/output_names.h"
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
  size_t TemporaryCount() {
    size_t n = 0;
    for (const std::string& name : Names()) n += IsOutputTemporaryName(name);
    return n;
  }

  TempDir tmp_;
  fs::path root_{tmp_.path()};
};

// Until Commit the name holds the old bytes and the new ones are in a file of
// the temporary pattern; Commit swaps them in one step, the old mode kept.
TEST_F(PosixOutputTest, CommitReplacesTheFileWholeKeepingItsCaseAndMode) {
  Write(root_ / "TXT" / "logtally.asc", "yesterday");
  fs::permissions(root_ / "TXT" / "logtally.asc", fs::perms(0640));
  PosixFileSystem files = Files();
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files.CreateOutput("C:\\TXT\\LOGTALLY.ASC", &out).ok());
  ASSERT_TRUE(out->Write("today").ok());
  EXPECT_EQ(Read(root_ / "TXT" / "logtally.asc"), "yesterday");
  EXPECT_EQ(TemporaryCount(), 1u);
  ASSERT_TRUE(out->Commit().ok());
  EXPECT_EQ(Read(root_ / "TXT" / "logtally.asc"), "today");
  EXPECT_EQ(fs::status(root_ / "TXT" / "logtally.asc").permissions(), fs::perms(0640));
  out.reset();
  EXPECT_EQ(Names(), std::vector<std::string>({"logtally.asc"}));
}

TEST_F(PosixOutputTest, ANewFileGetsTheModeOfACreate) {
  mode_t mask = ::umask(022);
  PosixFileSystem files = Files();
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files.CreateOutput("C:\\TXT\\LOGTALLY.ANS", &out).ok());
  ASSERT_TRUE(out->Commit().ok());
  ::umask(mask);
  EXPECT_EQ(fs::status(root_ / "TXT" / "LOGTALLY.ANS").permissions(), fs::perms(0644));
}

// Dropping the file before Commit, or reverting after it, leaves the name as
// it was: the old bytes, or no file.
TEST_F(PosixOutputTest, DiscardAndRevertLeaveTheNameAsItWas) {
  Write(root_ / "TXT" / "LOGTALLY.ASC", "yesterday");
  PosixFileSystem files = Files();
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files.CreateOutput("C:\\TXT\\LOGTALLY.ASC", &out).ok());
  ASSERT_TRUE(out->Write("today").ok());
  out.reset();
  EXPECT_EQ(Names(), std::vector<std::string>({"LOGTALLY.ASC"}));
  EXPECT_EQ(Read(root_ / "TXT" / "LOGTALLY.ASC"), "yesterday");

  std::unique_ptr<OutputFile> plain, coloured;
  ASSERT_TRUE(files.CreateOutput("C:\\TXT\\LOGTALLY.ASC", &plain).ok());
  ASSERT_TRUE(files.CreateOutput("C:\\TXT\\LOGTALLY.ANS", &coloured).ok());
  ASSERT_TRUE(plain->Write("today").ok());
  ASSERT_TRUE(plain->Commit().ok());
  ASSERT_TRUE(coloured->Commit().ok());
  EXPECT_EQ(Read(root_ / "TXT" / "LOGTALLY.ASC"), "today");
  ASSERT_TRUE(plain->Revert().ok());
  ASSERT_TRUE(coloured->Revert().ok());
  plain.reset();
  coloured.reset();
  EXPECT_EQ(Names(), std::vector<std::string>({"LOGTALLY.ASC"}));
  EXPECT_EQ(Read(root_ / "TXT" / "LOGTALLY.ASC"), "yesterday");
}

// A symbolic link stays and the file it points to is replaced; a device is
// written in place.
TEST_F(PosixOutputTest, LinksAreFollowedAndDevicesWrittenInPlace) {
  fs::create_directories(root_ / "REAL");
  Write(root_ / "REAL" / "bulletin.txt", "yesterday");
  fs::create_symlink("../REAL/bulletin.txt", root_ / "TXT" / "LOGTALLY.ASC");
  PosixFileSystem files = Files();
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files.CreateOutput("C:\\TXT\\LOGTALLY.ASC", &out).ok());
  ASSERT_TRUE(out->Write("today").ok());
  ASSERT_TRUE(out->Commit().ok());
  out.reset();
  EXPECT_TRUE(fs::is_symlink(root_ / "TXT" / "LOGTALLY.ASC"));
  EXPECT_EQ(Read(root_ / "REAL" / "bulletin.txt"), "today");
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "REAL"), {}), 1);

  fs::create_symlink("/dev/null", root_ / "TXT" / "LOGTALLY.ANS");
  ASSERT_TRUE(files.CreateOutput("C:\\TXT\\LOGTALLY.ANS", &out).ok());
  ASSERT_TRUE(out->Write("today").ok());
  ASSERT_TRUE(out->Commit().ok());
  EXPECT_EQ(TemporaryCount(), 0u);
  EXPECT_TRUE(fs::is_symlink(root_ / "TXT" / "LOGTALLY.ANS"));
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
  std::unique_ptr<OutputFile> out;
  Status s = files.CreateOutput("C:\\TXT\\LOGTALLY.ASC", &out);
  EXPECT_TRUE(s.ok()) << s.message();
  if (s.ok()) {
    EXPECT_TRUE(out->Write("today").ok());
    EXPECT_TRUE(out->Commit().ok());
  } else {
    ::close(::open(fifo.c_str(), O_WRONLY));  // lets the reader go
  }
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
  std::unique_ptr<OutputFile> out;
  Status s = files.CreateOutput("C:\\TXT\\LOGTALLY.ASC", &out);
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
  std::unique_ptr<OutputFile> out;
  Status s = files.CreateOutput("C:\\TXT\\LOGTALLY.ASC", &out);
  ASSERT_TRUE(s.ok()) << s.message();
  ASSERT_TRUE(out->Write("today").ok());
  ASSERT_TRUE(out->Commit().ok());
  EXPECT_EQ(Read(root_ / "TXT" / "LOGTALLY.ASC"), "today");
  EXPECT_EQ(files.CreateOutput("C:\\TXT\\LOGTALLY.ANS", &out).error_number(), kDosAccessDenied);
  fs::permissions(root_ / "TXT", fs::perms(0755));
}

// The new file takes the old one's owner and group (where the run may set
// them, as root may).
TEST_F(PosixOutputTest, TheOwnerAndGroupAreKept) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  Write(root_ / "TXT" / "LOGTALLY.ASC", "yesterday");
  ASSERT_EQ(::chown((root_ / "TXT" / "LOGTALLY.ASC").c_str(), 65534, 65534), 0);
  PosixFileSystem files = Files();
  std::unique_ptr<OutputFile> out;
  ASSERT_TRUE(files.CreateOutput("C:\\TXT\\LOGTALLY.ASC", &out).ok());
  ASSERT_TRUE(out->Commit().ok());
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
  ASSERT_TRUE(files.LockDirectory("C:\\TXT\\", &first).ok());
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
