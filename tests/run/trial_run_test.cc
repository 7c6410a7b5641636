#include "run/trial_run.h"

#include <gtest/gtest.h>

#include "run/command_line.h"
#include "run/program_run.h"
#include "run/setup_check.h"
#include "support/fake_platform.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

TEST(TrialRunTest, IsoDates) {
  struct Case {
    const char* text;
    std::optional<CivilDate> date;
  } cases[] = {
      {"2026-12-25", CivilDate{2026, 12, 25}}, {"2024-02-29", CivilDate{2024, 2, 29}},
      {"2000-02-29", CivilDate{2000, 2, 29}},  {"1980-01-01", CivilDate{1980, 1, 1}},
      {"2099-12-31", CivilDate{2099, 12, 31}}, {"2023-02-29", std::nullopt},
      {"2100-02-28", std::nullopt},            {"1979-12-31", std::nullopt},
      {"2026-13-01", std::nullopt},            {"2026-04-31", std::nullopt},
      {"2026-00-10", std::nullopt},            {"2026-1-01", std::nullopt},
      {"20261225", std::nullopt},              {"2026-12-25 ", std::nullopt},
      {"2026-12-+5", std::nullopt},            {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<CivilDate> date = ParseIsoDate(c.text);
    ASSERT_EQ(date.has_value(), c.date.has_value()) << c.text;
    if (date) {
      EXPECT_EQ(IsoDate(*date), c.text);
      EXPECT_EQ(date->day, c.date->day) << c.text;
    }
  }
}

TEST(TrialRunTest, CommandLine) {
  using Action = CommandLine::Action;
  std::vector<std::string_view> both = {"--report-dir", "/tmp/trial", "--date=2026-12-25"};
  CommandLine line = ParseCommandLine(both);
  EXPECT_EQ(line.action, Action::kRun);
  EXPECT_EQ(line.trial.report_dir, "/tmp/trial");
  ASSERT_TRUE(line.trial.date.has_value());
  EXPECT_EQ(IsoDate(*line.trial.date), "2026-12-25");
  std::vector<std::string_view> short_names = {"--rep=C:\\RA\\TRIAL", "--da", "2026-01-02", "--check"};
  line = ParseCommandLine(short_names);
  EXPECT_EQ(line.trial.report_dir, "C:\\RA\\TRIAL");
  EXPECT_TRUE(line.check);
  struct Wrong {
    std::vector<std::string_view> args;
    const char* error;
  } wrong[] = {
      {{"--date", "2026-02-30"}, "--date '2026-02-30' is not a day written YYYY-MM-DD"},
      {{"--date=yesterday"}, "--date 'yesterday' is not a day written YYYY-MM-DD"},
      {{"--date"}, "option '--date' needs YYYY-MM-DD after it"},
      {{"--report-dir"}, "option '--report-dir' needs DIR after it"},
      {{"--report-dir="}, "option '--report-dir' needs DIR after it"},
      {{"--d", "x"}, "unknown option '--d'"},  // --drive or --date
  };
  for (const Wrong& w : wrong) {
    line = ParseCommandLine(w.args);
    EXPECT_EQ(line.action, Action::kUsageError) << w.error;
    EXPECT_EQ(line.error, w.error);
  }
}

// After midnight: the run with --date of the day before makes that day's
// bulletin, as a run before midnight would have; --report-dir puts it beside
// the live one, which stays as it was. Without --date the mail pages are
// those of the new day.
TEST(TrialRunTest, YesterdaysBulletinIntoAnotherDirectory) {
  FakePlatform before_midnight;
  AddSampleBbs(before_midnight);
  ASSERT_EQ(RunProgram(before_midnight.platform(), kStandardTitles), 0);
  const std::string ascii = before_midnight.files.Bytes("/c/RA/TXT/LOGTALLY.ASC");
  const std::string ansi = before_midnight.files.Bytes("/c/RA/TXT/LOGTALLY.ANS");

  FakePlatform after_midnight;
  AddSampleBbs(after_midnight);
  after_midnight.files.AddFile("/c/RA/TXT/LOGTALLY.ASC", "the live bulletin");
  after_midnight.files.AddDir("/trial");
  CivilDate sample_day = after_midnight.clock.today;
  after_midnight.clock.today.day += 1;
  TrialRun trial{"/trial", sample_day};
  ASSERT_EQ(RunProgram(after_midnight.platform(), kStandardTitles, {}, BulletinFiles(), trial), 0);
  EXPECT_EQ(after_midnight.files.Bytes("/trial/LOGTALLY.ASC"), ascii);
  EXPECT_EQ(after_midnight.files.Bytes("/trial/LOGTALLY.ANS"), ansi);
  EXPECT_EQ(after_midnight.files.Bytes("/c/RA/TXT/LOGTALLY.ASC"), "the live bulletin");
  EXPECT_EQ(after_midnight.files.Find("/c/RA/TXT/LOGTALLY.ANS"), nullptr);
  std::string text = after_midnight.console.PlainText();
  EXPECT_NE(text.find(" Trial run: into /trial; ReportPath is left as it is"), std::string::npos) << text;
  EXPECT_NE(text.find(" Trial run: the mail of " + IsoDate(sample_day)), std::string::npos) << text;

  TrialRun no_date{"/trial", std::nullopt};
  ASSERT_EQ(RunProgram(after_midnight.platform(), kStandardTitles, {}, BulletinFiles(), no_date), 0);
  EXPECT_NE(after_midnight.files.Bytes("/trial/LOGTALLY.ASC"), ascii) << "the new day has no mail yet";
  EXPECT_EQ(after_midnight.files.Bytes("/c/RA/TXT/LOGTALLY.ASC"), "the live bulletin");
}

TEST(TrialRunTest, CheckSaysWhereTheBulletinWouldGo) {
  FakePlatform fake;
  AddSampleBbs(fake);
  TrialRun trial{"C:\\TRIAL", CivilDate{2026, 12, 21}};
  EXPECT_EQ(CheckSetup(fake.platform(), {}, {}, BulletinFiles(), trial), 3) << "C:\\TRIAL is not there";
  fake.files.AddDir("/c/TRIAL");
  fake.console.output_lines.clear();
  EXPECT_EQ(CheckSetup(fake.platform(), {}, {}, BulletinFiles(), trial), 0);
  std::string all;
  for (const std::string& line : fake.console.output_lines) all += line + "\n";
  EXPECT_NE(all.find("Trial run: the mail of 2026-12-21 (--date); the callers are LASTCALL.BBS as it stands\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("Trial run: the bulletin would go to C:\\TRIAL (--report-dir); ReportPath C:\\RA\\TXT is "
                     "left as it is\n"),
            std::string::npos)
      << all;
  EXPECT_NE(all.find("Report directory: C:\\TRIAL\\ (host path /c/TRIAL/), can be written\n"), std::string::npos)
      << all;
  EXPECT_NE(all.find(", 0 sessions of today"), std::string::npos) << "no mail of the day before the sample's\n"
                                                                      << all;
}

}  // namespace
}  // namespace logtally
