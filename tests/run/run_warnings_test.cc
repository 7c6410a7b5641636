// What a run says about a BBS that lacks something, and where a look for a
// file that fails is no missing file: a run that makes a bulletin short of
// what the BBS has ends with 0 and a warning line for each thing missing;
// a look the host cannot answer stops the run with its own number, never
// with the code of a missing file.

#include <gtest/gtest.h>

#include <functional>

#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

struct WarningCase {
  const char* name;
  std::function<void(FakePlatform&)> arrange;
  int exit_code;
  std::string line;  // in a warning (exit 0) or in the one line of the stop
};

// What the line of a stop on a DOS error says to do.
const std::string kDamaged = "the disk or the file is damaged: check the disk (dmesg names the device), then run again";
const std::string kMoreFiles = "let the run open more files (ulimit -n), or end the programs that hold many open";

Status Failure(int dos_error, const char* what) {
  return Status::Error(dos_error, std::string(what) + " (error " + std::to_string(dos_error) + ")");
}

MemoryFileSystem::Node& NodeOf(FakePlatform& fake, const char* host_path) {
  MemoryFileSystem::Node* node = fake.files.Find(host_path);
  if (node == nullptr) throw std::out_of_range(host_path);
  return *node;
}

const WarningCase kCases[] = {
    {"LastCallMissing", [](FakePlatform& f) { (void)f.files.Remove("C:\\RA\\LASTCALL.BBS"); }, 0,
     "logtally: warning: no LASTCALL.BBS at /c/RA/Lastcall.Bbs: the callers page is empty; set LastCallPath"},
    {"InboundLogMissing", [](FakePlatform& f) { (void)f.files.Remove("C:\\DB\\DBRIDGE.DL2"); }, 0,
     "logtally: warning: no DBRIDGE.DL2 at /c/DB/Dbridge.Dl2: the page of mail calls received is empty"},
    {"DBridgeDirectoryMissing", [](FakePlatform& f) { f.env.vars["DB"] = "C:\\NODB"; }, 0,
     "logtally: warning: the D'Bridge directory /c/NODB does not exist: the mail pages are empty"},
    {"NodeIndexEmpty", [](FakePlatform& f) { f.files.AddFile("/c/RA/NODELIST/NODEIDX.RA", ""); }, 0,
     "logtally: warning: NODEIDX.RA at /c/RA/NODELIST/NODEIDX.RA holds no entry: every system shows as "
     "\"* Unknown Node *\"; run RANODE.EXE"},
    {"NodelistUnreadable",
     [](FakePlatform& f) {
       NodeOf(f, "/c/RA/NODELIST/NODELIST.001").open_error = Failure(5, "cannot open NODELIST.001: Permission denied");
     },
     0, "NODELIST.001: Permission denied (error 5): its systems show as \"* Unknown Node *\""},
    {"CaseTwins",
     [](FakePlatform& f) { f.files.AddFile("/c/RA/lastcall.bbs", f.files.Bytes("/c/RA/LASTCALL.BBS")); }, 0,
     "logtally: warning: LASTCALL.BBS and lastcall.bbs in /c/RA differ only in letter case; LASTCALL.BBS was "
     "read: remove or rename the other"},
    {"NodelistOpenFails",
     [](FakePlatform& f) {
       NodeOf(f, "/c/RA/NODELIST/NODELIST.001").open_error = Failure(100, "cannot open NODELIST.001: I/O error");
     },
     100, "logtally: cannot open NODELIST.001: I/O error: " + kDamaged + " (error 100)"},
    {"NodeIncLookupFails",
     [](FakePlatform& f) {
       NodeOf(f, "/c/RA/NODELIST/NODEINC.RA").lookup_error = Failure(100, "cannot look up NODEINC.RA: I/O error");
     },
     100, "logtally: cannot look up NODEINC.RA: I/O error: " + kDamaged + " (error 100)"},
    {"NodelistLookupFails",
     [](FakePlatform& f) {
       NodeOf(f, "/c/RA/NODELIST/NODELIST.001").lookup_error = Failure(4, "cannot look up NODELIST.001: Too many");
     },
     4, "logtally: cannot look up NODELIST.001: Too many: " + kMoreFiles + " (error 4)"},
    {"LastCallLookupFails",
     [](FakePlatform& f) {
       NodeOf(f, "/c/RA/LASTCALL.BBS").lookup_error = Failure(100, "cannot look up LASTCALL.BBS: I/O error");
     },
     100, "logtally: cannot look up LASTCALL.BBS: I/O error: " + kDamaged + " (error 100)"},
};

class RunWarningsTest : public testing::TestWithParam<WarningCase> {};

TEST_P(RunWarningsTest, SaysWhatTheBulletinLacksOrStopsOnTheFailure) {
  const WarningCase& c = GetParam();
  FakePlatform fake;
  AddSampleBbs(fake);
  c.arrange(fake);

  int code = RunProgram(fake.platform(), kStandardTitles);

  EXPECT_EQ(code, c.exit_code);
  const std::vector<std::string>& lines = fake.console.error_lines;
  bool found = false;
  for (const std::string& line : lines) found |= line.find(c.line) != std::string::npos;
  EXPECT_TRUE(found) << testing::PrintToString(lines);
  if (c.exit_code == 0) {
    for (const std::string& line : lines) EXPECT_EQ(line.rfind("logtally: warning: ", 0), 0u) << line;
    EXPECT_TRUE(fake.files.Exists("/c/RA/TXT/LOGTALLY.ASC"));
  } else {
    EXPECT_EQ(lines.size(), 1u) << testing::PrintToString(lines);
    EXPECT_FALSE(fake.files.Exists("/c/RA/TXT/LOGTALLY.ASC"));
  }
}

INSTANTIATE_TEST_SUITE_P(Bbs, RunWarningsTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

// A run of a BBS that has everything says nothing on standard error.
TEST(RunWarningsTest, AWholeBbsGivesNoWarning) {
  FakePlatform fake;
  AddSampleBbs(fake);
  EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), 0);
  EXPECT_EQ(fake.console.error_lines, std::vector<std::string>());
}

}  // namespace
}  // namespace logtally
