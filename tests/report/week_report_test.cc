// The week's bulletin: golden pages for a known month across New Year, the
// pages' bounds whatever the month holds, and calendar days in local time.

#include "report/week_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_identity.h"
#include "report/golden_text.h"

namespace logtally {
namespace {

DayLink Link(std::string address, std::string name, uint32_t sessions, int64_t sent, int64_t received) {
  DayLink link;
  link.address = std::move(address);
  link.system_name = std::move(name);
  link.sessions = sessions;
  link.sent = sent;
  link.received = received;
  return link;
}

// The 30 days to 2027-01-03: calls rising through the week, a hostile
// caller, a day whose callers are not known (New Year's, made by --date),
// a day with no file at all (2026-12-30), a link heard daily, one silent
// since 2026-12-20 and one since 2026-12-10.
RecentDays KnownMonth() {
  RecentDays recent;
  recent.last = {2027, 1, 3};
  for (int back = kRecentDays - 1; back >= 0; --back) {
    CivilDate date = AddDays(recent.last, -back);
    if (IsoDate(date) == "2026-12-30") {
      recent.days.emplace_back();
      continue;
    }
    DaySummary day;
    day.date = date;
    day.system_name = "Sample BBS";
    if (IsoDate(date) != "2027-01-01") {
      DayCallers callers;
      uint32_t n = uint32_t(3 + (29 - back) % 5);
      callers.count = n + 2;
      callers.per_hour[8] = 1;
      callers.per_hour[20] = n;
      callers.per_hour[21] = 1;
      callers.by_name.push_back({"Ann Smith", n, "08:15", "21:40"});
      callers.by_name.push_back({"\x1b[2J<b>Evil\x07 Caller With A Name Far Too Long", 1, "20:00", "20:00"});
      callers.by_name.push_back({std::string("Bj\x94rn \xC4\xC4 ") + std::to_string(back % 3), 1, "08:00", "08:00"});
      day.callers = callers;
    }
    day.outbound.count = 2;
    day.outbound.sent = 1000 * (30 - back);
    day.outbound.received = int64_t(1) << 32;
    day.outbound.links.push_back(Link("2:280/1", "Daily Hub", 2, 1000 * (30 - back), int64_t(1) << 32));
    day.inbound.count = 1;
    day.inbound.sent = 10;
    day.inbound.received = 20;
    if (back >= 14) day.inbound.links.push_back(Link("1:106/2", "Quiet \x1b[5mPoint", 1, 10, 20));
    if (back >= 24) day.outbound.links.push_back(Link("3:633/1", "Long Gone BBS", 1, 5, 5));
    recent.days.push_back(day);
  }
  return recent;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// The columns a line takes on the screen: its bytes without the colour
// and clear-screen sequences.
size_t Columns(const std::string& line) {
  size_t columns = 0;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '\x1b') {
      while (i < line.size() && line[i] != 'm' && line[i] != 'J') ++i;
      continue;
    }
    if (line[i] != '\n' && line[i] != '\r') ++columns;
  }
  return columns;
}

// Every page at most 25 lines of at most 80 columns, ending in the prompt;
// no control byte but the colours' ESC (coloured only), CR LF and the
// prompt's Ctrl-A (and the title's LF CR in the coloured file).
void ExpectBulletinPages(ReportStyle style, const std::string& text, size_t expected_pages) {
  std::vector<std::string> lines = Lines(text);
  size_t pages = 0, on_page = 0;
  for (const std::string& line : lines) {
    ++on_page;
    EXPECT_LE(Columns(line), 80u) << line;
    for (char c : line) {
      bool allowed = c == '\x01' || (style == ReportStyle::kColoured && (c == '\x1b' || c == '\n' || c == '\r'));
      if ((unsigned char)c < 0x20 || c == 0x7F) {
        EXPECT_TRUE(allowed) << int(c) << " in " << line;
      }
    }
    if (line.find("To Continue:\x01") != std::string::npos) {
      EXPECT_LE(on_page, size_t(kWeekPageLines));
      ++pages;
      on_page = 0;
    }
  }
  EXPECT_EQ(on_page, 0u) << "the last page ends in its prompt";
  EXPECT_EQ(pages, expected_pages);
}

TEST(WeekReportTest, GoldenPagesOfAKnownMonth) {
  for (ReportStyle style : {ReportStyle::kPlain, ReportStyle::kColoured}) {
    std::string got = WeekPages(style, KnownMonth(), kStandardTitles.report_title, "Sample BBS");
    std::string want = ReadGolden(style == ReportStyle::kPlain ? "week.ASC.txt" : "week.ANS.txt");
    EXPECT_EQ(got, want) << FirstDifference(got, want);
    ExpectBulletinPages(style, got, 3);
  }
}

TEST(WeekReportTest, ManyQuietLinksGoOnFurtherPages) {
  RecentDays recent = KnownMonth();
  for (int i = 0; i < 100; ++i)
    recent.days[0]->inbound.links.push_back(Link("2:5020/" + std::to_string(1000 + i), "Gone " + std::to_string(i), 1, 1, 1));
  for (ReportStyle style : {ReportStyle::kPlain, ReportStyle::kColoured}) {
    std::string text = WeekPages(style, recent, kStandardTitles.report_title, "Sample BBS");
    // 102 quiet links: 4 on the mail page, then 15 a page.
    ExpectBulletinPages(style, text, 3 + 7);
    EXPECT_NE(text.find("2:5020/1099"), std::string::npos);
  }
}

TEST(WeekReportTest, AWeekOfCalendarDaysAcrossADaylightSavingChange) {
  // Europe's clocks went forward on 2026-03-29 (a day of 23 hours) and
  // back on 2026-10-25 (25 hours); the week is seven calendar days all the
  // same.
  for (CivilDate last : {CivilDate{2026, 3, 31}, CivilDate{2026, 10, 27}}) {
    RecentDays recent;
    recent.last = last;
    for (int back = kRecentDays - 1; back >= 0; --back) {
      DaySummary day;
      day.date = AddDays(last, -back);
      day.callers.emplace();
      day.callers->count = uint32_t(back + 1);
      recent.days.push_back(day);
    }
    std::string text = WeekPages(ReportStyle::kPlain, recent, kStandardTitles.report_title, "BBS");
    std::vector<std::string> lines = Lines(text);
    size_t first = 0;
    while (first < lines.size() && lines[first] != "Calls per day") ++first;
    ASSERT_LT(first + 7, lines.size());
    for (int i = 0; i < 7; ++i) {
      CivilDate date = AddDays(last, i - 6);
      EXPECT_EQ(lines[first + 1 + size_t(i)].substr(0, 10), IsoDate(date));
      EXPECT_EQ(lines[first + 1 + size_t(i)].substr(16, 5), (i == 0 ? "    7" : "    " + std::to_string(7 - i)));
    }
  }
}

TEST(WeekReportTest, NoHistoryAtAllIsAWeekOfUnknownDays) {
  RecentDays recent{{2027, 1, 3}, {}};
  std::string text = WeekPages(ReportStyle::kPlain, recent, kStandardTitles.report_title, "");
  ExpectBulletinPages(ReportStyle::kPlain, text, 3);
  size_t unknown = 0;
  for (size_t at = text.find("unknown"); at != std::string::npos; at = text.find("unknown", at + 1)) ++unknown;
  EXPECT_EQ(unknown, 14u);  // seven days of calls, seven of mail
}

}  // namespace
}  // namespace logtally
