#include "platform/windows/windows_output.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "base/exit_code.h"
#include "platform/file_replacement.h"
#include "platform/output_names.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_files.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

// A report directory with last night's bulletin in it, its name in lower
// case as some BBS tools write it.
class WindowsOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("logtally_output_" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    Put("logtally.asc", "old");
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void Put(const char* name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  std::string Get(const char* name) const {
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // The names in the directory, sorted.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_))
      names.push_back(WideToCp437(entry.path().filename().wstring()));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Dir() const { return WideToCp437(root_.wstring()) + "\\"; }
  std::string Report() const { return Dir() + "LOGTALLY.ASC"; }

  // Waits as the run waits.
  struct SleepingClock : Clock {
    CivilDate Today() override { return {2026, 12, 22}; }
    LocalTime Now() override { return {{2026, 12, 22}, 23, 55}; }
    void SleepMs(int ms) override { ::Sleep(DWORD(ms)); }
  };

  WindowsFileSystem files_{[](char) { return std::optional<std::string>(); }};
  SleepingClock clock_;
  std::filesystem::path root_;
};

TEST_F(WindowsOutputTest, TheNewFileReplacesTheOldOneWholeAtCommit) {
  {
    FileReplacement replacement(files_, clock_);
    OutputFile* out = nullptr;
    ASSERT_TRUE(replacement.Add(Report(), &out).ok());
    ASSERT_TRUE(out->Write("new bulletin").ok());
    // Until the commit the name holds the old file; the new one lies beside it.
    EXPECT_EQ(Get("logtally.asc"), "old");
    std::vector<std::string> during = Names();
    ASSERT_EQ(during.size(), 2u);
    EXPECT_TRUE(IsOutputTemporaryName(during[0])) << during[0];
    ASSERT_TRUE(replacement.Commit().ok());
    EXPECT_EQ(Get("logtally.asc"), "new bulletin");
    EXPECT_EQ(out->Write("x").error_number(), kDosFileNotOpen);
  }
  // One file, in the letter case it had, and no copy of the old one.
  EXPECT_EQ(Names(), std::vector<std::string>{"logtally.asc"});
}

TEST_F(WindowsOutputTest, AnUncommittedReplacementLeavesTheNamesAsTheyWere) {
  {
    FileReplacement replacement(files_, clock_);
    OutputFile* plain = nullptr;
    OutputFile* coloured = nullptr;
    ASSERT_TRUE(replacement.Add(Report(), &plain).ok());
    ASSERT_TRUE(replacement.Add(Dir() + "LOGTALLY.ANS", &coloured).ok());
    ASSERT_TRUE(plain->Write("half").ok());
  }
  EXPECT_EQ(Names(), std::vector<std::string>{"logtally.asc"});
  EXPECT_EQ(Get("logtally.asc"), "old");
}

TEST_F(WindowsOutputTest, CommitWaitsWhileTheBbsHoldsTheOldBulletinOpen) {
  // The BBS shows the bulletin: open for reading, neither writing nor
  // deleting shared. It lets go a little later.
  HANDLE reader = ::CreateFileW((root_ / "logtally.asc").wstring().c_str(), GENERIC_READ,
                                FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  FileReplacement replacement(files_, clock_);
  OutputFile* out = nullptr;
  ASSERT_TRUE(replacement.Add(Report(), &out).ok());
  ASSERT_TRUE(out->Write("new").ok());
  std::thread bbs([reader] {
    ::Sleep(3 * kReplaceWaitMs);
    ::CloseHandle(reader);
  });
  Status committed = replacement.Commit();
  bbs.join();
  ASSERT_TRUE(committed.ok()) << committed.message();
  EXPECT_EQ(Get("logtally.asc"), "new");
}

TEST_F(WindowsOutputTest, RefusedAsACreateWouldBe) {
  FileReplacement replacement(files_, clock_);
  OutputFile* out = nullptr;
  EXPECT_EQ(replacement.Add(Dir() + "NONE\\LOGTALLY.ASC", &out).error_number(), kDosPathNotFound);
  std::filesystem::create_directory(root_ / "LOGTALLY.ANS");
  EXPECT_EQ(replacement.Add(Dir() + "LOGTALLY.ANS", &out).error_number(), kDosAccessDenied);
  std::wstring report = (root_ / "logtally.asc").wstring();
  ASSERT_TRUE(::SetFileAttributesW(report.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(replacement.Add(Report(), &out).error_number(), kDosAccessDenied);
  ASSERT_TRUE(::SetFileAttributesW(report.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(Get("logtally.asc"), "old");

  // A device is written in place.
  ASSERT_TRUE(replacement.Add("NUL", &out).ok());
  EXPECT_TRUE(out->Write("gone").ok());
  EXPECT_TRUE(replacement.Commit().ok());
}

TEST_F(WindowsOutputTest, OneRunAtATimeHoldsTheDirectory) {
  // What a killed run left behind goes; anything else stays.
  Put("LOGTALLY.~AB12CD", "left");
  Put("LOGTALLY.~AB1", "mine");
  std::unique_ptr<DirectoryLock> first;
  FakeEnvironment env;
  RecordingConsole console;
  Platform platform{env, files_, clock_, console};
  ASSERT_TRUE(LockForReplacement(platform, Dir(), 0, 100, &first).ok());
  EXPECT_EQ(Names(), (std::vector<std::string>{"LOGTALLY.~AB1", "logtally.asc"}));

  // Another run, through another spelling of the directory, finds it held.
  std::unique_ptr<DirectoryLock> second;
  std::string other_spelling = Dir();
  for (char& c : other_spelling) c = char(std::tolower(uint8_t(c)));
  other_spelling.pop_back();
  std::thread other_run([&] {
    Status held = files_.LockDirectory(other_spelling, &second);
    EXPECT_EQ(held.error_number(), kDosSharingViolation) << held.message();
  });
  other_run.join();
  first.reset();
  std::thread later_run([&] { EXPECT_TRUE(files_.LockDirectory(other_spelling, &second).ok()); });
  later_run.join();
  second.reset();

  EXPECT_EQ(files_.LockDirectory(Dir() + "NONE\\", &first).error_number(), kDosFileNotFound);
}

}  // namespace
}  // namespace logtally
