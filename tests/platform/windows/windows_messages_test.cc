// The lines a Windows sysop reads: names that are not ASCII come out as
// UTF-8 (the console takes them through its wide call), spelt as the file
// system keeps them, on standard error and in --check alike.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>

#include "base/exit_code.h"
#include "platform/dos_path.h"
#include "platform/windows/wide_text.h"
#include "platform/windows/windows_files.h"
#include "platform/windows/windows_host.h"
#include "run/program_run.h"
#include "run/setup_check.h"
#include "sample_bbs.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

// True when `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text) {
  return text.empty() || ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                               int(text.size()), nullptr, 0) > 0;
}

// The sample BBS in a folder named "Müller": 0x81 in code page 437, as the
// program holds names; U+00FC on the disk; C3 BC in a message.
class WindowsMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("logtally_messages_" + std::to_string(::GetCurrentProcessId())) / L"M\u00fcller";
    std::filesystem::remove_all(root_.parent_path());
    for (const records::SampleFile& file : records::SampleBbs(2026, 12, 24)) {
      std::filesystem::path path = root_ / file.path;
      std::filesystem::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << file.bytes;
    }
    Set(L"LOGTALLY_DRIVE_C", root_.wstring());
    Set(L"LOGTALLY", L"C:\\RA");
    Set(L"DB", L"C:\\DB");
  }
  void TearDown() override {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it)
      ::SetEnvironmentVariableW(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
    std::filesystem::remove_all(root_.parent_path());
  }

  void Set(const wchar_t* name, const std::wstring& value) {
    wchar_t old[32768];
    DWORD n = ::GetEnvironmentVariableW(name, old, 32768);
    saved_.emplace_back(name, n > 0 ? std::optional<std::wstring>(std::wstring(old, n)) : std::nullopt);
    ::SetEnvironmentVariableW(name, value.empty() ? nullptr : value.c_str());
  }

  std::string Dos(const std::filesystem::path& path) const { return WideToCp437(path.wstring()); }
  std::string Utf8(const std::filesystem::path& path) const { return WideToUtf8(path.wstring()); }

  // What a run or a check writes, on the Windows host's environment and
  // files; drive X: from LOGTALLY_DRIVE_X, as the program maps it.
  struct Outcome {
    int code;
    std::vector<std::string> output;
    std::vector<std::string> errors;
    std::string all;
  };
  Outcome Run(bool check) {
    WindowsEnvironment env;
    WindowsFileSystem files([&env](char drive) { return env.Get(std::string(kDriveVariable) + drive); });
    FakeClock clock;
    RecordingConsole console;
    Platform platform{env, files, clock, console};
    Outcome outcome;
    outcome.code = check ? CheckSetup(platform, {}) : RunProgram(platform, kStandardTitles);
    outcome.output = console.output_lines;
    outcome.errors = console.error_lines;
    for (const std::string& line : outcome.output) outcome.all += line + "\n";
    for (const std::string& line : outcome.errors) outcome.all += line + "\n";
    return outcome;
  }

  std::filesystem::path root_;
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved_;
};

TEST_F(WindowsMessagesTest, TheCheckOfAMappedDrive) {
  // The nodelist index written in lower case, as some tools write it: the
  // host path gives the name as it is on the disk.
  std::filesystem::path index = root_ / "RA" / "NODELIST" / "NODEIDX.RA";
  std::string bytes;
  {
    std::ifstream in(index, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::remove(index);
  std::ofstream(index.parent_path() / "nodeidx.ra", std::ios::binary) << bytes;
  Outcome check = Run(true);
  EXPECT_EQ(check.code, 0) << check.all;
  for (const std::string& line : check.output) EXPECT_TRUE(IsUtf8(line)) << line;
  std::string drive = Utf8(root_);
  for (std::string line : {
           "Drive C: is " + drive + " (from LOGTALLY_DRIVE_C)\n",
           "CONFIG.RA: C:\\RA\\CONFIG.RA (host path " + drive + "\\RA\\CONFIG.RA), 6331 bytes\n",
           "NODEIDX.RA: C:\\RA\\NODELIST\\NODEIDX.RA (host path " + drive + "\\RA\\NODELIST\\nodeidx.ra), ",
           "LASTCALL.BBS: C:\\RA\\LASTCALL.BBS (host path " + drive + "\\RA\\LASTCALL.BBS), ",
       })
    EXPECT_NE(check.all.find(line), std::string::npos) << line << " in\n" << check.all;
  EXPECT_NE(drive.find("M\xC3\xBCller"), std::string::npos) << drive;
}

TEST_F(WindowsMessagesTest, TheCheckOfWindowsOwnDrive) {
  // No mapping: the folders are Windows paths as they stand.
  Set(L"LOGTALLY_DRIVE_C", L"");
  Set(L"LOGTALLY", (root_ / "RA").wstring());
  Set(L"DB", (root_ / "DB").wstring());
  Outcome check = Run(true);
  for (const std::string& line : check.output) EXPECT_TRUE(IsUtf8(line)) << line;
  std::string letter = Utf8(root_).substr(0, 2);
  EXPECT_NE(check.all.find("Drive " + letter + " is " + letter + "\\ (Windows' own drive)\n"), std::string::npos)
      << check.all;
  EXPECT_NE(check.all.find("RemoteAccess directory: " + Utf8(root_ / "RA") + "\\ (host path " +
                           Utf8(root_ / "RA") + "\\), from the variable LOGTALLY\n"),
            std::string::npos)
      << check.all;
}

TEST_F(WindowsMessagesTest, TheLineOnStandardErrorOfAStop) {
  // The directory LOGTALLY names is not there: the line names it from the
  // variable and from the host, both in UTF-8.
  Set(L"LOGTALLY_DRIVE_C", L"");
  Set(L"LOGTALLY", (root_ / "NONE").wstring());
  Outcome missing = Run(false);
  EXPECT_EQ(missing.code, kExitConfigUnusable);
  ASSERT_EQ(missing.errors.size(), 1u) << missing.all;
  EXPECT_TRUE(IsUtf8(missing.errors[0])) << missing.errors[0];
  EXPECT_EQ(missing.errors[0], "logtally: the directory " + Utf8(root_ / "NONE") +
                                   " does not exist (CONFIG.RA is looked for in " + Utf8(root_ / "NONE") +
                                   ", from LOGTALLY): set LOGTALLY to the DOS directory that holds "
                                   "CONFIG.RA (error 244)");

  // A failure the run does not check: the host's message, the file spelt
  // as on the disk.
  Set(L"LOGTALLY_DRIVE_C", root_.wstring());
  Set(L"LOGTALLY", L"C:\\RA");
  std::filesystem::resize_file(root_ / "RA" / "LASTCALL.BBS", 117);
  Outcome short_record = Run(false);
  EXPECT_EQ(short_record.code, kDosReadError);
  ASSERT_EQ(short_record.errors.size(), 1u) << short_record.all;
  EXPECT_EQ(short_record.errors[0], "logtally: cannot read " + Utf8(root_ / "RA" / "LASTCALL.BBS") +
                                        ": file ends inside a record: the file is cut short, or another "
                                        "program is still writing it: run again once it is whole (error 100)");
}

}  // namespace
}  // namespace logtally
