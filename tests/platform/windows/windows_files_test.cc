#include "platform/windows/windows_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/file_replacement.h"
#include "base/exit_code.h"
#include "platform/open_with_retries.h"
#include "platform/windows/file_holder.h"
#include "platform/windows/wide_text.h"
#include "run/directories.h"
#include "platform/windows/windows_host.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

// A temporary BBS directory; its DOS path is the host path in code page 437.
class WindowsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("logtally_windows_" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "RA");
    std::ofstream(root_ / "RA" / "CONFIG.RA", std::ios::binary) << "0123456789";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  std::string Dos(const std::filesystem::path& path) const { return WideToCp437(path.wstring()); }
  std::string Config() const { return Dos(root_ / "RA" / "CONFIG.RA"); }

  // Another program's handle on CONFIG.RA with the given access, sharing
  // everything.
  HANDLE OpenAsAnotherProgram(DWORD access) {
    return ::CreateFileW((root_ / "RA" / "CONFIG.RA").wstring().c_str(), access,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  WindowsFileSystem files_{[](char) { return std::optional<std::string>(); }};
  std::filesystem::path root_;
};

TEST_F(WindowsFilesTest, DenyWriteOpenFailsWhileAnotherProgramHasTheFileOpenForWriting) {
  HANDLE writer = OpenAsAnotherProgram(GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);

  std::unique_ptr<InputFile> file;
  Status shared = files_.OpenInput(Config(), ShareMode::kDenyWrite, &file);
  EXPECT_EQ(shared.error_number(), kDosSharingViolation);
  EXPECT_EQ(shared.message(), "cannot open " + Config() +
                                  ": file in use by another program (error 32)");
  // The default sharing does not mind the writer.
  EXPECT_TRUE(files_.OpenInput(Config(), ShareMode::kDenyNone, &file).ok());
  file.reset();

  // Released, the file opens; while LOGTALLY holds it nobody opens it for
  // writing, and readers still may.
  ::CloseHandle(writer);
  ASSERT_TRUE(files_.OpenInput(Config(), ShareMode::kDenyWrite, &file).ok());
  HANDLE late_writer = OpenAsAnotherProgram(GENERIC_WRITE);
  EXPECT_EQ(late_writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), DWORD(ERROR_SHARING_VIOLATION));
  if (late_writer != INVALID_HANDLE_VALUE) ::CloseHandle(late_writer);
  HANDLE reader = OpenAsAnotherProgram(GENERIC_READ);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
  uint8_t bytes[16];
  size_t got = 0;
  ASSERT_TRUE(file->Read(bytes, sizeof bytes, &got).ok());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), got), "0123456789");
}

// Another program's share modes against the run's two ways of opening, with
// the holder in a process of its own.
TEST_F(WindowsFilesTest, AnotherProgramsShareModes) {
  struct Case {
    const char* access;
    const char* share;
    int deny_write;  // the DOS error of the run's deny-write open, 0 for none
    int deny_none;
  } cases[] = {
      {"r", "r", 0, 0},                                        // a reader, as a caller's node
      {"r", "rwd", 0, 0},                                      // a reader sharing everything
      {"rw", "rw", kDosSharingViolation, 0},                   // a writer, as the mailer
      {"w", "rwd", kDosSharingViolation, 0},                   // a writer sharing everything
      {"r", "-", kDosSharingViolation, kDosSharingViolation},  // a reader that shares nothing
  };
  for (const Case& c : cases) {
    FileHolder holder((root_ / "RA" / "CONFIG.RA").wstring(), c.access, c.share);
    ASSERT_TRUE(holder.held()) << c.access << " " << c.share << ": error " << holder.error();
    std::unique_ptr<InputFile> file;
    EXPECT_EQ(files_.OpenInput(Config(), ShareMode::kDenyWrite, &file).error_number(), c.deny_write)
        << c.access << " " << c.share;
    file.reset();
    EXPECT_EQ(files_.OpenInput(Config(), ShareMode::kDenyNone, &file).error_number(), c.deny_none)
        << c.access << " " << c.share;
    file.reset();
    holder.Release();
    EXPECT_TRUE(files_.OpenInput(Config(), ShareMode::kDenyWrite, &file).ok());
  }
}

TEST_F(WindowsFilesTest, OpenRuleRetriesAWriterThatLetsGoBetweenAttempts) {
  HANDLE writer = OpenAsAnotherProgram(GENERIC_WRITE);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  // The writer closes the file during the first wait.
  struct ReleasingClock : FakeClock {
    HANDLE* writer;
    void SleepMs(int ms) override {
      FakeClock::SleepMs(ms);
      if (*writer != INVALID_HANDLE_VALUE) ::CloseHandle(*writer);
      *writer = INVALID_HANDLE_VALUE;
    }
  } clock;
  clock.writer = &writer;
  FakeEnvironment env;
  RecordingConsole console;
  Platform platform{env, files_, clock, console};
  std::unique_ptr<InputFile> file;
  EXPECT_TRUE(OpenWithRetries(platform, Config(), 100, kExitConfigUnusable, &file).ok());
  EXPECT_EQ(clock.sleeps_ms.size(), 1u);
}

TEST_F(WindowsFilesTest, ALockedRangeReadsAsAccessDenied) {
  HANDLE locker = OpenAsAnotherProgram(GENERIC_READ | GENERIC_WRITE);
  ASSERT_NE(locker, INVALID_HANDLE_VALUE);
  OVERLAPPED at_start = {};
  ASSERT_TRUE(::LockFileEx(locker, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 10, 0,
                           &at_start));
  HANDLE probe = OpenAsAnotherProgram(GENERIC_READ);
  char byte;
  DWORD n = 0;
  bool enforced = !::ReadFile(probe, &byte, 1, &n, nullptr);
  ::CloseHandle(probe);
  if (!enforced) {
    ::CloseHandle(locker);
    GTEST_SKIP() << "this host (wine) does not enforce byte-range locks on reads";
  }
  std::unique_ptr<InputFile> file;
  ASSERT_TRUE(files_.OpenInput(Config(), ShareMode::kDenyNone, &file).ok());
  uint8_t bytes[10];
  size_t got = 0;
  Status read = file->Read(bytes, sizeof bytes, &got);
  EXPECT_EQ(read.error_number(), kDosSharingViolation) << read.message();
  ::UnlockFileEx(locker, 0, 10, 0, &at_start);
  ::CloseHandle(locker);
}

TEST_F(WindowsFilesTest, DevicesAndDirectoriesAreNotFiles) {
  std::unique_ptr<InputFile> file;
  EXPECT_EQ(files_.OpenInput("NUL", ShareMode::kDenyWrite, &file).error_number(), kDosAccessDenied);
  EXPECT_EQ(files_.OpenInput(Dos(root_ / "RA" / "NUL"), ShareMode::kDenyNone, &file).error_number(),
            kDosAccessDenied);
  EXPECT_FALSE(files_.OpenInput("CON", ShareMode::kDenyWrite, &file).ok());
  EXPECT_FALSE(files_.IsFile(Dos(root_ / "RA")).is_file());
  EXPECT_EQ(files_.OpenInput(Dos(root_ / "RA"), ShareMode::kDenyWrite, &file).error_number(),
            kDosAccessDenied);
  EXPECT_EQ(files_.Remove(Dos(root_ / "RA")).error_number(), kDosAccessDenied);
}

TEST_F(WindowsFilesTest, NulInANameAndRemoving) {
  // A name with a NUL would end early and name another file.
  OutputTarget target;
  std::unique_ptr<DirectoryLock> lock;
  std::string with_nul = Config() + std::string("\0.ASC", 5);
  EXPECT_EQ(files_.ResolveOutput(with_nul, &target).error_number(), kDosPathNotFound);
  EXPECT_EQ(files_.Remove(with_nul).error_number(), kDosFileNotFound);
  EXPECT_EQ(files_.LockDirectory(Dos(root_ / "RA") + std::string("\0", 1), &lock).error_number(),
            kDosFileNotFound);
  EXPECT_TRUE(files_.IsFile(Config()).is_file());
  // Looking through it sees the file before the NUL, as DOS would.
  EXPECT_TRUE(files_.IsFile(Config() + std::string("\0", 1)).is_file());
  EXPECT_TRUE(files_.CanWrite(Config() + std::string("\0\\..", 4)));

  EXPECT_TRUE(files_.Remove(Config()).ok());
  EXPECT_EQ(files_.Remove(Config()).error_number(), kDosFileNotFound);
}

TEST_F(WindowsFilesTest, NamesAreCodePage437) {
  // 0x82 is "é" in code page 437, U+00E9 on Windows.
  {
    struct NoWaits : Clock {
      CivilDate Today() override { return {2026, 12, 22}; }
      LocalTime Now() override { return {{2026, 12, 22}, 23, 55}; }
      void SleepMs(int) override {}
    } clock;
    FileReplacement replacement(files_, clock);
    OutputFile* out = nullptr;
    ASSERT_TRUE(replacement.Add(Dos(root_ / "RA") + "\\CAF\x82.BBS", &out).ok());
    ASSERT_TRUE(replacement.Commit().ok());
  }
  EXPECT_TRUE(std::filesystem::exists(root_ / "RA" / L"CAF\u00e9.BBS"));
  EXPECT_TRUE(files_.IsFile(Dos(root_ / "RA") + "\\caf\x82.bbs").is_file());
  EXPECT_EQ(WideToCp437(L"CAF\u00e9 \u2592 \u4e2d"), "CAF\x82 \xB1 ?");
}

TEST_F(WindowsFilesTest, MappedDrivesStartInTheirDirectory) {
  std::string root = Dos(root_);
  WindowsFileSystem mapped([root](char d) -> std::optional<std::string> {
    if (d == 'C') return root;
    return std::nullopt;
  });
  EXPECT_TRUE(mapped.IsFile("C:\\RA\\CONFIG.RA").is_file());
  EXPECT_TRUE(mapped.IsFile("c:\\ra\\config.ra").is_file());
  EXPECT_TRUE(mapped.IsFile("C:RA\\CONFIG.RA").is_file());
  EXPECT_FALSE(mapped.IsFile("C:\\RA").is_file());
  EXPECT_FALSE(mapped.IsFile("").is_file());
  std::unique_ptr<InputFile> file;
  ASSERT_TRUE(mapped.OpenInput("C:\\RA\\CONFIG.RA", ShareMode::kDenyWrite, &file).ok());
  EXPECT_EQ(file->Size(), 10u);
  EXPECT_EQ(file->Name(), root + "\\RA\\CONFIG.RA");
}

TEST_F(WindowsFilesTest, LocateNamesTheFullPathAndWhatIsMissing) {
  std::string root = Dos(root_);
  WindowsFileSystem mapped([root](char d) -> std::optional<std::string> {
    if (d == 'C') return root;
    if (d == 'E') return root + "\\NONE";
    return std::nullopt;
  });
  HostLocation config = mapped.Locate("C:\\RA\\CONFIG.RA");
  EXPECT_EQ(config.host_path, root + "\\RA\\CONFIG.RA");
  EXPECT_EQ(config.absent_directory, "");
  EXPECT_EQ(config.problem, "");

  HostLocation deep = mapped.Locate("C:\\RA\\NODELIST\\NODEIDX.RA");
  EXPECT_EQ(deep.absent_directory, root + "\\RA\\NODELIST");

  HostLocation missing_root = mapped.Locate("E:\\RA\\CONFIG.RA");
  EXPECT_EQ(missing_root.problem, "LOGTALLY_DRIVE_E is " + root + "\\NONE, which does not exist");
  EXPECT_EQ(missing_root.remedy, "set it to the directory of E:");

  // Wine has no drive Q:; neither has a Windows without it.
  HostLocation no_drive = mapped.Locate("Q:\\RA\\CONFIG.RA");
  if (::GetDriveTypeW(L"Q:\\") == DRIVE_NO_ROOT_DIR) {
    EXPECT_EQ(no_drive.problem, "drive Q: does not exist");
    EXPECT_EQ(no_drive.remedy, "set LOGTALLY_DRIVE_Q to the directory of Q:");
    EXPECT_EQ(no_drive.host_path, "");
  }
}

struct HostPathCase {
  const char* dos;
  const char* host;
};

TEST(WindowsHostPathTest, DosPathsAreNativeExceptOnMappedDrives) {
  DriveMap drives = [](char d) -> std::optional<std::string> {
    if (d == 'C') return std::string("D:\\BBS");
    if (d == 'E') return std::string("\\\\SERVER\\SHARE\\");
    if (d == 'F') return std::string("");
    return std::nullopt;
  };
  const HostPathCase cases[] = {
      {"C:\\RA\\CONFIG.RA", "D:\\BBS\\RA\\CONFIG.RA"},
      {"c:\\ra\\config.ra", "D:\\BBS\\ra\\config.ra"},
      {"C:", "D:\\BBS"},
      {"C:\\", "D:\\BBS\\"},
      {"C:CONFIG.RA", "D:\\BBS\\CONFIG.RA"},
      {"E:\\DB\\DBRIDGE.DL1", "\\\\SERVER\\SHARE\\DB\\DBRIDGE.DL1"},
      {"E:DB", "\\\\SERVER\\SHARE\\DB"},
      // A ".." at a mapped drive's root stays there, as on DOS.
      {"C:\\..\\ESCAPE", "D:\\BBS\\ESCAPE"},
      {"C:\\RA\\..\\..\\DB\\DBRIDGE.DL1", "D:\\BBS\\DB\\DBRIDGE.DL1"},
      {"C:..\\RA", "D:\\BBS\\RA"},
      // Unmapped drives, an empty mapping, UNC and relative paths are used
      // as written.
      {"D:\\RA\\CONFIG.RA", "D:\\RA\\CONFIG.RA"},
      {"F:\\RA", "F:\\RA"},
      {"\\\\BBS\\RA\\LASTCALL.BBS", "\\\\BBS\\RA\\LASTCALL.BBS"},
      {"\\RA\\CONFIG.RA", "\\RA\\CONFIG.RA"},
      {"Lastcall.Bbs", "Lastcall.Bbs"},
      {"", "."},
  };
  for (const HostPathCase& c : cases) EXPECT_EQ(NativeHostPath(c.dos, drives), c.host) << c.dos;
}

// The whole search for the two directories on the Windows host: PATH split
// at ";", drive letters kept, the program's own directory tried first.
class WindowsEnvironmentTest : public WindowsFilesTest {
 protected:
  void Set(const wchar_t* name, const std::wstring& value) {
    wchar_t old[32768];
    DWORD n = ::GetEnvironmentVariableW(name, old, 32768);
    saved_.emplace_back(name, n > 0 ? std::optional<std::wstring>(std::wstring(old, n))
                                    : std::nullopt);
    ::SetEnvironmentVariableW(name, value.c_str());
  }
  void TearDown() override {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      ::SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    WindowsFilesTest::TearDown();
  }
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
};

TEST_F(WindowsEnvironmentTest, PathIsSplitAtSemicolons) {
  std::filesystem::create_directories(root_ / "DB");
  std::ofstream(root_ / "DB" / "DBRIDGE.PRM") << "x";
  Set(L"LOGTALLY", L"");
  Set(L"RA", L"");
  Set(L"PATH", L"C:\\NO-SUCH-DIR;;" + (root_ / "DB").wstring() + L"\\;" + (root_ / "RA").wstring());
  WindowsEnvironment env;
  FakeClock clock;
  RecordingConsole console;
  Platform platform{env, files_, clock, console};
  Directories dirs;
  ASSERT_TRUE(LocateDirectories(platform, &dirs).ok());
  EXPECT_EQ(dirs.ra_directory, Dos(root_ / "RA") + "\\");
  EXPECT_EQ(dirs.dbridge_directory, Dos(root_ / "DB") + "\\");
}

TEST_F(WindowsEnvironmentTest, VariablesAndTheProgramDirectory) {
  Set(L"LOGTALLY_TEST_VALUE", L"C:\\CAF\u00e9");
  Set(L"LOGTALLY_TEST_EMPTY", L"");
  WindowsEnvironment env;
  EXPECT_EQ(env.Get("logtally_test_value"), "C:\\CAF\x82");
  // A variable set to nothing is set, and empty.
  EXPECT_EQ(env.Get("LOGTALLY_TEST_EMPTY"), "");
  EXPECT_EQ(env.Get("LOGTALLY_TEST_UNSET_NAME"), std::nullopt);
  std::string long_value(1000, 'x');
  Set(L"LOGTALLY_TEST_LONG", std::wstring(1000, L'x'));
  EXPECT_EQ(env.Get("LOGTALLY_TEST_LONG"), long_value);
  EXPECT_EQ(env.PathListSeparator(), ';');

  std::string own = env.ProgramDirectory();
  ASSERT_FALSE(own.empty());
  EXPECT_EQ(own.back(), '\\');
  wchar_t module[MAX_PATH];
  DWORD n = ::GetModuleFileNameW(nullptr, module, MAX_PATH);
  EXPECT_EQ(own + WideToCp437(std::filesystem::path(std::wstring(module, n)).filename().wstring()),
            WideToCp437(std::wstring(module, n)));
}

// What the set-up check asks: a directory's names, whether a path may be
// written, and a drive given on the command line.
TEST_F(WindowsFilesTest, ListingWriteAccessAndAMappedDrive) {
  std::ofstream(root_ / "RA" / "LASTCALL.BBS", std::ios::binary) << "x";
  std::vector<std::string> names;
  ASSERT_TRUE(files_.ListDirectory(Dos(root_ / "RA"), &names).ok());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"CONFIG.RA", "LASTCALL.BBS"}));
  EXPECT_FALSE(files_.ListDirectory(Dos(root_ / "NONE"), &names).ok());
  EXPECT_TRUE(names.empty());

  EXPECT_TRUE(files_.CanWrite(Dos(root_ / "RA")));
  EXPECT_TRUE(files_.CanWrite(Config()));
  EXPECT_FALSE(files_.CanWrite(Dos(root_ / "NONE")));
  ::SetFileAttributesW((root_ / "RA" / "CONFIG.RA").wstring().c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(files_.CanWrite(Config()));
  ::SetFileAttributesW((root_ / "RA" / "CONFIG.RA").wstring().c_str(), FILE_ATTRIBUTE_NORMAL);

  EXPECT_FALSE(files_.IsFile("Q:\\RA\\CONFIG.RA").is_file());
  files_.MapDrive('Q', Dos(root_));
  EXPECT_TRUE(files_.IsFile("Q:\\RA\\CONFIG.RA").is_file());
  ASSERT_TRUE(files_.ListDirectory("Q:\\RA", &names).ok());
  EXPECT_EQ(names.size(), 2u);
}

}  // namespace
}  // namespace logtally
