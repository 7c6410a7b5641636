// Reading the days of the history back: what is there, what is not, and
// what is skipped with its one warning.

#include "activity/day_history.h"

#include <gtest/gtest.h>

#include "report/day_summary_json.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

// The date goes into the text independently of any file name, so a test can store one day under
// another's name. The outbound count serves as a mark to recognise the day by.
std::string DayText(CivilDate date, uint32_t outbound) {
  DaySummary day;
  day.date = date;
  day.system_name = "Sample BBS";
  day.outbound.count = outbound;
  return DaySummaryJson(day);
}

// A separator is added only where the directory needs one, in the style it already uses. "D:" gets
// none, because "D:\" would mean the root and not the current directory of that drive.
TEST(DayHistoryTest, FileNamesAndPaths) {
  EXPECT_EQ(DayFileName({2027, 1, 3}), "20270103.JSN");
  EXPECT_EQ(DayFilePath("/var/lib/logtally", {2027, 1, 3}), "/var/lib/logtally/20270103.JSN");
  EXPECT_EQ(DayFilePath("/var/lib/logtally/", {2027, 1, 3}), "/var/lib/logtally/20270103.JSN");
  EXPECT_EQ(DayFilePath("C:\\BBS\\HISTORY", {1999, 12, 31}), "C:\\BBS\\HISTORY\\19991231.JSN");
  EXPECT_EQ(DayFilePath("D:", {1999, 12, 31}), "D:19991231.JSN");
}

TEST(DayHistoryTest, TheDaysBeforeAcrossNewYearWithTheBadOnesSkipped) {
  FakePlatform fake;
  Warnings warnings;
  Platform platform{fake.env, fake.files, fake.clock, fake.console, &warnings};
  const std::string dir = "/hist";
  fake.files.AddFile(dir + "/20261229.JSN", DayText({2026, 12, 29}, 29));
  fake.files.AddFile(dir + "/20261230.JSN", "{\"format\": \"logtally-summary\", \"version\": 9}");
  // Forty characters end inside the JSON object, as a file cut short would.
  fake.files.AddFile(dir + "/20261231.JSN", DayText({2026, 12, 31}, 31).substr(0, 40));
  fake.files.AddFile(dir + "/20270101.JSN", DayText({2027, 1, 1}, 1));
  fake.files.AddFile(dir + "/20270102.JSN", DayText({2026, 1, 2}, 2));  // another day's text
  fake.files.AddFile(dir + "/20270103.JSN", "<html></html>");
  MemoryFileSystem::Node* denied = fake.files.Find(dir + "/20261228.JSN");
  ASSERT_EQ(denied, nullptr);
  fake.files.AddFile(dir + "/20261228.JSN", DayText({2026, 12, 28}, 28));
  // The error is set on the file's node, so the file has to be added first. It makes a file that
  // exists but cannot be opened, which is warned of, unlike one that is absent.
  fake.files.Find(dir + "/20261228.JSN")->open_error = Status::Error(5, "access denied (error 5)");

  // The result has one entry per day, oldest first, and ends with the given date: index 0 is
  // 2026-12-28 and index 6 is 2027-01-03.
  std::vector<std::optional<DaySummary>> days = ReadPastDays(platform, dir, {2027, 1, 3}, 7);
  ASSERT_EQ(days.size(), 7u);
  // 12-28 denied, 12-29 read, 12-30 later, 12-31 cut, 01-01 read, 01-02 of another day, 01-03 no JSON.
  const bool present[] = {false, true, false, false, true, false, false};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(days[i].has_value(), present[i]) << i;
  EXPECT_EQ(days[1]->outbound.count, 29u);
  EXPECT_EQ(IsoDate(days[4]->date), "2027-01-01");

  const std::vector<std::string>& lines = warnings.lines();
  // Five of the seven days are bad and each gives one warning, in the order of the days; the two
  // that were read give none.
  ASSERT_EQ(lines.size(), 5u);
  const char* expected[][2] = {{"20261228.JSN", "cannot be read"},
                               {"20261230.JSN", "version 9, later than"},
                               {"20261231.JSN", "not JSON"},
                               {"20270102.JSN", "holds the day 2026-01-02"},
                               {"20270103.JSN", "not JSON"}};
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_NE(lines[i].find(expected[i][0]), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find(expected[i][1]), std::string::npos) << lines[i];
    EXPECT_NE(lines[i].find("that day shows as unknown"), std::string::npos) << lines[i];
  }
  // Nothing of the history is changed by reading it.
  EXPECT_TRUE(fake.files.created.empty());
  EXPECT_TRUE(fake.files.removed.empty());
}

TEST(DayHistoryTest, NoDirectoryIsNoDays) {
  FakePlatform fake;
  Warnings warnings;
  Platform platform{fake.env, fake.files, fake.clock, fake.console, &warnings};
  std::vector<std::optional<DaySummary>> days = ReadPastDays(platform, "/none", {2027, 1, 3}, 30);
  // Absent files still fill their places with empty entries, so a caller can count on the length
  // asked for, and they raise no warning.
  ASSERT_EQ(days.size(), 30u);
  for (const auto& day : days) EXPECT_FALSE(day);
  EXPECT_TRUE(warnings.lines().empty());
}

}  // namespace
}  // namespace logtally
