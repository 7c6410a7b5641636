// The set-up check on the sample BBS and on the sample with one thing wrong
// in turn: the exit code a run would end with, a line that says what to
// change, and nothing written, deleted or drawn.

#include "run/setup_check.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/exit_code.h"
#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

struct CheckCase {
  const char* name;
  std::function<void(FakePlatform&)> change;
  int exit_code;
  // A line that holds this text; for a problem, the line starts "PROBLEM: ".
  const char* line;
  bool problem;
};

std::ostream& operator<<(std::ostream& os, const CheckCase& c) { return os << c.name; }

MemoryFileSystem::Node& Node(FakePlatform& fake, const std::string& path) {
  MemoryFileSystem::Node* node = fake.files.Find(path);
  if (node == nullptr) ADD_FAILURE() << path << " is not in the sample";
  static MemoryFileSystem::Node none;
  return node != nullptr ? *node : none;
}

// Sets byte `at` of CONFIG.RA.
std::function<void(FakePlatform&)> ConfigByte(size_t at, char value) {
  return [at, value](FakePlatform& fake) { Node(fake, "/c/RA/CONFIG.RA").bytes[at] = value; };
}

std::function<void(FakePlatform&)> Remove(const char* path) {
  return [path](FakePlatform& fake) { ASSERT_TRUE(fake.files.Remove(path).ok()) << path; };
}

std::function<void(FakePlatform&)> Locked(const char* path) {
  return [path](FakePlatform& fake) { Node(fake, path).locked_for_attempts = 100; };
}

const CheckCase kCases[] = {
    {"all_in_place", [](FakePlatform&) {}, 0, "All is in place: a run would end with exit code 0.", false},
    {"no_directory_found",
     [](FakePlatform& fake) {
       fake.env.vars.erase("LOGTALLY");
       fake.env.vars.erase("DB");
     },
     242, "the D'Bridge directory was not found: set DB to the directory of DBRIDGE.DL1", true},
    {"no_remoteaccess_directory", [](FakePlatform& fake) { fake.env.vars.erase("LOGTALLY"); }, 241,
     "the RemoteAccess directory was not found: set LOGTALLY to the directory of CONFIG.RA", true},
    {"drive_not_mapped",
     [](FakePlatform& fake) {
       fake.files.drives.erase('C');
       fake.env.vars.erase("LOGTALLY_DRIVE_C");
     },
     244, "drive C: has no LOGTALLY_DRIVE_C; set it to the host directory that is C: to the BBS", true},
    {"drive_directory_missing",
     [](FakePlatform& fake) {
       fake.files.drives['C'] = "/nowhere";
       fake.env.vars["LOGTALLY_DRIVE_C"] = "/nowhere";
     },
     244, "drive C: cannot list /nowhere/", true},
    {"drive_with_a_tilde",
     [](FakePlatform& fake) {
       fake.files.drives['C'] = "~/bbs";
       fake.env.vars["LOGTALLY_DRIVE_C"] = "~/bbs";
     },
     244, "('~' is not expanded here, as cron does not: write the full path)", true},
    {"config_missing", Remove("/c/RA/CONFIG.RA"), 244, "no CONFIG.RA at C:\\RA\\CONFIG.RA (host path /c/RA/CONFIG.RA)", true},
    {"config_of_remoteaccess_1",
     [](FakePlatform& fake) { Node(fake, "/c/RA/CONFIG.RA").bytes.resize(3191); }, 244,
     "CONFIG.RA is 3191 bytes, the size of RemoteAccess 1.x's; a run reads the 6331 bytes of RemoteAccess 2.x's: "
     "point LOGTALLY at the CONFIG.RA of RemoteAccess 2.x",
     true},
    {"config_short", [](FakePlatform& fake) { Node(fake, "/c/RA/CONFIG.RA").bytes.resize(6330); }, 244,
     "CONFIG.RA is 6330 bytes, shorter than the 6331", true},
    {"config_locked", Locked("/c/RA/CONFIG.RA"), 244, "CONFIG.RA did not open in 3 attempts", true},
    {"nodeinc_missing", Remove("/c/RA/NODELIST/NODEINC.RA"), 245, "no NODEINC.RA at C:\\RA\\NODELIST\\NODEINC.RA", true},
    {"nodeidx_missing", Remove("/c/RA/NODELIST/NODEIDX.RA"), 246, "no NODEIDX.RA at", true},
    {"nodeinc_locked", Locked("/c/RA/NODELIST/NODEINC.RA"), 247, "NODEINC.RA did not open in 3 attempts", true},
    {"nodeidx_locked", Locked("/c/RA/NODELIST/NODEIDX.RA"), 248, "NODEIDX.RA did not open in 3 attempts", true},
    {"nodeidx_cut_in_a_record",
     [](FakePlatform& fake) { Node(fake, "/c/RA/NODELIST/NODEIDX.RA").bytes.pop_back(); }, 100,
     "NODEIDX.RA ends inside a record", true},
    {"nodelist_missing", Remove("/c/RA/NODELIST/NODELIST.001"), 10,
     "NODELIST.001, named in NODEINC.RA, is not at C:\\RA\\NODELIST\\NODELIST.001", true},
    {"nodeidx_empty", [](FakePlatform& fake) { Node(fake, "/c/RA/NODELIST/NODEIDX.RA").bytes.clear(); }, 0,
     "NODEIDX.RA holds no entry: every system would show as \"* Unknown Node *\"", true},
    {"nodelist_unreadable",
     [](FakePlatform& fake) {
       Node(fake, "/c/RA/NODELIST/NODELIST.001").open_error = Status::Error(kDosAccessDenied, "cannot open NODELIST.001: Permission denied (error 5)");
     },
     0, "cannot open NODELIST.001: Permission denied (error 5): its systems would show as \"* Unknown Node *\"", true},
    {"lastcall_missing", Remove("/c/RA/LASTCALL.BBS"), 0, "no LASTCALL.BBS at C:\\RA\\Lastcall.Bbs", true},
    {"lastcall_locked", Locked("/c/RA/LASTCALL.BBS"), 250, "LASTCALL.BBS did not open in 3 attempts", true},
    // A name that is no file: the check says what the run's stop says.
    {"lastcall_named_pipe", [](FakePlatform& fake) { Node(fake, "/c/RA/LASTCALL.BBS").kind = FileKind::kNamedPipe; },
     250, "is a named pipe, not a file: a run stops there; put the file itself in its place", true},
    {"lastcall_cut_in_a_record", [](FakePlatform& fake) { Node(fake, "/c/RA/LASTCALL.BBS").bytes.pop_back(); },
     100, "file ends inside a record (error 100): a run stops there; cut LASTCALL.BBS", true},
    {"exclude_sysop_2", ConfigByte(1490, 2), 0, "the exclude-sysop flag of CONFIG.RA is 2", true},
    {"outbound_log_missing", Remove("/c/DB/DBRIDGE.DL1"), 0,
     "no DBRIDGE.DL1 at C:\\DB\\Dbridge.Dl1 (host path /c/DB/Dbridge.Dl1): the page of mail calls made would be empty",
     true},
    {"inbound_log_missing", Remove("/c/DB/DBRIDGE.DL2"), 0, "no DBRIDGE.DL2 at", true},
    {"outbound_log_locked", Locked("/c/DB/DBRIDGE.DL1"), 250, "DBRIDGE.DL1 did not open in 3 attempts", true},
    {"outbound_log_device", [](FakePlatform& fake) { Node(fake, "/c/DB/DBRIDGE.DL1").kind = FileKind::kDevice; },
     250, "is a device, not a file: a run stops there; put the file itself in its place", true},
    {"dbridge_directory_missing", [](FakePlatform& fake) { fake.env.vars["DB"] = "C:\\NODB"; }, 0,
     "the D'Bridge directory C:\\NODB\\: cannot list /c/NODB/", true},
    {"dbridge_directory_unreadable",
     [](FakePlatform& fake) {
       Node(fake, "/c/DB").open_error = Status::Error(kDosAccessDenied, "cannot list /c/DB/: Permission denied (error 5)");
     },
     0, "a log there is found only when its name is spelt Dbridge.Dl1 or Dbridge.Dl2: let the user of the run read the directory", true},
    // An empty ReportPath is the root of the current drive: of C: when the
    // run starts on C:, of no drive from a directory outside them.
    {"report_path_empty",
     [](FakePlatform& fake) {
       ConfigByte(812, 0)(fake);
       fake.files.cwd = "/c/RA";
     },
     0,
     "the report directory (ReportPath) of CONFIG.RA is empty: the bulletin would go to the root directory of the "
     "current drive, \\ (host path /c/); set ReportPath",
     true},
    {"report_path_empty_outside_the_drives", ConfigByte(812, 0), 3,
     "the report directory (ReportPath) of CONFIG.RA is empty: the root directory of the current drive, and no "
     "drive holds the current directory /cwd, and a path that starts with \\ is on the current drive, so a run "
     "finds no directory for the bulletin; start logtally in the directory of a drive, or set ReportPath",
     true},
    {"report_directory_missing", ConfigByte(812 + 9, 'X'), 3, "the report directory C:\\RA\\TXX: cannot list", true},
    // Held by another run, or by any program: the run would wait, then end
    // with 32.
    {"report_directory_locked", [](FakePlatform& fake) { fake.files.busy_for_attempts["/c/RA/TXT"] = 1000000; }, 32,
     "the report directory C:\\RA\\TXT\\ (host path /c/RA/TXT/) is locked now, by another LOGTALLY run or by "
     "another program (fuser -v /c/RA/TXT/ names it): a run would wait 30 seconds for it and then end with 32",
     true},
    {"report_directory_read_only", [](FakePlatform& fake) { Node(fake, "/c/RA/TXT").read_only = true; }, 5,
     "may not be written by this user", true},
    {"report_file_read_only",
     [](FakePlatform& fake) {
       fake.files.AddFile("/c/RA/TXT/logtally.asc", "yesterday");
       Node(fake, "/c/RA/TXT/logtally.asc").read_only = true;
     },
     5, "C:\\RA\\TXT\\LOGTALLY.ASC (host path /c/RA/TXT/logtally.asc) may not be written", true},
    {"two_names_for_lastcall", [](FakePlatform& fake) { fake.files.AddFile("/c/RA/lastcall.bbs", ""); }, 0,
     "LASTCALL.BBS and lastcall.bbs in C:\\RA\\ (host path /c/RA/) differ only in letter case; a run reads "
     "LASTCALL.BBS",
     true},
};

class SetupCheckTest : public testing::TestWithParam<CheckCase> {};

TEST_P(SetupCheckTest, EndsWithTheRunsCodeAndSaysWhatToChange) {
  const CheckCase& c = GetParam();
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.env.vars["LOGTALLY_DRIVE_C"] = "/c";
  fake.files.AddFile("/cwd/LOGTALLY.$1$", "scratch");
  c.change(fake);
  if (testing::Test::HasFatalFailure()) return;
  fake.files.removed.clear();

  int code = CheckSetup(fake.platform(), {});

  EXPECT_EQ(code, c.exit_code);
  const std::vector<std::string>& lines = fake.console.output_lines;
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().find("a run would end with exit code " + std::to_string(c.exit_code) + "."),
            lines.back().size() - 32 - std::to_string(c.exit_code).size())
      << lines.back();
  bool found = false;
  int problems = 0;
  for (const std::string& line : lines) {
    bool problem = line.rfind("PROBLEM: ", 0) == 0;
    problems += problem;
    if (line.find(c.line) != std::string::npos && problem == c.problem) found = true;
  }
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  EXPECT_TRUE(found) << "no " << (c.problem ? "problem " : "") << "line with \"" << c.line << "\" in\n" << all;
  EXPECT_EQ(problems == 0, !c.problem) << all;
  // Nothing written, deleted or drawn; every file closed.
  EXPECT_TRUE(fake.files.created.empty());
  EXPECT_TRUE(fake.files.removed.empty());
  EXPECT_TRUE(fake.files.Exists("/cwd/LOGTALLY.$1$"));
  EXPECT_TRUE(fake.console.pieces.empty());
  EXPECT_TRUE(fake.console.events.empty());
  EXPECT_EQ(fake.files.open_files, 0);
}

INSTANTIATE_TEST_SUITE_P(SampleBbs, SetupCheckTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

// The check's exit code is the run's: the cases that stop a run stop it with
// the code the check gave.
TEST(SetupCheckAgreesWithTheRun, OnEveryCase) {
  for (const CheckCase& c : kCases) {
    FakePlatform check;
    AddSampleBbs(check);
    check.env.vars["LOGTALLY_DRIVE_C"] = "/c";
    c.change(check);
    FakePlatform run;
    AddSampleBbs(run);
    run.env.vars["LOGTALLY_DRIVE_C"] = "/c";
    c.change(run);
    EXPECT_EQ(CheckSetup(check.platform(), {}), RunProgram(run.platform(), kStandardTitles)) << c.name;
  }
}

// What the sample's lines say: how each directory was found, CONFIG.RA's
// fields and paths, the index, the callers and the sessions.
TEST(SetupCheckSample, LinesOfTheSample) {
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.env.vars["LOGTALLY_DRIVE_C"] = "/c";
  ASSERT_EQ(CheckSetup(fake.platform(), {}), 0);
  std::string all;
  for (const std::string& line : fake.console.output_lines) all += line + "\n";
  for (const char* line : {
           "Drive C: is /c (from LOGTALLY_DRIVE_C)\n",
           "RemoteAccess directory: C:\\RA\\ (host path /c/RA/), from the variable LOGTALLY\n",
           "D'Bridge directory: C:\\DB\\ (host path /c/DB/), from the variable DB\n",
           "CONFIG.RA: C:\\RA\\CONFIG.RA (host path /c/RA/CONFIG.RA), 6331 bytes\n",
           "  system name: The Sample BBS\n",
           "  sysop: Sam Sysop\n",
           "  exclude sysop: 1 (the sysop's own calls are left out)\n",
           "  report directory (ReportPath): C:\\RA\\TXT (host path /c/RA/TXT/), exists\n",
           "  LASTCALL.BBS directory (LastCallPath): C:\\RA (host path /c/RA/), exists\n",
           "NODEINC.RA: C:\\RA\\NODELIST\\NODEINC.RA (host path /c/RA/NODELIST/NODEINC.RA), 1 nodelist file listed\n",
           "  NODELIST.001: found, ",
           "NODEIDX.RA: C:\\RA\\NODELIST\\NODEIDX.RA (host path /c/RA/NODELIST/NODEIDX.RA), 6 entries\n",
           ", 6 records, 4 callers of today listed\n",
           ", 6 records, 4 sessions of today, 4 of their addresses named by the nodelist\n",
           ", 4 records, 3 sessions of today, 2 of their addresses named by the nodelist\n",
           "Report directory: C:\\RA\\TXT\\ (host path /c/RA/TXT/), can be written\n",
       })
    EXPECT_NE(all.find(line), std::string::npos) << line << " in\n" << all;
}

// LOGTALLY and DB may name host directories: their files are shown as
// host paths, with no DOS "\" in them.
TEST(SetupCheckSample, HostDirectoriesInTheVariablesStayHostPaths) {
  for (const char* ending : {"", "/"}) {
    FakePlatform fake;
    AddSampleBbs(fake);
    fake.env.vars["LOGTALLY_DRIVE_C"] = "/c";
    fake.env.vars["LOGTALLY"] = std::string("/c/RA") + ending;
    fake.env.vars["DB"] = std::string("/c/DB") + ending;
    ASSERT_EQ(CheckSetup(fake.platform(), {}), 0);
    std::string all;
    for (const std::string& line : fake.console.output_lines) all += line + "\n";
    for (const char* line : {
             "RemoteAccess directory: /c/RA/ (host path /c/RA/), from the variable LOGTALLY\n",
             "D'Bridge directory: /c/DB/ (host path /c/DB/), from the variable DB\n",
             "CONFIG.RA: /c/RA/CONFIG.RA (host path /c/RA/CONFIG.RA), 6331 bytes\n",
         })
      EXPECT_NE(all.find(line), std::string::npos) << line << " in\n" << all;
  }
}

TEST(SetupCheckSample, DirectoriesFoundOnThePathAndDrivesFromTheCommandLine) {
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.env.vars.erase("LOGTALLY");
  fake.env.vars.erase("DB");
  fake.files.AddFile("/c/RA/Config.Ra", fake.files.Bytes("/c/RA/CONFIG.RA"));
  ASSERT_TRUE(fake.files.Remove("/c/RA/CONFIG.RA").ok());
  fake.files.AddFile("/c/DB/DBRIDGE.PRM", "");
  fake.env.vars["PATH"] = "/c/RA:/c/DB";
  const std::pair<char, std::string> drives[] = {{'C', "/c"}};
  ASSERT_EQ(CheckSetup(fake.platform(), drives), 0);
  std::string all;
  for (const std::string& line : fake.console.output_lines) all += line + "\n";
  EXPECT_NE(all.find("Drive C: is /c (from --drive C=)\n"), std::string::npos) << all;
  EXPECT_NE(all.find("from Config.Ra found as /c/RA/Config.Ra on the PATH\n"), std::string::npos) << all;
  EXPECT_NE(all.find("from Dbridge.Prm found as /c/DB/Dbridge.Prm on the PATH\n"), std::string::npos) << all;
}

// CONFIG.RA in the current directory: the directory is named, not left
// blank, and the run there reads it.
TEST(SetupCheckSample, ConfigInTheCurrentDirectory) {
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.env.vars.erase("LOGTALLY");
  fake.files.cwd = "/c/RA";
  ASSERT_EQ(CheckSetup(fake.platform(), {}), 0);
  std::string all;
  for (const std::string& line : fake.console.output_lines) all += line + "\n";
  EXPECT_NE(all.find("RemoteAccess directory: the current directory (host path /c/RA), from Config.Ra found as "
                     "Config.Ra in the current directory\n"),
            std::string::npos)
      << all;
}

// On Windows the check writes the run's file names as Windows users write
// them, and a read-only report file is cleared with attrib.
TEST(SetupCheckSample, WindowsNamesAndTheReadOnlyAttribute) {
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.env.vars["LOGTALLY_DRIVE_C"] = "/c";
  fake.env.windows_conventions = true;
  fake.files.AddFile("/c/RA/TXT/LOGTALLY.ASC", "yesterday");
  Node(fake, "/c/RA/TXT/LOGTALLY.ASC").read_only = true;
  EXPECT_EQ(CheckSetup(fake.platform(), {}), kDosAccessDenied);
  std::string all;
  for (const std::string& line : fake.console.output_lines) all += line + "\n";
  for (const char* line : {
           "LASTCALL.BBS: C:\\RA\\LASTCALL.BBS (host path /c/RA/LASTCALL.BBS), 6 records",
           "DBRIDGE.DL1: C:\\DB\\DBRIDGE.DL1 (host path /c/DB/DBRIDGE.DL1), 6 records",
           "PROBLEM: C:\\RA\\TXT\\LOGTALLY.ASC (host path /c/RA/TXT/LOGTALLY.ASC) is read-only: clear "
           "its read-only attribute with attrib -r /c/RA/TXT/LOGTALLY.ASC\n",
       })
    EXPECT_NE(all.find(line), std::string::npos) << line << " in\n" << all;
  EXPECT_EQ(all.find("Lastcall.Bbs"), std::string::npos) << all;
  EXPECT_EQ(all.find("Dbridge.Dl"), std::string::npos) << all;
}

}  // namespace
}  // namespace logtally
