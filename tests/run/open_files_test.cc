// Every file the run opens is closed again, on every way the run can end:
// whole runs over the sample BBS with one input or the report target made
// faulty, in memory, counting the files open at the end.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>

#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

const char* const kInputs[] = {
    "/c/RA/CONFIG.RA",          "/c/RA/LASTCALL.BBS",        "/c/DB/DBRIDGE.DL1",
    "/c/DB/DBRIDGE.DL2",        "/c/RA/NODELIST/NODEINC.RA", "/c/RA/NODELIST/NODEIDX.RA",
    "/c/RA/NODELIST/NODELIST.001"};

struct Damage {
  const char* name;
  std::function<void(MemoryFileSystem&, const std::string&)> apply;
};

const Damage kDamages[] = {
    {"absent", [](MemoryFileSystem& fs, const std::string& path) {
       ASSERT_TRUE(fs.Remove(path.substr(2).insert(0, "C:")).ok());
     }},
    {"directory", [](MemoryFileSystem& fs, const std::string& path) {
       ASSERT_TRUE(fs.Remove(path.substr(2).insert(0, "C:")).ok());
       fs.AddDir(path);
     }},
    {"locked_out", [](MemoryFileSystem& fs, const std::string& path) {
       fs.Find(path)->locked_for_attempts = 3;
     }},
    {"locked_once", [](MemoryFileSystem& fs, const std::string& path) {
       fs.Find(path)->locked_for_attempts = 1;
     }},
    {"not_openable", [](MemoryFileSystem& fs, const std::string& path) {
       fs.Find(path)->open_error = Status::Error(kDosAccessDenied, "denied (error 5)");
     }},
    {"one_byte_short", [](MemoryFileSystem& fs, const std::string& path) {
       std::string& bytes = fs.Find(path)->bytes;
       if (!bytes.empty()) bytes.pop_back();
     }},
    {"one_byte_over", [](MemoryFileSystem& fs, const std::string& path) {
       fs.Find(path)->bytes += 'x';
     }},
    {"random", [](MemoryFileSystem& fs, const std::string& path) {
       std::mt19937 random(uint32_t(path.size()));
       for (char& b : fs.Find(path)->bytes) b = char(random());
     }},
};

bool Fatal(int code) { return code == 10 || (code >= 241 && code <= 250); }

void ExpectCleanEnd(FakePlatform& fake, int code, const std::map<std::string, std::string>& before) {
  EXPECT_EQ(fake.files.open_files, 0) << "exit " << code;
  static const std::set<int> kCodes = {0, 10, 241, 242, 244, 245, 246, 247, 248, 250,
                                       2, 3,  4,   5,   100, 101, 103};
  EXPECT_EQ(kCodes.count(code), 1u) << "exit " << code;
  if (Fatal(code)) {
    EXPECT_TRUE(fake.files.created.empty());
  }
  for (const auto& [path, bytes] : before) {
    MemoryFileSystem::Node* node = fake.files.Find(path);
    ASSERT_NE(node, nullptr) << path;
    EXPECT_EQ(node->bytes, bytes) << path;
  }
  ASSERT_FALSE(fake.console.events.empty());
  EXPECT_EQ(fake.console.events.back(), "cursor");
}

std::map<std::string, std::string> Snapshot(FakePlatform& fake) {
  std::map<std::string, std::string> bytes;
  for (const char* path : kInputs)
    if (MemoryFileSystem::Node* node = fake.files.Find(path); node && !node->is_dir)
      bytes[path] = node->bytes;
  return bytes;
}

TEST(OpenFilesTest, EveryDamagedInputLeavesNoFileOpen) {
  for (const char* input : kInputs) {
    for (const Damage& damage : kDamages) {
      SCOPED_TRACE(std::string(input) + " " + damage.name);
      FakePlatform fake;
      AddSampleBbs(fake);
      damage.apply(fake.files, input);
      auto before = Snapshot(fake);
      int code = RunProgram(fake.platform(), kStandardTitles);
      ExpectCleanEnd(fake, code, before);
    }
  }
}

TEST(OpenFilesTest, EveryFailingReportLeavesNoFileOpen) {
  const std::pair<const char*, std::function<void(MemoryFileSystem&)>> kReportFaults[] = {
      {"ascii full at once", [](MemoryFileSystem& fs) {
         fs.AddFile("/c/RA/TXT/LOGTALLY.ASC", "");
         fs.Find("/c/RA/TXT/LOGTALLY.ASC")->capacity = 0;
       }},
      {"ansi full inside a page", [](MemoryFileSystem& fs) {
         fs.AddFile("/c/RA/TXT/LOGTALLY.ANS", "");
         fs.Find("/c/RA/TXT/LOGTALLY.ANS")->capacity = 700;
       }},
      {"ansi not creatable", [](MemoryFileSystem& fs) {
         fs.AddFile("/c/RA/TXT/LOGTALLY.ANS", "");
         fs.Find("/c/RA/TXT/LOGTALLY.ANS")->open_error = Status::Error(kDosAccessDenied, "(error 5)");
       }},
      {"ascii a directory", [](MemoryFileSystem& fs) { fs.AddDir("/c/RA/TXT/LOGTALLY.ASC"); }},
  };
  for (const auto& [name, apply] : kReportFaults) {
    SCOPED_TRACE(name);
    FakePlatform fake;
    AddSampleBbs(fake);
    apply(fake.files);
    auto before = Snapshot(fake);
    int code = RunProgram(fake.platform(), kStandardTitles);
    ExpectCleanEnd(fake, code, before);
  }
}

TEST(OpenFilesTest, AMissingReportDirectoryLeavesNoFileOpen) {
  // The sample tree without its report directory.
  FakePlatform sample;
  AddSampleBbs(sample);
  FakePlatform fake;
  fake.files.drives = sample.files.drives;
  fake.env.vars = sample.env.vars;
  for (const char* input : kInputs) fake.files.AddFile(input, sample.files.Bytes(input));
  auto before = Snapshot(fake);
  int code = RunProgram(fake.platform(), kStandardTitles);
  ExpectCleanEnd(fake, code, before);
}

}  // namespace
}  // namespace logtally
