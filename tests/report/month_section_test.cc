// LOGTALLY.HTM's section of the history's 30 days, as text and as headless
// Chromium reads it: three charts, each with its title, its description
// and a table of the same numbers as the day files, and no script.

#include "report/month_section.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "base/program_identity.h"
#include "report/html_report.h"
#include "report/report_days.h"

#ifndef _WIN32
#include "support/run_binary.h"
#endif

namespace logtally {
namespace {

// 30 days to 2027-01-03: day i with i + 1 calls, i sessions made, 2 received;
// 2026-12-30 without a day file, 2027-01-01 without its callers, a link
// gone quiet, a hostile caller's name.
RecentDays Month() {
  RecentDays recent;
  recent.last = {2027, 1, 3};
  for (int i = 0; i < kRecentDays; ++i) {
    CivilDate date = AddDays(recent.last, i - kRecentDays + 1);
    if (IsoDate(date) == "2026-12-30") {
      recent.days.emplace_back();
      continue;
    }
    DaySummary day;
    day.date = date;
    if (IsoDate(date) != "2027-01-01") {
      day.callers.emplace();
      day.callers->count = uint32_t(i + 1);
      day.callers->by_name.push_back({"</table><script>alert(1)</script>", uint32_t(i + 1), "12:00", "12:00"});
    }
    day.outbound.count = uint32_t(i);
    day.outbound.sent = int64_t(i) << 32;
    day.inbound.count = 2;
    day.inbound.received = 1000;
    DayLink link;
    link.address = i < 20 ? "1:106/2" : "2:280/1";
    link.system_name = "Link & <Co>";
    day.inbound.links.push_back(link);
    recent.days.push_back(day);
  }
  return recent;
}

std::string Page() {
  ActivityLists lists = report_days::OrdinaryDay();
  RecentDays recent = Month();
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists, recent.last};
  inputs.recent = &recent;
  return RenderWhole(HtmlReport(), inputs);
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The numbers of a chart's table rows, "DAY v1 v2 ..." each.
std::vector<std::string> TableRows(const std::string& html, const std::string& caption) {
  std::vector<std::string> rows;
  size_t table = html.find("<caption>" + caption + "</caption>");
  if (table == std::string::npos) return rows;
  size_t end = html.find("</table>", table);
  for (size_t at = html.find("<tr><th scope=\"row\">", table); at != std::string::npos && at < end;
       at = html.find("<tr><th scope=\"row\">", at + 1)) {
    size_t stop = html.find("</tr>", at);
    std::string row = html.substr(at, stop - at), text;
    bool in_tag = false;
    for (char c : row) {
      if (c == '<') {
        in_tag = true;
        if (!text.empty() && text.back() != ' ') text += ' ';
      } else if (c == '>') {
        in_tag = false;
      } else if (!in_tag) {
        text += c;
      }
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    while (!text.empty() && text.front() == ' ') text.erase(0, 1);
    rows.push_back(text);
  }
  return rows;
}

// What the tables must say, from the days themselves.
void ExpectTablesOfTheDays(const std::string& html) {
  RecentDays recent = Month();
  std::vector<std::string> calls = TableRows(html, "Calls per day");
  std::vector<std::string> sessions = TableRows(html, "Mail sessions per day");
  std::vector<std::string> bytes = TableRows(html, "Bytes per day");
  ASSERT_EQ(calls.size(), 30u) << html.substr(0, 3000);
  ASSERT_EQ(sessions.size(), 30u);
  ASSERT_EQ(bytes.size(), 30u);
  for (size_t i = 0; i < 30; ++i) {
    const std::optional<DaySummary>& day = recent.days[i];
    std::string date = IsoDate(AddDays(recent.last, long(i) - 29));
    EXPECT_EQ(calls[i], date + " " + (day && day->callers ? std::to_string(day->callers->count) : "unknown"));
    EXPECT_EQ(sessions[i], date + " " + (day ? std::to_string(day->outbound.count) + " 2" : "unknown unknown"));
    EXPECT_EQ(bytes[i], date + " " + (day ? std::to_string(day->outbound.sent) + " 1000" : "unknown unknown"));
  }
}

TEST(MonthSectionTest, ChartsTablesTopCallersAndQuietLinks) {
  std::string html = Page();
  EXPECT_EQ(Count(html, "<svg "), 3u);
  EXPECT_EQ(Count(html, "<title id="), 3u);
  EXPECT_EQ(Count(html, "<desc id="), 3u);
  EXPECT_EQ(Count(html, "<script"), 0u);
  EXPECT_NE(html.find("<desc id=\"calls-desc\">Calls per day from 2026-12-05 to 2027-01-03, the largest 30. "
                      "Calls: 2 days unknown.</desc>"),
            std::string::npos);
  // One bar a known day with calls; two a day of mail, each way or each count.
  size_t calls_chart = html.find("<svg "), calls_end = html.find("</svg>", calls_chart);
  EXPECT_EQ(Count(html.substr(calls_chart, calls_end - calls_chart), "<rect "), 28u);
  ExpectTablesOfTheDays(html);
  EXPECT_NE(html.find("<td>&lt;/table&gt;&lt;script&gt;alert(1)&lt;/script&gt;</td><td>"), std::string::npos);
  EXPECT_NE(html.find("<tr><td>1:106/2</td><td>Link &amp; &lt;Co&gt;</td><td>2026-12-24</td></tr>"),
            std::string::npos);
  EXPECT_EQ(html.find("2:280/1</td>"), std::string::npos) << "heard this week";
}

#ifndef _WIN32
std::string FindChromium() {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    for (const char* name : {"chromium", "chromium-browser"}) {
      std::filesystem::path candidate = std::filesystem::path(dir) / name;
      std::error_code error;
      if (!dir.empty() && std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
  return "";
}

TEST(MonthSectionTest, AsHeadlessChromiumReadsIt) {
  std::string chromium = FindChromium();
  if (chromium.empty()) {
    if (std::getenv("LOGTALLY_REQUIRE_BROWSER") != nullptr) FAIL() << "no chromium on the PATH";
    GTEST_SKIP() << "no chromium on the PATH";
  }
  TempDir dir;
  dir.WriteFile("LOGTALLY.HTM", Page());
  BinaryRun run;
  run.binary = chromium;
  run.args = {"--headless", "--no-sandbox", "--disable-gpu", "--virtual-time-budget=5000",
              "--user-data-dir=" + dir.path() + "/profile", "--dump-dom", "file://" + dir.path() + "/LOGTALLY.HTM"};
  run.env = {"HOME=" + dir.path(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
  run.timeout_ms = 90000;
  BinaryResult result = RunBinary(run);
  ASSERT_EQ(result.exit_code, 0) << result.err.substr(0, 2000);
  const std::string& dom = result.out;
  // The browser made SVG elements of the charts, with their title and
  // description, and the tables hold the day files' numbers.
  EXPECT_EQ(Count(dom, "<svg "), 3u) << dom.substr(0, 2000);
  EXPECT_EQ(Count(dom, "<title id="), 3u);
  EXPECT_EQ(Count(dom, "<desc id="), 3u);
  EXPECT_GE(Count(dom, "<rect "), 28u + 2 * 29u);
  EXPECT_EQ(Count(dom, "<script"), 0u);
  ExpectTablesOfTheDays(dom);
}
#endif

}  // namespace
}  // namespace logtally
