#ifndef LOGTALLY_TESTS_PLATFORM_HOST_CONTRACT_H_
#define LOGTALLY_TESTS_PLATFORM_HOST_CONTRACT_H_

// What every host promises below the DOS layer: the same cases, run against
// the memory host of the tests (memory_host_contract_test.cc), the POSIX
// host (posix/posix_host_contract_test.cc) and the Windows host
// (windows/windows_host_contract_test.cc, under wine here). Each host's test
// gives a World: a BBS tree of its own whose directory is drive C:, with the
// DOS layer over the host on top. DOS paths are the same on every host;
// only what the host itself writes (its paths in messages) differs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/file_replacement.h"
#include "platform/output_names.h"
#include "platform/platform.h"
#include "support/fake_platform.h"

namespace logtally {

// A World for one host: `files()` has drive C: at `root()`.
class HostWorld {
 public:
  virtual ~HostWorld() = default;
  virtual FileSystem& files() = 0;
  // The host directory of drive C:, as the host writes it.
  virtual std::string root() = 0;
  // `relative` uses "/" and is below root().
  virtual void Write(const std::string& relative, const std::string& bytes) = 0;
  virtual void Append(const std::string& relative, const std::string& bytes) = 0;
  virtual void MakeDir(const std::string& relative) = 0;
  // A named pipe with no writer; false where the host has none to make.
  virtual bool MakePipe(const std::string& relative) = 0;
  // The null device under this name (Windows has it under every "NUL").
  virtual void MakeNullDevice(const std::string& relative) = 0;
  // Whether names are told apart by letter case alone (two names that
  // differ only in case can stand side by side).
  virtual bool CaseSensitive() const = 0;
  // The file's bytes; nullopt when there is no file.
  virtual std::optional<std::string> Read(const std::string& relative) = 0;
};

// A World on the disk of a real host, in a temporary directory of its own:
// `Files` is the host's DOS layer, made from a map of the drives.
template <typename Files, bool kCaseSensitive>
class DiskWorld : public HostWorld {
 public:
  DiskWorld() {
    root_ = std::filesystem::temp_directory_path() /
            ("logtally_contract_" + std::to_string(++counter_) + "_" + std::to_string(std::random_device{}()) +
             "_" + std::to_string(uintptr_t(this)));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    std::string root = root_.string();
    files_ = std::make_unique<Files>([root](char drive) -> std::optional<std::string> {
      if (drive == 'C') return root;
      return std::nullopt;
    });
  }
  ~DiskWorld() override {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  FileSystem& files() override { return *files_; }
  std::string root() override { return root_.string(); }
  void Write(const std::string& relative, const std::string& bytes) override {
    std::filesystem::create_directories((root_ / relative).parent_path());
    std::ofstream(root_ / relative, std::ios::binary) << bytes;
  }
  void Append(const std::string& relative, const std::string& bytes) override {
    std::ofstream(root_ / relative, std::ios::binary | std::ios::app) << bytes;
  }
  void MakeDir(const std::string& relative) override { std::filesystem::create_directories(root_ / relative); }
  bool CaseSensitive() const override { return kCaseSensitive; }
  std::optional<std::string> Read(const std::string& relative) override {
    std::ifstream in(root_ / relative, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

 protected:
  std::filesystem::path root_;

 private:
  static inline int counter_ = 0;
  std::unique_ptr<Files> files_;
};

template <typename World>
class HostContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world_.MakeDir("RA/NODELIST");
    world_.MakeDir("TXT");
    world_.Write("RA/CONFIG.RA", "0123456789");
    world_.Write("RA/NODELIST/NODELIST.001", ";A nodelist\r\n");
  }

  FileSystem& files() { return world_.files(); }

  // The whole file through the DOS layer; nullopt when it does not open.
  std::optional<std::string> ReadAll(const std::string& dos_path) {
    std::unique_ptr<InputFile> file;
    if (!files().OpenInput(dos_path, ShareMode::kDenyNone, &file).ok()) return std::nullopt;
    std::string bytes(size_t(file->Size()), '\0');
    size_t got = 0;
    if (!file->Read(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), &got).ok()) return std::nullopt;
    bytes.resize(got);
    return bytes;
  }

  World world_;
  // The environment, clock and console of a platform for the replacement.
  FakePlatform fake_;
};

TYPED_TEST_SUITE_P(HostContractTest);

// What a name is: a file, or absent for a directory, a missing name, a name
// on a drive nothing maps and the empty name.
TYPED_TEST_P(HostContractTest, IsFileTellsFilesFromEverythingElse) {
  FileSystem& files = this->files();
  EXPECT_TRUE(files.IsFile("C:\\RA\\CONFIG.RA").is_file());
  EXPECT_EQ(files.IsFile("C:\\RA\\CONFIG.RA").what(), FileKind::kRegular);
  EXPECT_TRUE(files.IsFile("C:\\RA").absent());
  EXPECT_TRUE(files.IsFile("C:\\RA\\NONE.RA").absent());
  EXPECT_TRUE(files.IsFile("C:\\NONE\\CONFIG.RA").absent());
  EXPECT_TRUE(files.IsFile("C:\\RA\\CONFIG.RA\\INSIDE").absent());
  EXPECT_TRUE(files.IsFile("").absent());
  EXPECT_TRUE(files.IsFile("Q:\\RA\\CONFIG.RA").absent());
}

// Any letter case finds the file, below directories in any letter case
// too; ".." goes up as DOS takes it. Where two names differ only in case,
// the one spelt exactly wins, else the first in byte order.
TYPED_TEST_P(HostContractTest, NamesAreFoundInAnyLetterCase) {
  this->world_.Write("Bbs/LastCall.Bbs", "upper");
  this->world_.Write("Data/Mixed.Dat", "mixed");
  struct Case {
    const char* dos;
    bool is_file;
  } cases[] = {
      {"C:\\RA\\CONFIG.RA", true},    {"C:\\ra\\config.ra", true},
      {"c:\\Ra\\Config.Ra", true},    {"C:\\RA\\LASTCALL.BBS", false},
      {"C:\\BBS\\LASTCALL.BBS", true}, {"C:\\DATA\\MIXED.DAT", true},
      {"C:\\\\DATA\\\\mixed.dat", true}, {"C:\\RA", false},
      {"C:\\RA\\", false},            {"C:\\RA\\CONFIG.RA\\", false},
      {"C:\\NONE\\CONFIG.RA", false}, {"E:\\RA\\CONFIG.RA", false},
      {"", false},
      {"C:\\..\\RA\\CONFIG.RA", true}, {"C:\\ra\\..\\..\\Ra\\config.ra", true},
  };
  for (const Case& c : cases) EXPECT_EQ(this->files().IsFile(c.dos).is_file(), c.is_file) << c.dos;
  EXPECT_EQ(this->ReadAll("c:\\ra\\config.ra"), "0123456789");
  EXPECT_EQ(this->ReadAll("C:\\Ra\\NodeList\\nodelist.001"), ";A nodelist\r\n");
  EXPECT_EQ(this->ReadAll("C:\\bbs\\lastcall.bbs"), "upper");
  if (!this->world_.CaseSensitive()) return;
  this->world_.Write("Bbs/lastcall.bbs", "lower");
  EXPECT_EQ(this->ReadAll("C:\\Bbs\\LastCall.Bbs"), "upper");
  EXPECT_EQ(this->ReadAll("C:\\Bbs\\lastcall.bbs"), "lower");
  // Also below a directory written in another letter case.
  EXPECT_EQ(this->ReadAll("C:\\bbs\\lastcall.bbs"), "lower");
  // Otherwise the first case-insensitive match, in byte order.
  EXPECT_EQ(this->ReadAll("C:\\BBS\\LASTCALL.BBS"), "upper");
}

// Opens refuse what is no regular file at once and say what it is; a
// missing file is error 2.
TYPED_TEST_P(HostContractTest, OpensRefuseWhatIsNoRegularFile) {
  FileSystem& files = this->files();
  this->world_.MakeNullDevice("RA/NUL");
  for (ShareMode share : {ShareMode::kDenyNone, ShareMode::kDenyWrite}) {
    std::unique_ptr<InputFile> file;
    Status missing = files.OpenInput("C:\\RA\\NONE.RA", share, &file);
    EXPECT_EQ(missing.error_number(), kDosFileNotFound) << missing.message();
    EXPECT_EQ(missing.refused_kind(), FileKind::kRegular);
    // A drive nothing maps: not found, as the file (POSIX) or as the path
    // (Windows, as DOS says of a drive it lacks).
    int unmapped = files.OpenInput("Q:\\RA\\CONFIG.RA", share, &file).error_number();
    EXPECT_TRUE(unmapped == kDosFileNotFound || unmapped == kDosPathNotFound) << unmapped;
    Status directory = files.OpenInput("C:\\RA\\NODELIST", share, &file);
    EXPECT_EQ(directory.error_number(), kDosAccessDenied) << directory.message();
    EXPECT_EQ(directory.refused_kind(), FileKind::kDirectory);
    Status device = files.OpenInput("C:\\RA\\NUL", share, &file);
    EXPECT_EQ(device.error_number(), kDosAccessDenied) << device.message();
    EXPECT_EQ(device.refused_kind(), FileKind::kDevice);
    EXPECT_EQ(file, nullptr);
  }
}

// A named pipe with no writer is a file to IsFile, and refused at once by
// either open, never waited for.
TYPED_TEST_P(HostContractTest, ANamedPipeIsRefusedAtOnce) {
  if (!this->world_.MakePipe("RA/LASTCALL.BBS")) GTEST_SKIP() << "this host makes no named pipe";
  FileSystem& files = this->files();
  EXPECT_TRUE(files.IsFile("C:\\RA\\LASTCALL.BBS").is_file());
  EXPECT_EQ(files.IsFile("C:\\RA\\LASTCALL.BBS").what(), FileKind::kNamedPipe);
  for (ShareMode share : {ShareMode::kDenyNone, ShareMode::kDenyWrite}) {
    std::unique_ptr<InputFile> file;
    Status pipe = files.OpenInput("C:\\RA\\LASTCALL.BBS", share, &file);
    EXPECT_EQ(pipe.error_number(), kDosAccessDenied) << pipe.message();
    EXPECT_EQ(pipe.refused_kind(), FileKind::kNamedPipe);
  }
}

// An open file reads, seeks, and stamps its size and time as they are now.
TYPED_TEST_P(HostContractTest, AnOpenFileReadsSeeksAndStampsItsChanges) {
  std::unique_ptr<InputFile> file;
  ASSERT_TRUE(this->files().OpenInput("C:\\RA\\CONFIG.RA", ShareMode::kDenyWrite, &file).ok());
  EXPECT_EQ(file->Size(), 10u);
  uint8_t buffer[16];
  size_t got = 0;
  ASSERT_TRUE(file->Seek(6).ok());
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), got), "6789");
  ASSERT_TRUE(file->Seek(100).ok());
  ASSERT_TRUE(file->Read(buffer, sizeof buffer, &got).ok());
  EXPECT_EQ(got, 0u);
  FileStamp before, same;
  ASSERT_TRUE(file->Stamp(&before).ok());
  ASSERT_TRUE(file->Stamp(&same).ok());
  EXPECT_EQ(before.size, 10u);
  EXPECT_EQ(before, same);
  file.reset();

  // Another opener (a mailer appending) changes it while it is open here.
  ASSERT_TRUE(this->files().OpenInput("C:\\RA\\CONFIG.RA", ShareMode::kDenyNone, &file).ok());
  this->world_.Append("RA/CONFIG.RA", "more");
  FileStamp after;
  ASSERT_TRUE(file->Stamp(&after).ok());
  EXPECT_EQ(after.size, 14u);
  EXPECT_EQ(file->Size(), 10u) << "the size at the open stays";
}

// A NUL ends a name, as in DOS's ASCIIZ names: looking through such a path
// sees the file before the NUL (NODEINC.RA's names padded with NULs still
// name their files); creating, locking and deleting through it are refused
// as not found, and the file before the NUL stays as it was.
TYPED_TEST_P(HostContractTest, ANulEndsTheNameAndNothingIsChangedThroughIt) {
  FileSystem& files = this->files();
  const std::string nul(1, '\0');
  const std::string config = "C:\\RA\\CONFIG.RA";
  // ".." after the NUL is not part of the name.
  for (const std::string& path : {config + nul, config + nul + nul, config + nul + "\\..\\..\\X"}) {
    EXPECT_TRUE(files.IsFile(path).is_file());
    EXPECT_EQ(this->ReadAll(path), "0123456789");
    EXPECT_TRUE(files.CanWrite(path));
  }
  std::vector<std::string> names;
  EXPECT_TRUE(files.ListDirectory("C:\\RA\\NODELIST" + nul + "\\X", &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"NODELIST.001"});
  EXPECT_EQ(files.Locate(config + nul + "\\..").host_path, files.Locate(config).host_path);
  struct Case {
    std::string path;
    FileOperation operation;
    int dos_error;  // of the refusal
  } refused[] = {
      {config + nul + "\\LOGTALLY.ASC", FileOperation::kCreate, kDosPathNotFound},
      {"C:\\TXT" + nul, FileOperation::kLock, kDosFileNotFound},
      {config + nul + "x", FileOperation::kDelete, kDosFileNotFound},
      {"C:\\TXT\\NEW" + nul, FileOperation::kCreate, kDosPathNotFound},
  };
  for (const Case& c : refused) {
    Status status;
    OutputTarget target;
    std::unique_ptr<DirectoryLock> lock;
    switch (c.operation) {
      case FileOperation::kCreate:
        status = c.path.find("NEW") != std::string::npos ? files.MakeDirectory(c.path)
                                                         : files.ResolveOutput(c.path, &target);
        break;
      case FileOperation::kLock: status = files.LockDirectory(c.path, &lock); break;
      default: status = files.Remove(c.path); break;
    }
    EXPECT_EQ(status.error_number(), c.dos_error) << status.message();
    EXPECT_EQ(status.message(), RefuseNul(c.path, c.operation).message());
    EXPECT_EQ(target.file, "");
    EXPECT_EQ(lock, nullptr);
  }
  EXPECT_EQ(this->world_.Read("RA/CONFIG.RA"), "0123456789");
  EXPECT_FALSE(files.IsFile("C:\\TXT\\NEW").is_file());
}

// A drive given by MapDrive starts in its directory; ".." at a drive's root
// stays there; a drive nothing maps holds no file.
TYPED_TEST_P(HostContractTest, DrivesMapToTheirDirectories) {
  FileSystem& files = this->files();
  EXPECT_FALSE(this->ReadAll("D:\\CONFIG.RA").has_value());
  files.MapDrive('D', this->world_.root() + "/RA");
  EXPECT_EQ(this->ReadAll("D:\\CONFIG.RA"), "0123456789");
  EXPECT_EQ(this->ReadAll("D:CONFIG.RA"), "0123456789");
  EXPECT_EQ(this->ReadAll("D:\\..\\..\\CONFIG.RA"), "0123456789");
  EXPECT_EQ(this->ReadAll("C:\\TXT\\..\\RA\\CONFIG.RA"), "0123456789");
  HostLocation where = files.Locate("Q:\\RA\\CONFIG.RA");
  EXPECT_FALSE(where.problem.empty());
  EXPECT_FALSE(where.remedy.empty());
  EXPECT_TRUE(files.Locate("C:\\RA\\CONFIG.RA").problem.empty());
  EXPECT_NE(files.Locate("C:\\NONE\\CONFIG.RA").absent_directory, "");

  // --drive wins over the host's map of a drive; the drives it does not
  // name keep the host's directory.
  this->world_.Write("OTHER/RA/NODEIDX.RA", "index");
  files.MapDrive('E', this->world_.root() + "/OTHER");
  files.MapDrive('C', this->world_.root() + "/OTHER");
  EXPECT_TRUE(files.IsFile("C:\\RA\\NODEIDX.RA").is_file());
  EXPECT_FALSE(files.IsFile("C:\\RA\\CONFIG.RA").is_file());
  EXPECT_TRUE(files.IsFile("D:\\CONFIG.RA").is_file());
  EXPECT_TRUE(files.IsFile("E:\\RA\\NODEIDX.RA").is_file());
  EXPECT_EQ(files.Locate("E:\\RA").problem, "");
}

// A directory lists its names; a file or a missing name does not list.
TYPED_TEST_P(HostContractTest, ADirectoryListsItsNames) {
  FileSystem& files = this->files();
  std::vector<std::string> names;
  ASSERT_TRUE(files.ListDirectory("C:\\RA", &names).ok());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CONFIG.RA", "NODELIST"}));
  EXPECT_FALSE(files.ListDirectory("C:\\RA\\CONFIG.RA", &names).ok());
  EXPECT_FALSE(files.ListDirectory("C:\\NONE", &names).ok());
  EXPECT_TRUE(files.CanWrite("C:\\TXT"));
  EXPECT_TRUE(files.CanWrite("C:\\RA\\CONFIG.RA"));
  EXPECT_FALSE(files.CanWrite("C:\\NONE\\X"));

  // A directory is made one level deep; one that is there is no error, a
  // file of its name is.
  EXPECT_TRUE(files.MakeDirectory("C:\\TXT\\HISTORY").ok());
  EXPECT_TRUE(files.MakeDirectory("C:\\txt\\history").ok());
  EXPECT_TRUE(files.ListDirectory("C:\\TXT\\HISTORY", &names).ok());
  EXPECT_FALSE(files.MakeDirectory("C:\\NONE\\HISTORY").ok());
  EXPECT_FALSE(files.MakeDirectory("C:\\RA\\CONFIG.RA").ok());
}

// Remove deletes a file, found in any letter case, and nothing else.
TYPED_TEST_P(HostContractTest, RemoveDeletesAFileOnly) {
  FileSystem& files = this->files();
  this->world_.Write("LOGTALLY.$1$", "scratch");
  EXPECT_TRUE(files.Remove("C:\\logtally.$1$").ok());
  EXPECT_FALSE(this->world_.Read("LOGTALLY.$1$").has_value());
  EXPECT_EQ(files.Remove("C:\\logtally.$1$").error_number(), kDosFileNotFound);
  EXPECT_EQ(files.Remove("C:\\RA\\NODELIST").error_number(), kDosAccessDenied);
  EXPECT_TRUE(files.IsFile("C:\\RA\\NODELIST\\NODELIST.001").is_file());
}

// The replacement of report files over the host's primitives: the new
// bytes under the old name (in its letter case), nothing else left in the
// directory, and the directory locked against a second holder meanwhile.
TYPED_TEST_P(HostContractTest, AReportFileIsReplacedWholeUnderItsLock) {
  this->world_.Write("TXT/logtally.asc", "yesterday");
  Platform platform{this->fake_.env, this->files(), this->fake_.clock, this->fake_.console};
  std::unique_ptr<DirectoryLock> lock;
  ASSERT_TRUE(LockForReplacement(platform, "C:\\TXT", 0, 1, &lock).ok());
  {
    FileReplacement replacement(this->files(), this->fake_.clock);
    OutputFile* file = nullptr;
    ASSERT_TRUE(replacement.Add("C:\\TXT\\LOGTALLY.ASC", &file).ok());
    ASSERT_TRUE(file->Write("today").ok());
    ASSERT_TRUE(replacement.Commit().ok());
  }
  lock.reset();
  EXPECT_EQ(this->world_.Read("TXT/logtally.asc"), "today");
  std::vector<std::string> names;
  ASSERT_TRUE(this->files().host().List(HostPath(this->world_.root() + "/TXT"), Listing::kRegularFiles, &names).ok());
  EXPECT_EQ(names, std::vector<std::string>{"logtally.asc"});

  // Refused as a create of the name would be.
  FileReplacement refused(this->files(), this->fake_.clock);
  OutputFile* file = nullptr;
  EXPECT_EQ(refused.Add("C:\\NONE\\LOGTALLY.ASC", &file).error_number(), kDosPathNotFound);
  EXPECT_EQ(refused.Add("C:\\RA\\NODELIST", &file).error_number(), kDosAccessDenied);
}

REGISTER_TYPED_TEST_SUITE_P(HostContractTest, IsFileTellsFilesFromEverythingElse,
                            NamesAreFoundInAnyLetterCase, OpensRefuseWhatIsNoRegularFile,
                            ANamedPipeIsRefusedAtOnce,
                            AnOpenFileReadsSeeksAndStampsItsChanges,
                            ANulEndsTheNameAndNothingIsChangedThroughIt, DrivesMapToTheirDirectories,
                            ADirectoryListsItsNames, RemoveDeletesAFileOnly,
                            AReportFileIsReplacedWholeUnderItsLock);

}  // namespace logtally

#endif  // LOGTALLY_TESTS_PLATFORM_HOST_CONTRACT_H_
