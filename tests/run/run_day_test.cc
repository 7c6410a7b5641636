// One day a run: the day is read once, when the run starts, and every
// source, page, title and file is of that day, however long the run takes.
// Only the web page's line that says when it was made tells the time it
// was made.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "report/report_files.h"
#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/html_page.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

// Every report file of a run of the sample day, with the files of --also.
std::map<std::string, std::string> Reports(FakePlatform& fake, int* code) {
  std::vector<ReportFile> files;
  std::string error;
  EXPECT_TRUE(ChooseReportFiles("utf8,html,json", &files, &error)) << error;
  *code = RunProgram(fake.platform(), kStandardTitles, {}, files);
  std::map<std::string, std::string> reports;
  for (const auto& [path, bytes] : fake.files.Snapshot())
    if (path.starts_with("/c/RA/TXT/LOGTALLY.")) reports[path] = bytes;
  return reports;
}

TEST(RunDayTest, ARunAcrossMidnightIsOfTheDayItStarted) {
  FakePlatform reference;
  AddSampleBbs(reference);
  int reference_code = -1;
  const std::map<std::string, std::string> expected = Reports(reference, &reference_code);
  ASSERT_EQ(reference_code, 0);
  ASSERT_EQ(expected.size(), 5u);
  ASSERT_NE(expected.at("/c/RA/TXT/LOGTALLY.JSN").find(IsoDate(reference.clock.today)), std::string::npos);

  const struct {
    const char* what;
    int busy_attempts;  // the report directory held by another run
    int midnight_after_ms;
    int midnight_after_calls;
  } cases[] = {
      // Started at 23:59:59, the lock let go 3 seconds later.
      {"the report directory's lock held across midnight", 30, 1000, -1},
      // A hub's day: midnight between the outbound log and the inbound.
      {"midnight right after the first look at the clock", 0, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fake;
    AddSampleBbs(fake);
    fake.files.busy_for_attempts["/c/RA/TXT"] = c.busy_attempts;
    fake.clock.midnight_after_ms = c.midnight_after_ms;
    fake.clock.midnight_after_calls = c.midnight_after_calls;
    int code = -1;
    const std::map<std::string, std::string> reports = Reports(fake, &code);
    EXPECT_EQ(code, 0) << (fake.console.error_lines.empty() ? "" : fake.console.error_lines[0]);
    // Midnight did pass during the run ...
    EXPECT_EQ(fake.clock.today, AddDays(reference.clock.today, 1));
    // ... and every file is byte for byte the run's that did not see it.
    for (const auto& [path, bytes] : expected) {
      auto found = reports.find(path);
      ASSERT_NE(found, reports.end()) << path;
      std::string want = bytes, got = found->second;
      if (path.ends_with(".HTM")) {
        TakeMadeLine(&want);
        EXPECT_NE(TakeMadeLine(&got).find(IsoDate(fake.clock.today) + " 00:00"), std::string::npos);
      }
      EXPECT_TRUE(got == want) << path;
    }
  }
}

}  // namespace
}  // namespace logtally
