// The real program on the sample BBS with and without the report files for
// today's readers: with --also utf8,html,json (or LOGTALLY_ALSO) the three
// are written beside the bulletin, which stays byte for byte what a run
// without the option writes; without it nothing else appears.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "base/civil_date.h"
#include "report/utf8_report.h"
#include "support/html_page.h"
#include "support/run_binary.h"
#include "support/sample_tree.h"

#if LOGTALLY_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace logtally {
namespace {

CivilDate HostToday() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return CivilDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

class OptionalReportFilesTest : public ::testing::Test {
 protected:
  // A run on a fresh sample BBS.
  BinaryResult Run(const TempDir& tree, std::vector<std::string> args,
                   std::vector<std::string> extra_env = {}) {
    CivilDate today = HostToday();
    InstallTree(tree, records::SampleBbs(today.year, today.month, today.day));
    BinaryRun run;
    run.binary = LOGTALLY_BINARY;
    run.args = std::move(args);
    run.env = BbsEnvironment(tree.path());
    for (std::string& e : extra_env) run.env.push_back(std::move(e));
    run.cwd = tree.path();
    BinaryResult result = RunBinary(run);
    EXPECT_EQ(result.failure, "");
    return result;
  }

  // The report files in the tree's report directory.
  static std::vector<std::string> Reports(const TempDir& tree) {
    std::vector<std::string> names;
    for (const std::string& name : tree.List())
      if (name.rfind("RA/TXT/LOGTALLY.", 0) == 0) names.push_back(name.substr(7));
    return names;
  }
};

TEST_F(OptionalReportFilesTest, WrittenBesideTheBulletinWhenAsked) {
  TempDir plain, also, by_variable;
  ASSERT_EQ(Run(plain, {}).exit_code, 0);
  BinaryResult result = Run(also, {"--also", "utf8,html,json"});
  ASSERT_EQ(result.exit_code, 0) << result.err;
  ASSERT_EQ(Run(by_variable, {}, {"LOGTALLY_ALSO=json, html,utf8"}).exit_code, 0);

  EXPECT_EQ(Reports(plain), std::vector<std::string>({"LOGTALLY.ANS", "LOGTALLY.ASC"}));
  const std::vector<std::string> all = {"LOGTALLY.ANS", "LOGTALLY.ASC", "LOGTALLY.HTM",
                                        "LOGTALLY.JSN", "LOGTALLY.UTF"};
  EXPECT_EQ(Reports(also), all);
  EXPECT_EQ(Reports(by_variable), all);
  for (const char* name : {"RA/TXT/LOGTALLY.ASC", "RA/TXT/LOGTALLY.ANS"})
    EXPECT_TRUE(also.ReadFile(name) == plain.ReadFile(name)) << name;
  // The same files, but for the minute the web page says it was made.
  for (const char* name : {"RA/TXT/LOGTALLY.UTF", "RA/TXT/LOGTALLY.HTM", "RA/TXT/LOGTALLY.JSN"}) {
    std::string one = also.ReadFile(name), other = by_variable.ReadFile(name);
    EXPECT_EQ(TakeMadeLine(&one).empty(), TakeMadeLine(&other).empty()) << name;
    EXPECT_TRUE(one == other) << name;
  }
  // Too long for the status window in one line: the labels below the names.
  EXPECT_NE(result.out.find(" Writing report files: LOGTALLY.ASC / .ANS / .UTF / .HTM / .JSN\n" +
                            std::string(23, ' ') + "( ASCII / ANSI / UTF-8 / HTML / JSON )\n"),
            std::string::npos)
      << result.out;

  std::string utf8 = also.ReadFile("RA/TXT/LOGTALLY.UTF");
  EXPECT_EQ(utf8, DrawnAsUtf8(also.ReadFile("RA/TXT/LOGTALLY.ASC")));
  if (HaveHtmlParser()) {
    HtmlPage page;
    std::string why;
    ASSERT_TRUE(ParseHtmlPage(also.ReadFile("RA/TXT/LOGTALLY.HTM"), &page, &why));
    EXPECT_EQ(UnexpectedInPage(page), "");
    std::vector<std::vector<std::string>> want = ScreensOfUtf8Report(utf8);
    ASSERT_EQ(page.screens.size(), 3u);
    for (size_t s = 0; s < 3; ++s) EXPECT_EQ(page.screens[s].rows, want[s]) << "page " << s + 1;
  }
#if LOGTALLY_HAVE_NLOHMANN_JSON
  nlohmann::json day = nlohmann::json::parse(also.ReadFile("RA/TXT/LOGTALLY.JSN"), nullptr, false);
  ASSERT_FALSE(day.is_discarded());
  EXPECT_EQ(day["date"], IsoDate(HostToday()));
  EXPECT_GT(day["callers"]["count"], 0);
  EXPECT_GT(day["outbound"]["sessions"].size(), 0u);
#endif
}

TEST_F(OptionalReportFilesTest, AWordThatNamesNoFileIsAUsageError) {
  TempDir tree;
  BinaryResult result = Run(tree, {"--also=html,pdf"});
  EXPECT_EQ(result.exit_code, 64);
  EXPECT_EQ(result.err, "logtally: --also 'pdf' names no report file (utf8, html, json, week); see "
                        "'logtally --help'\n");
  EXPECT_EQ(Reports(tree), std::vector<std::string>());
}

}  // namespace
}  // namespace logtally
