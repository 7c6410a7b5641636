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

// Lines "T..." are of today, "B..." before it, "A..." after it; others are
// not dated.
LogDay DayOf(std::string_view prefix) {
  if (prefix.empty()) return LogDay::kUndated;
  switch (prefix[0]) {
    case 'T': return LogDay::kToday;
    case 'B': return LogDay::kBefore;
    case 'A': return LogDay::kAfter;
  }
  return LogDay::kUndated;
}

struct Found {
  uint64_t start;
  bool in_order;
};
Found Search(FakePlatform& fake, const std::string& bytes) {
  fake.files.AddFile("/log", bytes);
  std::unique_ptr<InputFile> file;
  EXPECT_TRUE(OpenTextLog(fake.platform(), "/log", &file).ok());
  TodaysPartSearch search{4, 1000, DayOf};
  Found found{99, false};
  EXPECT_TRUE(FindTodaysStart(*file, file->Size(), search, &found.start, &found.in_order).ok());
  return found;
}

std::string Lines(char kind, size_t bytes) {
  std::string lines;
  while (lines.size() < bytes) lines += std::string(1, kind) + " a line of the log\n";
  return lines;
}

TEST(TodaysStartTest, TodaysPartStartsAtTheLastLineOfAnotherDayBeforeIt) {
  FakePlatform fake;
  const std::string before = Lines('B', 100000);
  const std::string today = Lines('T', 50000);
  const std::string one = Lines('B', 1);
  Found found = Search(fake, before + today);
  EXPECT_EQ(found.start, before.size() - one.size());
  EXPECT_TRUE(found.in_order);
  // Lines of another day among today's within the window are passed over;
  // undated lines do not count.
  found = Search(fake, before + today + Lines('B', 500) + Lines('x', 3000) + today);
  EXPECT_EQ(found.start, before.size() - one.size());
  // A whole log of today, and one of nothing but other days.
  EXPECT_EQ(Search(fake, today).start, 0u);
  EXPECT_EQ(Search(fake, before).start, before.size() - one.size());
  EXPECT_EQ(Search(fake, "").start, 0u);
  // A line after today on the way: not in time order.
  found = Search(fake, before + today + Lines('A', 1) + today);
  EXPECT_FALSE(found.in_order);
  EXPECT_EQ(found.start, 0u);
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
