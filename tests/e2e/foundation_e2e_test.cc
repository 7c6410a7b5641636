// The real program on a BBS tree on disk: how it finds RemoteAccess and
// D'Bridge, reads CONFIG.RA, and ends, seen in its plain console lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sample_bbs.h"
#include "support/fatal_text.h"
#include "support/run_binary.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

constexpr char kBanner[] =
    "\nLOGTALLY \xC2\xB7 RemoteAccess(tm) & D'Bridge(tm) Calls Today! \xC2\xB7 Version 3.50\n";

class FoundationEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    InstallTree(tree_, records::SampleBbs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday), "c/");
  }

  BinaryResult Run(std::vector<std::string> env, const char* binary = LOGTALLY_BINARY) {
    BinaryRun run;
    run.binary = binary;
    run.env = std::move(env);
    run.env.push_back("LOGTALLY_DRIVE_C=" + tree_.path() + "/c");
    run.cwd = tree_.path();
    BinaryResult result = RunBinary(run);
    EXPECT_EQ(result.failure, "");
    return result;
  }

  TempDir tree_;
};

TEST_F(FoundationEndToEndTest, PlainConsoleLinesAndExitCodes) {
  struct Case {
    const char* name;
    std::vector<std::string> env;
    int exit_code;
    std::string begins;  // the plain console text begins so
    std::string err;     // standard error, whole
  } cases[] = {
      {"complete run", {"LOGTALLY=C:\\RA", "DB=C:\\DB"}, 0, std::string(kBanner) + "\nInitialising....\n", ""},
      {"nothing found", {"PATH=/usr/bin:/bin"}, 242,
       std::string(kBanner) + FatalText(kExitNoDBridgeDirectory),
       "logtally: neither CONFIG.RA nor the D'Bridge directory was found: set LOGTALLY to the DOS directory of "
       "CONFIG.RA and DB to that of DBRIDGE.DL1 and DBRIDGE.DL2, for example LOGTALLY=C:\\RA DB=C:\\DB (error 242)\n"},
      {"no RemoteAccess", {"DB=C:\\DB"}, 241,
       std::string(kBanner) + FatalText(kExitNoRaDirectory),
       "logtally: CONFIG.RA was not found: LOGTALLY and RA are not set and no directory on the PATH holds it; set "
       "LOGTALLY to its DOS directory, for example LOGTALLY=C:\\RA (error 241)\n"},
      {"no CONFIG.RA there", {"LOGTALLY=C:\\DB", "DB=C:\\DB"}, 244,
       std::string(kBanner) + "\nInitialising....\n" + FatalText(kExitConfigUnusable),
       "logtally: " + tree_.path() + "/c/DB/CONFIG.RA does not exist (CONFIG.RA is looked for in C:\\DB, from "
       "LOGTALLY): set LOGTALLY to the DOS directory that holds CONFIG.RA (error 244)\n"},
      {"unmapped drive", {"LOGTALLY=E:\\RA", "DB=C:\\DB"}, 244, std::string(kBanner) + "\nInitialising....\n",
       "logtally: drive E: is not mapped (CONFIG.RA is looked for in E:\\RA): set LOGTALLY_DRIVE_E to the host "
       "directory of E: (error 244)\n"},
      {"'~' in the drive", {"LOGTALLY_DRIVE_D=~/.dosemu/drive_c", "LOGTALLY=D:\\RA", "DB=C:\\DB"}, 244,
       std::string(kBanner) + "\nInitialising....\n",
       "logtally: '~' in LOGTALLY_DRIVE_D is not expanded by cron (CONFIG.RA is looked for in D:\\RA): write the "
       "full path (error 244)\n"},
      {"Config.Ra and Dbridge.Prm on the PATH", {"PATH=/usr/bin:" + tree_.path() + "/c/RA:" + tree_.path() + "/c/DB"},
       0, std::string(kBanner) + "\nInitialising....\n", ""},
  };
  tree_.WriteFile("c/DB/DBRIDGE.PRM", "");
  for (const Case& c : cases) {
    BinaryResult result = Run(c.env);
    EXPECT_EQ(result.exit_code, c.exit_code) << c.name << "\n" << result.out << result.err;
    EXPECT_EQ(result.out.substr(0, c.begins.size()), c.begins) << c.name;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "plain lines have no escape: " << c.name;
    // A stop says on standard error what to fix, with the real host's paths.
    EXPECT_EQ(result.err, c.err) << c.name;
    if (c.exit_code == 0) {
      EXPECT_EQ(result.out.substr(result.out.size() - 2), "\n\n") << "the run ends with an empty line";
    }
  }
}

TEST_F(FoundationEndToEndTest, MissingConfigTakesThreeQuarterSecondWaits) {
  // The three 250 ms waits are real sleeps in the real program: the run lasts
  // at least their sum. (A lower bound only: no upper bound on the machine's speed.)
  auto start = std::chrono::steady_clock::now();
  BinaryResult result = Run({"LOGTALLY=C:\\DB", "DB=C:\\DB"});
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(result.exit_code, 244);
  EXPECT_GE(took, std::chrono::milliseconds(750));
}

TEST_F(FoundationEndToEndTest, The286BuildDiffersOnlyInItsTitles) {
  BinaryResult result = Run({"LOGTALLY=C:\\RA", "DB=C:\\DB"}, LOGTALLY286_BINARY);
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out.rfind("\nLOGTALLY/286 \xC2\xB7 RemoteAccess(tm)", 0), 0u) << result.out;
}

TEST_F(FoundationEndToEndTest, AnUncheckedFailureIsOneLineOnStandardError) {
  tree_.WriteFile("c/RA/LASTCALL.BBS", std::string(118 + 5, 'x'));
  BinaryResult result = Run({"LOGTALLY=C:\\RA", "DB=C:\\DB"});
  EXPECT_EQ(result.exit_code, 100);
  EXPECT_EQ(result.err, "logtally: cannot read " + tree_.path() +
                            "/c/RA/LASTCALL.BBS: file ends inside a record: the file is cut short, or another "
                            "program is still writing it: run again once it is whole (error 100)\n");
}

}  // namespace
}  // namespace logtally
