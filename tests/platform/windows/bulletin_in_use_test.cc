// A caller's node reading last night's bulletin while the run replaces it:
// another program (hold_file.exe) holds LOGTALLY.ASC open with each share
// mode, and lets go after a while of the run's clock, or never. Windows
// refuses to rename over a file that is open anywhere.

#include <gtest/gtest.h>
#include <windows.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/exit_code.h"
#include "platform/dos_path.h"
#include "platform/file_replacement.h"
#include "platform/output_names.h"
#include "platform/windows/file_holder.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_files.h"
#include "platform/windows/windows_host.h"
#include "run/program_run.h"
#include "sample_bbs.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

// The clock of the run: waits take no time, and the holder lets go once
// the run has waited `release_ms`.
class ReleasingClock : public FakeClock {
 public:
  ReleasingClock(FileHolder* holder, int release_ms) : holder_(holder), release_ms_(release_ms) {}
  void SleepMs(int ms) override {
    FakeClock::SleepMs(ms);
    slept += ms;
    if (holder_ != nullptr && slept >= release_ms_) holder_->Release();
  }
  int slept = 0;

 private:
  FileHolder* holder_;
  int release_ms_;
};

class BulletinInUseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("logtally_in_use_" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::remove_all(root_);
    CivilDate today = FakeClock().today;
    for (const records::SampleFile& file : records::SampleBbs(today.year, today.month, today.day)) {
      std::filesystem::path path = root_ / file.path;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << file.bytes;
    }
    // Today's bulletin, as a run that nobody disturbs makes it.
    ReleasingClock clock(nullptr, 0);
    ASSERT_EQ(Run(clock).code, 0);
    todays_plain_ = Get("LOGTALLY.ASC");
    todays_coloured_ = Get("LOGTALLY.ANS");
    Put("LOGTALLY.ASC", "yesterday's plain");
    Put("LOGTALLY.ANS", "yesterday's coloured");
  }
  void TearDown() override {
    ::SetFileAttributesW(Report("LOGTALLY.ASC").c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(root_);
  }

  std::wstring Report(const char* name) const { return (root_ / "RA" / "TXT" / name).wstring(); }
  void Put(const char* name, const std::string& bytes) {
    std::ofstream(std::filesystem::path(Report(name)), std::ios::binary) << bytes;
  }
  std::string Get(const char* name) const {
    std::ifstream in(std::filesystem::path(Report(name)), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  // Names of the report directory other than the sample's own.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ / "RA" / "TXT")) {
      std::string name = WideToCp437(entry.path().filename().wstring());
      if (name != "LOGTALLY.ASC" && name != "LOGTALLY.ANS" && name != "README.TXT") names.push_back(name);
    }
    return names;
  }

  struct Outcome {
    int code;
    std::vector<std::string> errors;
  };
  Outcome Run(Clock& clock) {
    FakeEnvironment env;
    env.vars["LOGTALLY"] = "C:\\RA";
    env.vars["DB"] = "C:\\DB";
    std::string drive = WideToCp437(root_.wstring());
    WindowsFileSystem files([drive](char letter) -> std::optional<std::string> {
      if (letter == 'C') return drive;
      return std::nullopt;
    });
    RecordingConsole console;
    Platform platform{env, files, clock, console};
    int code = RunProgram(platform, kStandardTitles);
    return {code, console.error_lines};
  }

  std::filesystem::path root_;
  std::string todays_plain_;
  std::string todays_coloured_;
};

TEST_F(BulletinInUseTest, TheRunWaitsForTheReaderUpToTwoMinutes) {
  std::string shown = WideToUtf8(Report("LOGTALLY.ASC"));
  std::string notice = "logtally: " + shown +
                       " is open in another program (a caller reading the bulletin, a viewer): waiting up "
                       "to 2 minutes for it";
  struct Case {
    const char* access;
    const char* share;
    int release_ms;
    int code;
  } cases[] = {
      // A reader that lets go after 10 seconds, whatever it shares.
      {"r", "r", 10000, 0},
      {"r", "rw", 10000, 0},
      {"r", "rwd", 10000, 0},
      {"r", "-", 10000, 0},
      // Another program writing it.
      {"rw", "rw", 10000, 0},
      // Held past the wait.
      {"r", "r", INT_MAX, kDosSharingViolation},
      {"r", "rwd", INT_MAX, kDosSharingViolation},
  };
  for (const Case& c : cases) {
    std::string name = std::string(c.access) + " " + c.share + " " + std::to_string(c.release_ms);
    Put("LOGTALLY.ASC", "yesterday's plain");
    Put("LOGTALLY.ANS", "yesterday's coloured");
    FileHolder holder(Report("LOGTALLY.ASC"), c.access, c.share);
    ASSERT_TRUE(holder.held()) << name << ": error " << holder.error();
    ReleasingClock clock(&holder, c.release_ms);
    Outcome run = Run(clock);
    holder.Release();
    EXPECT_EQ(run.code, c.code) << name;
    ASSERT_FALSE(run.errors.empty()) << name;
    EXPECT_EQ(run.errors[0], notice) << name;
    if (c.code == 0) {
      EXPECT_EQ(run.errors.size(), 1u) << name;
      EXPECT_GE(clock.slept, c.release_ms) << name;
      EXPECT_LT(clock.slept, c.release_ms + 2 * kReplaceWaitMs) << name;
      EXPECT_EQ(Get("LOGTALLY.ASC"), todays_plain_) << name;
      EXPECT_EQ(Get("LOGTALLY.ANS"), todays_coloured_) << name;
    } else {
      EXPECT_EQ(clock.slept, kInUseWaitMs) << name;
      ASSERT_EQ(run.errors.size(), 2u) << name;
      EXPECT_EQ(run.errors[1], "logtally: cannot replace " + shown +
                                   ": another program kept it open for 2 minutes (a caller reading the "
                                   "bulletin, a viewer); yesterday's bulletin is left as it was: run again once it is "
                                   "closed (error 32)")
          << name;
      EXPECT_EQ(Get("LOGTALLY.ASC"), "yesterday's plain") << name;
      EXPECT_EQ(Get("LOGTALLY.ANS"), "yesterday's coloured") << name;
    }
    EXPECT_EQ(Leftovers(), std::vector<std::string>()) << name;
  }
}

TEST_F(BulletinInUseTest, AReadOnlyBulletinIsRefusedWithTheCommandThatClearsIt) {
  ASSERT_TRUE(::SetFileAttributesW(Report("LOGTALLY.ASC").c_str(), FILE_ATTRIBUTE_READONLY));
  ReleasingClock clock(nullptr, 0);
  Outcome run = Run(clock);
  EXPECT_EQ(run.code, kDosAccessDenied);
  std::string shown = WideToUtf8(Report("LOGTALLY.ASC"));
  std::string quoted = shown.find(' ') == std::string::npos ? shown : "\"" + shown + "\"";
  EXPECT_EQ(run.errors, std::vector<std::string>{"logtally: cannot replace " + shown + ": it is read-only; attrib -r " +
                                                 quoted + " clears that (error 5)"});
  EXPECT_TRUE(clock.sleeps_ms.empty());
  EXPECT_EQ(Get("LOGTALLY.ASC"), "yesterday's plain");
  EXPECT_EQ(Get("LOGTALLY.ANS"), "yesterday's coloured");
  EXPECT_EQ(Leftovers(), std::vector<std::string>());
}

}  // namespace
}  // namespace logtally
