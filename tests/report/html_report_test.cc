#include "report/html_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/program_identity.h"
#include "report/report_days.h"
#include "report/utf8_report.h"
#include "support/html_page.h"

namespace logtally {
namespace {

constexpr CivilDate kDay{1993, 4, 19};

HtmlPage Parsed(const std::string& html) {
  HtmlPage page;
  std::string why;
  if (!ParseHtmlPage(html, &page, &why)) ADD_FAILURE() << why;
  return page;
}

#define SKIP_WITHOUT_PARSER() \
  if (!HaveHtmlParser()) GTEST_SKIP() << "built without an HTML parser (Debian's libgumbo-dev)"

// The text the screens show is LOGTALLY.UTF's, page for page and line for
// line, and the page is made only of its own elements and attributes,
// whoever the callers and the remote systems are.
TEST(HtmlReportTest, ScreensShowTheUtf8FileAndNothingFromTheData) {
  struct Case {
    const char* what;
    ActivityLists lists;
    std::string system_name;
  };
  const Case cases[] = {
      {"ordinary day", report_days::OrdinaryDay(), "Sample BBS"},
      {"empty day", ActivityLists(), ""},
      {"hostile callers and nodelist", report_days::HostileDay(), "Sample BBS"},
      {"UTF-8 SYS names", report_days::Utf8NameDay(), "Sample BBS"},
      {"hostile system name", report_days::OrdinaryDay(),
       "</title><script>alert(1)</script>\"'&amp;\x07\x7f\xff"},
      {"system name of 70", ActivityLists(),
       "Fidonet Technology Network Bulletin Board System in the Town of Weesp!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReportInputs inputs{c.system_name, kStandardTitles.report_title, c.lists, kDay};
    std::string html = RenderWhole(HtmlReport(), inputs);
    // Whatever the parser: no tag of the data's survives as a tag.
    EXPECT_EQ(html.find("<script"), std::string::npos);
    EXPECT_EQ(html.find("<img"), std::string::npos);
    EXPECT_EQ(html.find("</title><"), std::string::npos);
    if (!HaveHtmlParser()) continue;

    HtmlPage page = Parsed(html);
    EXPECT_EQ(UnexpectedInPage(page), "");
    std::vector<std::vector<std::string>> want =
        ScreensOfUtf8Report(RenderWhole(Utf8Report(), inputs));
    ASSERT_EQ(page.screens.size(), 3u);
    ASSERT_EQ(want.size(), 3u);
    for (size_t s = 0; s < 3; ++s) {
      EXPECT_EQ(page.screens[s].id, "page-" + std::to_string(s + 1));
      const std::vector<std::string>& rows = page.screens[s].rows;
      EXPECT_EQ(rows.size(), want[s].size()) << "page " << s + 1;
      for (size_t r = 0; r < rows.size() && r < want[s].size(); ++r)
        EXPECT_EQ(rows[r], want[s][r]) << "page " << s + 1 << " row " << r;
    }
    std::string name = DrawnAsUtf8(c.system_name);
    EXPECT_EQ(page.title, (name.empty() ? "C" : name + ": c") + "allers and mail calls of 1993-04-19");
  }
}

// A SYS name that came as UTF-8 is its own characters, escaped as any
// text, each cell of its field in the field's colour.
TEST(HtmlReportTest, Utf8SysNamesAreTheirOwnCharactersInTheirColour) {
  ActivityLists lists = report_days::Utf8NameDay();
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists, kDay};
  const std::string html = RenderWhole(HtmlReport(), inputs);
  EXPECT_NE(html.find("\u6771\u4eac &lt;b&gt;&amp;amp;"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  SKIP_WITHOUT_PARSER();
  HtmlPage page = Parsed(html);
  ASSERT_EQ(page.screens.size(), 3u);
  const HtmlScreen& made = page.screens[1];
  int rows = 0;
  for (size_t r = 0; r < made.rows.size(); ++r) {
    if (!made.rows[r].starts_with("2:280/1")) continue;
    ++rows;
    std::vector<std::string> characters;
    ASSERT_TRUE(SplitUtf8(made.rows[r], &characters));
    ASSERT_EQ(characters.size(), made.classes[r].size());
    ASSERT_GE(characters.size(), 38u);
    for (size_t k = 16; k < 38; ++k) EXPECT_EQ(made.classes[r][k], "f13") << made.rows[r] << " " << k;
    EXPECT_EQ(made.classes[r][15], made.classes[r][14]);
  }
  EXPECT_EQ(rows, 4);
  EXPECT_NE(made.rows.end(), std::find(made.rows.begin(), made.rows.end(),
                                       "2:280/10        \u0141\u00f3d\u017a Hub \u20ac              01:00  "
                                       "00:00.00         100           1"));
}

// Bytes no reader stores (control bytes, CR and LF in every field) still
// make no element, no attribute and no character that is not text.
TEST(HtmlReportTest, RawBytesStayText) {
  SKIP_WITHOUT_PARSER();
  const std::string system_name("<b>\x1b[5m\r\n\x01\x00", 11);
  ReportInputs inputs{system_name, kStandardTitles.report_title, report_days::RawHostileDay(), kDay};
  HtmlPage page = Parsed(RenderWhole(HtmlReport(), inputs));
  EXPECT_EQ(UnexpectedInPage(page), "");
  EXPECT_GE(page.screens.size(), 3u);
  for (const HtmlScreen& screen : page.screens) {
    for (const std::string& row : screen.rows) {
      std::vector<std::string> characters;
      ASSERT_TRUE(SplitUtf8(row, &characters));
      for (const std::string& c : characters)
        EXPECT_FALSE(uint8_t(c[0]) < 0x20 || c[0] == 0x7F) << row;
    }
  }
}

// Sampled cells carry the colour and the attributes of LOGTALLY.ANS: bold
// is the bright half of the PC's colours.
TEST(HtmlReportTest, CellsCarryTheColouredFilesAttributes) {
  SKIP_WITHOUT_PARSER();
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, report_days::OrdinaryDay(), kDay};
  HtmlPage page = Parsed(RenderWhole(HtmlReport(), inputs));
  ASSERT_EQ(page.screens.size(), 3u);
  struct Sample {
    int page, row, column;
    const char* character;
    const char* classes;
  };
  const Sample samples[] = {
      {1, 0, 8, "R", "f14"},    // the title, bold yellow
      {1, 0, 55, "\u2219", "f14"},
      {1, 2, 25, "T", "f15"},   // the heading, bold white
      {1, 3, 25, "\u2500", "f12"},  // its underline, bold red
      {1, 5, 0, "N", "f10"},    // the column header, bold green
      {1, 6, 78, "\u2500", "f10"},
      {1, 7, 0, "A", "f11"},    // a caller: name, line, speed, log-on and -off, times, location
      {1, 7, 21, " ", "f11"},
      {1, 7, 22, "1", "f15"},
      {1, 7, 27, "2", "f12"},
      {1, 7, 37, "0", "f14"},
      {1, 7, 44, "0", "f14"},
      {1, 7, 52, "1", "f13"},
      {1, 7, 58, "A", "f14"},
      {1, 11, 0, "T", "f13"},   // "Total of 3 call(s) today."
      {1, 11, 9, "3", "f15"},
      {1, 11, 11, "c", "f13"},
      {2, 7, 0, "1", "f11"},    // a session: address, system, time, duration, sent, received
      {2, 7, 16, "L", "f13"},
      {2, 7, 40, "0", "f15"},
      {2, 7, 47, "0", "f12"},
      {2, 7, 57, " ", "f14"},
      {2, 7, 78, "8", "f14"},
      {2, 10, 0, "T", "f9"},    // the totals
      {2, 10, 47, "0", "f15"},
      {3, 7, 0, "2", "f11"},
  };
  for (const Sample& s : samples) {
    const HtmlScreen& screen = page.screens[size_t(s.page - 1)];
    ASSERT_LT(size_t(s.row), screen.rows.size());
    std::vector<std::string> characters;
    ASSERT_TRUE(SplitUtf8(screen.rows[size_t(s.row)], &characters));
    ASSERT_LT(size_t(s.column), characters.size());
    EXPECT_EQ(characters[size_t(s.column)], s.character)
        << "page " << s.page << " row " << s.row << " column " << s.column;
    EXPECT_EQ(screen.classes[size_t(s.row)][size_t(s.column)], s.classes)
        << "page " << s.page << " row " << s.row << " column " << s.column;
  }
}

// The page says what it is and when it was made: an h1 of the system's
// name and the day of the lists, the date and time the run made it, and
// each page's heading an h2 in its place on the screen. The wait for Enter
// is left out; the UTF-8 file keeps it.
TEST(HtmlReportTest, HeadingsTheTimeItWasMadeAndNoPrompt) {
  SKIP_WITHOUT_PARSER();
  ActivityLists lists = report_days::OrdinaryDay();
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists, kDay};
  inputs.made = {{2027, 1, 3}, 9, 5};
  std::string html = RenderWhole(HtmlReport(), inputs);
  HtmlPage page = Parsed(html);
  EXPECT_EQ(UnexpectedInPage(page), "");
  EXPECT_EQ(page.h1, "Sample BBS: callers and mail calls of 1993-04-19");
  EXPECT_EQ(page.made, "2027-01-03 09:05");
  EXPECT_EQ(page.made_datetime, "2027-01-03T09:05");
  const char* headings[] = {"Todays Callers on Sample BBS", "Todays Mail Calls To Sample BBS",
                            "Todays Mail Calls From Sample BBS"};
  ASSERT_EQ(page.screens.size(), 3u);
  for (size_t s = 0; s < 3; ++s) {
    const HtmlScreen& screen = page.screens[s];
    ASSERT_EQ(screen.heading_row, 2) << "page " << s + 1;
    std::string heading = screen.rows[2];
    heading.erase(0, heading.find_first_not_of(' '));
    heading.erase(heading.find_last_not_of(' ') + 1);
    EXPECT_EQ(heading, headings[s]);
    for (const std::string& row : screen.rows) EXPECT_EQ(row.find("Press"), std::string::npos) << row;
  }
  EXPECT_EQ(html.find("ENTER"), std::string::npos);
  std::string utf8 = RenderWhole(Utf8Report(), inputs);
  size_t prompts = 0;
  for (size_t at = 0; (at = utf8.find("Press [ENTER] To Continue:\x01\r\n", at)) != std::string::npos; ++at) ++prompts;
  EXPECT_EQ(prompts, 3u);
}

// The system name's own sequences show as an ANSI terminal shows them:
// colours take effect, a clear screen starts another screen, an ESC that
// begins no sequence is drawn as its glyph.
TEST(HtmlReportTest, SequencesInTheSystemNameActAsOnATerminal) {
  SKIP_WITHOUT_PARSER();
  ActivityLists lists;
  std::string name = "A\x1b[0;44;5;31mB\x1b[7zC\x1b!D";
  ReportInputs inputs{name, kStandardTitles.report_title, lists, kDay};
  HtmlPage page = Parsed(RenderWhole(HtmlReport(), inputs));
  EXPECT_EQ(UnexpectedInPage(page), "");
  ASSERT_EQ(page.screens.size(), 3u);
  const HtmlScreen& screen = page.screens[0];
  std::string heading = "Todays Callers on ABC\u2190!D";
  size_t at = screen.rows[2].find(heading);
  ASSERT_NE(at, std::string::npos) << screen.rows[2];
  // Only blanks stand before the heading, so its byte offset is its column.
  size_t a = at + 18;
  EXPECT_EQ(screen.classes[2][a], "f15");
  EXPECT_EQ(screen.classes[2][a + 1], "f4 b1 k");  // "B": the reset took the bold away
  EXPECT_EQ(screen.classes[2][a + 3], "f4 b1 k");  // the ESC, drawn
  EXPECT_EQ(screen.classes[2][a + 5], "f4 b1 k");

  inputs.system_name = "Two\x1b[2JScreens";
  page = Parsed(RenderWhole(HtmlReport(), inputs));
  EXPECT_EQ(UnexpectedInPage(page), "");
  // The heading of each page clears the screen once more.
  ASSERT_EQ(page.screens.size(), 6u);
  for (size_t s = 0; s < 6; ++s) {
    EXPECT_EQ(page.screens[s].id, s % 2 ? "" : "page-" + std::to_string(s / 2 + 1));
    if (s % 2) {
      EXPECT_EQ(page.screens[s].rows[0].substr(0, 7), "Screens");
    }
  }
}

}  // namespace
}  // namespace logtally
