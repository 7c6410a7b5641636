#include "platform/posix/posix_files.h"
#include "platform/file_replacement.h"
#include "platform/open_with_retries.h"
#include "support/dev_full.h"
#include "support/fake_platform.h"
#include "support/run_binary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace logtally {
namespace {

class PosixFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_ / "RA");
    std::ofstream(root_ / "RA" / "CONFIG.RA") << "0123456789";
  }

  PosixFileSystem Files() {
    std::string root = root_.string();
    return PosixFileSystem([root](char d) -> std::optional<std::string> {
      if (d == 'C') return root;
      return std::nullopt;
    });
  }

  // Opens CONFIG.RA as another writer would, with a write lock on the whole
  // file; -1 when that fails.
  int LockForWriting() {
    int fd = ::open((root_ / "RA" / "CONFIG.RA").c_str(), O_RDWR);
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    if (fd >= 0 && ::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
      ::close(fd);
      fd = -1;
    }
    return fd;
  }

  TempDir tmp_;
  std::filesystem::path root_{tmp_.path()};
};

TEST_F(PosixFilesTest, DenyWriteOpenFailsWhileAnotherHolderHasAWriteLock) {
  PosixFileSystem files = Files();
  int writer = LockForWriting();
  ASSERT_GE(writer, 0);

  std::unique_ptr<InputFile> file;
  Status locked = files.OpenInput("C:\\RA\\CONFIG.RA", ShareMode::kDenyWrite, &file);
  EXPECT_EQ(locked.error_number(), kDosSharingViolation) << locked.message();
  // The default sharing does not mind the writer.
  EXPECT_TRUE(files.OpenInput("C:\\RA\\CONFIG.RA", ShareMode::kDenyNone, &file).ok());

  ::close(writer);
  EXPECT_TRUE(files.OpenInput("C:\\ra\\config.ra", ShareMode::kDenyWrite, &file).ok());
  // While we hold it, a writer cannot lock it.
  EXPECT_EQ(LockForWriting(), -1);
}

// The descriptors this process has open now.
size_t OpenDescriptors() {
  size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// Every refused open gives its descriptor back: a directory, a named pipe, a
// file another writer holds locked, and a file that opens.
TEST_F(PosixFilesTest, EveryOpenThatFailsClosesItsDescriptor) {
  if (!std::filesystem::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc/self/fd to count descriptors";
  ASSERT_EQ(::mkfifo((root_ / "RA" / "PIPE.BBS").c_str(), 0644), 0);
  int writer = LockForWriting();
  ASSERT_GE(writer, 0);
  PosixFileSystem files = Files();
  const size_t before = OpenDescriptors();
  struct Case {
    const char* path;
    ShareMode share;
    bool opens;
  } cases[] = {
      {"C:\\RA", ShareMode::kDenyNone, false},
      {"C:\\RA\\PIPE.BBS", ShareMode::kDenyWrite, false},
      {"C:\\RA\\CONFIG.RA", ShareMode::kDenyWrite, false},
      {"C:\\RA\\CONFIG.RA", ShareMode::kDenyNone, true},
  };
  for (const Case& c : cases) {
    {
      std::unique_ptr<InputFile> file;
      EXPECT_EQ(files.OpenInput(c.path, c.share, &file).ok(), c.opens) << c.path;
    }
    EXPECT_EQ(OpenDescriptors(), before) << c.path;
  }
  ::close(writer);
}

// A name that is there but is no regular file is a file to IsFile, and every
// open refuses it at once, in either sharing, saying what it is: a named pipe
// with no writer is not waited for, a device is not read without end.
TEST_F(PosixFilesTest, AnInputThatIsNoRegularFileIsRefusedAtOnceAndNamed) {
  ASSERT_EQ(::mkfifo((root_ / "RA" / "PIPE.BBS").c_str(), 0644), 0);
  std::filesystem::create_symlink("/dev/null", root_ / "RA" / "NULL.BBS");
  std::filesystem::create_directories(root_ / "RA" / "DIR.BBS");
  PosixFileSystem files = Files();
  struct Case {
    const char* path;
    FileKind kind;
  } cases[] = {
      {"C:\\RA\\PIPE.BBS", FileKind::kNamedPipe},
      {"C:\\RA\\NULL.BBS", FileKind::kDevice},
      {"C:\\RA\\DIR.BBS", FileKind::kDirectory},
  };
  for (const Case& c : cases) {
    FileState state = files.IsFile(c.path);
    if (c.kind == FileKind::kDirectory) {
      EXPECT_TRUE(state.absent()) << c.path;
    } else {
      EXPECT_TRUE(state.is_file()) << c.path;
      EXPECT_EQ(state.what(), c.kind) << c.path;
    }
    for (ShareMode share : {ShareMode::kDenyNone, ShareMode::kDenyWrite}) {
      std::unique_ptr<InputFile> file;
      Status refused = files.OpenInput(c.path, share, &file);
      EXPECT_EQ(refused.error_number(), kDosAccessDenied) << c.path << refused.message();
      EXPECT_EQ(refused.refused_kind(), c.kind) << c.path;
      EXPECT_EQ(file, nullptr);
    }
  }
  // A failure that is not about what the name is carries no kind.
  std::unique_ptr<InputFile> file;
  EXPECT_EQ(files.OpenInput("C:\\RA\\NONE", ShareMode::kDenyNone, &file).refused_kind(), FileKind::kRegular);
  // The refusal's words are the host's, as before.
  EXPECT_EQ(files.OpenInput("C:\\RA\\PIPE.BBS", ShareMode::kDenyNone, &file).message(),
            "cannot open " + (root_ / "RA" / "PIPE.BBS").string() + ": Permission denied (error 5)");
}

// An open file's stamp is the file as it is now: a file written to or
// touched after the open gives another one; an untouched file the same.
TEST_F(PosixFilesTest, AnOpenFileStampsItsSizeAndTimeAsTheyAreNow) {
  PosixFileSystem files = Files();
  std::unique_ptr<InputFile> file;
  ASSERT_TRUE(files.OpenInput("C:\\RA\\CONFIG.RA", ShareMode::kDenyNone, &file).ok());
  FileStamp first, again;
  ASSERT_TRUE(file->Stamp(&first).ok());
  ASSERT_TRUE(file->Stamp(&again).ok());
  EXPECT_EQ(first.size, 10u);
  EXPECT_EQ(first, again);

  std::ofstream(root_ / "RA" / "CONFIG.RA", std::ios::app) << "more";
  FileStamp grown;
  ASSERT_TRUE(file->Stamp(&grown).ok());
  EXPECT_EQ(grown.size, 14u);
  EXPECT_EQ(file->Size(), 10u);  // the size at the open stays

  // Rewritten to the same size: only the time tells.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root_ / "RA" / "CONFIG.RA").c_str(), times, 0), 0);
  FileStamp touched;
  ASSERT_TRUE(file->Stamp(&touched).ok());
  EXPECT_EQ(touched.size, 14u);
  EXPECT_EQ(touched.modified_ns, int64_t(1'000'000'000) * 1'000'000'000);
}

TEST_F(PosixFilesTest, CreateReplacesAFileOfAnotherLetterCase) {
  PosixFileSystem files = Files();
  std::ofstream(root_ / "RA" / "logtally.asc") << "old contents";
  FakeClock clock;
  FileReplacement replacement(files, clock);
  OutputFile* out = nullptr;
  ASSERT_TRUE(replacement.Add("C:\\RA\\LOGTALLY.ASC", &out).ok());
  ASSERT_TRUE(out->Write("new").ok());
  ASSERT_TRUE(replacement.Commit().ok());
  EXPECT_FALSE(std::filesystem::exists(root_ / "RA" / "LOGTALLY.ASC"));
  std::ifstream in(root_ / "RA" / "logtally.asc");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "new");
}

TEST_F(PosixFilesTest, CreateFailuresCarryDosNumbers) {
  PosixFileSystem files = Files();
  FakeClock clock;
  FileReplacement replacement(files, clock);
  OutputFile* out = nullptr;
  Status missing = replacement.Add("C:\\NODIR\\LOGTALLY.ASC", &out);
  EXPECT_EQ(missing.error_number(), kDosPathNotFound);
  EXPECT_NE(missing.message().find("No such file or directory (error 3)"), std::string::npos)
      << missing.message();
  EXPECT_EQ(replacement.Add("C:\\RA", &out).error_number(), kDosAccessDenied);

  if (std::string why = WhyNoDevFull(); !why.empty()) GTEST_SKIP() << why;
  std::filesystem::create_symlink("/dev/full", root_ / "RA" / "FULL.ASC");
  ASSERT_TRUE(replacement.Add("C:\\RA\\FULL.ASC", &out).ok());
  EXPECT_EQ(out->Write("x").error_number(), kDosWriteError);
}

TEST_F(PosixFilesTest, RemoveLeavesDirectoriesAlone) {
  PosixFileSystem files = Files();
  std::filesystem::create_directories(root_ / "LOGTALLY.$1$");
  EXPECT_FALSE(files.Remove("C:\\LOGTALLY.$1$").ok());
  EXPECT_TRUE(std::filesystem::is_directory(root_ / "LOGTALLY.$1$"));
  EXPECT_TRUE(files.Remove("C:\\ra\\config.ra").ok());
  EXPECT_FALSE(std::filesystem::exists(root_ / "RA" / "CONFIG.RA"));
}

}  // namespace
}  // namespace logtally

namespace logtally {
namespace {

// A clock whose first wait ends another process's hold on a file.
class ReleasingClock : public Clock {
 public:
  explicit ReleasingClock(int* writer) : writer_(writer) {}
  CivilDate Today() override { return {}; }
  LocalTime Now() override { return {}; }
  void SleepMs(int ms) override {
    sleeps.push_back(ms);
    if (*writer_ >= 0) ::close(*writer_);
    *writer_ = -1;
  }
  std::vector<int> sleeps;

 private:
  int* writer_;
};

// A drive given on the command line wins over the drive map; the set-up
// check's questions see the same names as an open.
TEST_F(PosixFilesTest, MappedDriveHostPathsListingAndWriteAccess) {
  PosixFileSystem files = Files();
  std::filesystem::create_directories(root_ / "OTHER" / "RA");
  std::ofstream(root_ / "OTHER" / "RA" / "config.ra") << "x";
  std::ofstream(root_ / "OTHER" / "RA" / "Config.Ra") << "y";
  EXPECT_EQ(files.HostPathOf("C:\\RA\\config.ra"), (root_ / "RA" / "CONFIG.RA").string());
  EXPECT_EQ(files.HostPathOf("D:\\X"), std::nullopt);
  files.MapDrive('C', (root_ / "OTHER").string());
  EXPECT_EQ(files.HostPathOf("C:\\ra\\config.ra"), (root_ / "OTHER" / "RA" / "config.ra").string());
  EXPECT_EQ(files.HostPathOf("C:\\RA\\"), (root_ / "OTHER" / "RA").string() + "/");

  std::vector<std::string> names;
  ASSERT_TRUE(files.ListDirectory("C:\\RA\\", &names).ok());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"Config.Ra", "config.ra"}));
  Status not_dir = files.ListDirectory("C:\\RA\\Config.Ra", &names);
  EXPECT_FALSE(not_dir.ok());
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(files.ListDirectory("C:\\NONE", &names).ok());
  EXPECT_FALSE(files.ListDirectory("D:\\", &names).ok());

  EXPECT_TRUE(files.CanWrite("C:\\RA"));
  EXPECT_FALSE(files.CanWrite("C:\\NONE"));
  EXPECT_FALSE(files.CanWrite("D:\\"));
  if (::geteuid() != 0) {
    std::filesystem::permissions(root_ / "OTHER" / "RA", std::filesystem::perms(0555));
    EXPECT_FALSE(files.CanWrite("C:\\RA"));
    std::filesystem::permissions(root_ / "OTHER" / "RA", std::filesystem::perms(0755));
  }
}

TEST_F(PosixFilesTest, FileWriteLockedDuringTheFirstAttemptOnlyOpensAtTheSecond) {
  PosixFileSystem files = Files();
  int writer = LockForWriting();
  ASSERT_GE(writer, 0);
  ReleasingClock clock(&writer);
  FakeEnvironment env;
  RecordingConsole console;
  Platform platform{env, files, clock, console};
  std::unique_ptr<InputFile> file;
  ASSERT_TRUE(OpenWithRetries(platform, "C:\\RA\\CONFIG.RA", 250, 244, &file).ok());
  EXPECT_EQ(clock.sleeps, (std::vector<int>{250}));
}

}  // namespace
}  // namespace logtally

namespace logtally {
namespace {

// A directory made by the run is one from then on, also for a path the
// run had looked into while it was not there; its parent must exist, and
// a file in the way is no directory.
TEST_F(PosixFilesTest, MadeDirectoriesAreSeenAtOnce) {
  PosixFileSystem posix = Files();
  FileSystem& files = posix;
  std::string host = (root_ / "HISTORY").string();
  std::vector<std::string> names;
  EXPECT_FALSE(files.ListDirectory(host, &names).ok());
  ASSERT_TRUE(files.MakeDirectory(host).ok());
  EXPECT_TRUE(std::filesystem::is_directory(host));
  EXPECT_TRUE(files.ListDirectory(host, &names).ok());
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(files.MakeDirectory(host).ok()) << "one that is there already";
  std::unique_ptr<DirectoryLock> lock;
  EXPECT_TRUE(files.LockDirectory(host + "/", &lock).ok());
  EXPECT_EQ(files.MakeDirectory((root_ / "NONE" / "HISTORY").string()).error_number(), kDosPathNotFound);
  std::ofstream(root_ / "AFILE") << "x";
  EXPECT_FALSE(files.MakeDirectory((root_ / "AFILE").string()).ok());
}

}  // namespace
}  // namespace logtally
