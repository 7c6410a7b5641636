#include "activity/text_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace logtally {
namespace {

std::vector<std::string> AllLines(FakePlatform& fake, const std::string& bytes, uint64_t start = 0) {
  fake.files.AddFile("/log", bytes);
  std::unique_ptr<InputFile> file;
  EXPECT_TRUE(OpenTextLog(fake.platform(), "/log", &file).ok());
  TextLogLines lines(*file, start, file->Size());
  EXPECT_TRUE(lines.Start().ok());
  std::vector<std::string> all;
  for (;;) {
    std::string_view line;
    bool done = false;
    EXPECT_TRUE(lines.Next(&line, &done).ok());
    if (done) break;
    all.emplace_back(line);
  }
  return all;
}

TEST(TextLogLinesTest, LinesEndAtCrOrLfAndAreCutToTheBytesRead) {
  FakePlatform fake;
  const std::string long_line(kTextLogLineBytes + 100000, 'y');
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"LF, CRLF, lone CR, empty lines", "a\nb\r\nc\rd\n\n\r\ne", {"a", "b", "c", "d", "e"}},
      {"no end of line at the end", "a\nlast", {"a", "last"}},
      {"a long line is cut", "a\n" + long_line + "\nb\n", {"a", long_line.substr(0, kTextLogLineBytes), "b"}},
      {"a long line without an end", "a\n" + long_line, {"a", long_line.substr(0, kTextLogLineBytes)}},
      {"an empty file", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(AllLines(fake, c.bytes), c.lines) << c.what;
  // From an offset on.
  EXPECT_EQ(AllLines(fake, "one\ntwo\nthree\n", 4), (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(fake.files.open_files, 0);
}

// Lines "MM-DD text": dated by their first five bytes.
DayPartSearch Dated() {
  DayPartSearch search;
  search.prefix_bytes = 5;
  search.order_window = 1000;
  search.stamp_of = [](std::string_view prefix, LogStamp* stamp) {
    if (prefix.size() < 5 || prefix[2] != '-') return false;
    stamp->month = std::stoi(std::string(prefix.substr(0, 2)));
    stamp->day = std::stoi(std::string(prefix.substr(3, 2)));
    return stamp->month >= 1 && stamp->month <= 12 && stamp->day >= 1 && stamp->day <= 31;
  };
  return search;
}

DayPart Search(FakePlatform& fake, const std::string& bytes, CivilDate day, CivilDate now = {2026, 12, 22}) {
  fake.files.AddFile("/log", bytes);
  std::unique_ptr<InputFile> file;
  EXPECT_TRUE(OpenTextLog(fake.platform(), "/log", &file).ok());
  LogYears years(now);
  DayPart part;
  EXPECT_TRUE(FindDayStart(*file, file->Size(), Dated(), day, &years, &part).ok());
  return part;
}

// Lines of one date that fill about `bytes`.
std::string Lines(const std::string& date, size_t bytes) {
  std::string lines;
  do lines += date + " a line of the log\n";
  while (lines.size() < bytes);
  return lines;
}

TEST(DayStartTest, TheDaysPartStartsAtTheLastLineBeforeItWithTheWindowClear) {
  FakePlatform fake;
  const CivilDate today{2026, 12, 22};
  const std::string before = Lines("12-20", 50000) + Lines("12-21", 100000);
  const std::string day = Lines("12-22", 50000);
  const size_t boundary = before.size() - Lines("12-21", 1).size();
  DayPart part = Search(fake, before + day, today);
  EXPECT_TRUE(part.bounded);
  EXPECT_EQ(part.start, boundary);
  EXPECT_EQ(IsoDate(part.last), "2026-12-22");
  EXPECT_TRUE(part.has_day);
  EXPECT_EQ(part.last_of_day, before.size() + day.size() - Lines("12-22", 1).size());
  // Lines of the day before among the day's within the window are passed
  // over; undated lines do not count.
  part = Search(fake, before + day + Lines("12-21", 500) + Lines("xx", 3000) + day, today);
  EXPECT_EQ(part.start, boundary);
  // A log of the day alone may go on in an earlier log; a log of later days
  // too. An empty log is not dated.
  part = Search(fake, day, today);
  EXPECT_FALSE(part.bounded);
  EXPECT_EQ(part.start, 0u);
  EXPECT_EQ(IsoDate(part.first), "2026-12-22");
  EXPECT_FALSE(Search(fake, Lines("12-22", 100), {2026, 12, 21}).bounded);
  EXPECT_FALSE(Search(fake, "", today).dated);
  // An earlier day: its part is found behind the later days.
  part = Search(fake, before + day, {2026, 12, 21});
  EXPECT_EQ(part.start, before.size() - Lines("12-21", 100000).size() - Lines("12-20", 1).size());
  EXPECT_EQ(part.last_of_day, before.size() - Lines("12-21", 1).size());
  // A part with no line of the day: none is its last.
  EXPECT_FALSE(Search(fake, before, today).has_day);
  // The same day of a year before is not the day: the part starts after it.
  const std::string last_year = Lines("12-22", 100) + Lines("01-05", 20000);
  part = Search(fake, last_year + before + day, today);
  EXPECT_EQ(part.start, last_year.size() + boundary);
  // That day's part starts the file: it may begin in an earlier log.
  part = Search(fake, last_year + before + day, {2025, 12, 22});
  EXPECT_FALSE(part.bounded);
  EXPECT_EQ(part.start, 0u);
  EXPECT_EQ(IsoDate(part.first), "2025-12-22");
}

TEST(DayStartTest, ABlockOfAnotherDateAmongTheDaysLinesDoesNotEndTheSearch) {
  FakePlatform fake;
  const CivilDate today{2026, 12, 22};
  const std::string before = Lines("12-21", 50000);
  const std::string morning = Lines("12-22", 20000);
  const size_t boundary = before.size() - Lines("12-21", 1).size();
  // A clock set back to 1 Jan for far more than the window, or forward.
  for (const char* block : {"01-01", "03-15"}) {
    DayPart part = Search(fake, before + morning + Lines(block, 100000) + Lines("12-22", 5000), today);
    EXPECT_EQ(part.start, boundary) << block;
  }
  // A long block of the day before is the day before: the search ends.
  const std::string yesterday = Lines("12-21", 100000);
  DayPart part = Search(fake, before + morning + yesterday + Lines("12-22", 5000), today);
  EXPECT_EQ(part.start, before.size() + morning.size() + yesterday.size() - Lines("12-21", 1).size());
}

// The years LogYears gives a log's dates, given from the last back.
std::vector<std::string> Years(std::vector<std::string> dates, CivilDate latest = {2027, 6, 15}) {
  LogYears years(latest);
  std::vector<std::string> got(dates.size());
  for (size_t i = dates.size(); i-- > 0;) {
    int month = std::stoi(dates[i].substr(0, 2)), day = std::stoi(dates[i].substr(3, 2));
    got[i] = IsoDate(years.Back(i * 10, month, day));
    EXPECT_EQ(years.YearAt(i * 10 + 5), std::stoi(got[i].substr(0, 4))) << dates[i];
  }
  return got;
}

TEST(LogYearsTest, YearsFromTheEndBackwards) {
  struct Case {
    const char* what;
    std::vector<std::string> dates, years;
  } cases[] = {
      {"the last line not after the run's date",
       {"06-14", "06-15"}, {"2027-06-14", "2027-06-15"}},
      {"a last line after the run's date is of the year before",
       {"06-15", "06-16"}, {"2026-06-15", "2026-06-16"}},
      {"a month after the later line's is the year before",
       {"11-30", "12-31", "01-01", "06-15"}, {"2026-11-30", "2026-12-31", "2027-01-01", "2027-06-15"}},
      {"years back",
       {"06-15", "12-01", "01-10", "05-01", "06-15"},
       {"2026-06-15", "2026-12-01", "2027-01-10", "2027-05-01", "2027-06-15"}},
      {"a clock set back to 1 Jan for a while",
       {"06-14", "06-15", "01-01", "01-01", "06-15"},
       {"2027-06-14", "2027-06-15", "2027-01-01", "2027-01-01", "2027-06-15"}},
      {"a clock set back to 31 Dec (west of Greenwich)",
       {"06-15", "12-31", "12-31", "06-15"}, {"2027-06-15", "2026-12-31", "2026-12-31", "2027-06-15"}},
      {"lines either side of midnight, at the end of a month and of a year",
       {"12-31", "01-01", "12-31", "01-31", "02-01", "01-31", "06-15"},
       {"2026-12-31", "2027-01-01", "2026-12-31", "2027-01-31", "2027-02-01", "2027-01-31", "2027-06-15"}},
      {"a date days after the later line's in its month is of the year before",
       {"06-20", "06-15"}, {"2026-06-20", "2027-06-15"}},
      {"a gap of weeks at the end of a year is no clock set back",
       {"12-19", "12-20", "01-05"}, {"2026-12-19", "2026-12-20", "2027-01-05"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Years(c.dates), c.years) << c.what;
  EXPECT_EQ(DayNumber({1970, 1, 1}), 0);
  EXPECT_EQ(DayNumber({2000, 3, 1}) - DayNumber({2000, 2, 28}), 2);
  EXPECT_EQ(DayNumber({2027, 1, 1}) - DayNumber({2026, 12, 31}), 1);
}

TEST(OpenTextLogTest, ALogThatDoesNotOpenIsFatalAfterThreeAttempts) {
  FakePlatform fake;
  fake.files.AddFile("/log", "x\n");
  std::unique_ptr<InputFile> file;
  ASSERT_TRUE(OpenTextLog(fake.platform(), "/log", &file).ok());
  EXPECT_EQ(fake.files.opened.back().second, ShareMode::kDenyNone);
  file.reset();
  fake.files.Find("/log")->open_error = Status::Error(5, "cannot open: access denied");
  Status status = OpenTextLog(fake.platform(), "/log", &file);
  EXPECT_TRUE(status.is_fatal());
  EXPECT_EQ(status.error_number(), 250);
  EXPECT_EQ(status.file(), "/log");
  EXPECT_EQ(status.cause_error(), 5);
  EXPECT_EQ(fake.clock.sleeps_ms, (std::vector<int>{50, 50, 50}));
}

}  // namespace
}  // namespace logtally
