#include "report/report_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_identity.h"
#include "report/report_days.h"
#include "report/report_renderer.h"
#include "report/report_writer.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

std::vector<std::string> Names(const std::vector<ReportFile>& files) {
  std::vector<std::string> names;
  for (const ReportFile& file : files) names.push_back(ReportFileName(file));
  return names;
}

TEST(ChooseReportFilesTest, TheBulletinThenTheFilesAskedFor) {
  const std::vector<std::string> bulletin = {"LOGTALLY.ASC", "LOGTALLY.ANS"};
  struct Case {
    std::string also;
    std::vector<std::string> extra;
    std::string error;
  } cases[] = {
      {"", {}, ""},
      {" , ,", {}, ""},
      {"utf8,html,json", {"LOGTALLY.UTF", "LOGTALLY.HTM", "LOGTALLY.JSN"}, ""},
      {"json, utf8 ,json", {"LOGTALLY.UTF", "LOGTALLY.JSN"}, ""},
      {"html", {"LOGTALLY.HTM"}, ""},
      {"html,HTML", {}, "'HTML' names no report file (utf8, html, json, week)"},
      {"utf-8", {}, "'utf-8' names no report file (utf8, html, json, week)"},
      {"html;json", {}, "'html;json' names no report file (utf8, html, json, week)"},
  };
  for (const Case& c : cases) {
    std::vector<ReportFile> files;
    std::string error;
    bool ok = ChooseReportFiles(c.also, &files, &error);
    EXPECT_EQ(ok, c.error.empty()) << c.also;
    EXPECT_EQ(error, c.error) << c.also;
    if (!ok) continue;
    std::vector<std::string> want = bulletin;
    want.insert(want.end(), c.extra.begin(), c.extra.end());
    EXPECT_EQ(Names(files), want) << c.also;
  }
  std::vector<ReportFile> all;
  std::string error;
  ASSERT_TRUE(ChooseReportFiles("utf8,html,json", &all, &error));
  EXPECT_EQ(WritingReportFilesLine(all),
            " Writing report files: LOGTALLY.ASC / .ANS / .UTF / .HTM / .JSN  "
            "( ASCII / ANSI / UTF-8 / HTML / JSON )");
  // In a window 70 columns wide the labels take a line of their own; the
  // bulletin's line fits as it is.
  EXPECT_EQ(WritingReportFilesLine(all, 70),
            " Writing report files: LOGTALLY.ASC / .ANS / .UTF / .HTM / .JSN\r\n"
            "                       ( ASCII / ANSI / UTF-8 / HTML / JSON )");
  EXPECT_EQ(WritingReportFilesLine(std::span(all).first(2), 70),
            " Writing report files: LOGTALLY.ASC / .ANS  ( ASCII / ANSI )");
  // Every file, the week's too: three lines, none past the window's edge.
  ASSERT_TRUE(ChooseReportFiles("utf8,html,json,week", &all, &error));
  EXPECT_EQ(WritingReportFilesLine(all, 70),
            " Writing report files: LOGTALLY.ASC / .ANS / .UTF / .HTM / .JSN /\r\n"
            "                       LOGWEEK.ASC / .ANS\r\n"
            " ( ASCII / ANSI / UTF-8 / HTML / JSON / week ASCII / week ANSI )");
  // Narrower still, the labels break too, each label whole.
  EXPECT_EQ(WritingReportFilesLine(all, 50),
            " Writing report files: LOGTALLY.ASC / .ANS /\r\n"
            "                       .UTF / .HTM / .JSN /\r\n"
            "                       LOGWEEK.ASC / .ANS\r\n"
            " ( ASCII / ANSI / UTF-8 / HTML / JSON /\r\n"
            " week ASCII / week ANSI )");
}

// The five files are replaced together: one that cannot be made leaves
// every name as it was.
TEST(ChooseReportFilesTest, AllOrNone) {
  FakePlatform fake;
  fake.files.drives['C'] = "/bbs";
  fake.files.AddFile("/bbs/TXT/LOGTALLY.ASC", "yesterday's plain");
  fake.files.AddFile("/bbs/TXT/LOGTALLY.UTF", "yesterday's text");
  fake.files.AddDir("/bbs/TXT/LOGTALLY.HTM");  // in the way of the page
  std::vector<ReportFile> files;
  std::string error;
  ASSERT_TRUE(ChooseReportFiles("utf8,html,json", &files, &error));
  ActivityLists lists = report_days::OrdinaryDay();
  Status s = WriteReportFiles(fake.platform(), "C:\\TXT", "Sample BBS", kStandardTitles.report_title,
                              lists, files);
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(fake.files.Bytes("/bbs/TXT/LOGTALLY.ASC"), "yesterday's plain");
  EXPECT_EQ(fake.files.Bytes("/bbs/TXT/LOGTALLY.UTF"), "yesterday's text");
  EXPECT_FALSE(fake.files.Exists("/bbs/TXT/LOGTALLY.ANS"));
  EXPECT_FALSE(fake.files.Exists("/bbs/TXT/LOGTALLY.JSN"));
  EXPECT_EQ(fake.files.Temporaries("/bbs/TXT"), std::vector<std::string>());
  EXPECT_EQ(fake.files.open_files, 0);

  // Out of the way, all five are written, the date the clock's.
  FakePlatform clear;
  clear.files.drives['C'] = "/bbs";
  clear.files.AddDir("/bbs/TXT");
  ASSERT_TRUE(WriteReportFiles(clear.platform(), "C:\\TXT", "Sample BBS",
                               kStandardTitles.report_title, lists, files)
                  .ok());
  for (const ReportFile& file : files)
    EXPECT_TRUE(clear.files.Exists("/bbs/TXT/" + ReportFileName(file))) << ReportFileName(file);
  EXPECT_NE(clear.files.Bytes("/bbs/TXT/LOGTALLY.JSN")
                .find("\"date\": \"" + IsoDate(clear.clock.today) + "\""),
            std::string::npos);
}

// A day whose sums pass 2^31 (binkd counts its bytes in 64 bits): every
// file shows the exact totals, the byte counts in full and right-aligned,
// wider than their column where they need it, and the JSON file the
// sessions' own counts.
TEST(ReportFilesTest, EveryFileShowsTheExactTotals) {
  ActivityLists lists;
  MailSessionEntry made;
  made.time = "10:00";
  made.duration = "00:01.00";
  made.address = "2:280/1       ";
  made.remote_system = "Big_File_Mover        ";
  made.sent = "2300000000";
  made.received = "         1";
  made.seconds = 60;
  made.sent_bytes = 2300000000;
  made.received_bytes = 1;
  lists.outbound.Add(made);
  lists.outbound.Add(made);
  MailSessionEntry got = made;
  got.received = "1234567890";  // the field is cut; the count is not
  got.received_bytes = 12345678901;
  got.sent_bytes = 0;
  got.sent = "         0";
  lists.inbound.Add(got);
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists, CivilDate{1993, 4, 19}};
  const std::string made_totals = "00:02.00  4600000000           2";
  const std::string got_totals = "00:01.00           0  12345678901";
  std::vector<ReportFile> files;
  std::string error;
  ASSERT_TRUE(ChooseReportFiles("utf8,html,json", &files, &error)) << error;
  for (const ReportFile& file : files) {
    SCOPED_TRACE(std::string(file.extension));
    std::string text = RenderWhole(*file.renderer, inputs);
    if (file.extension == "JSN") {
      EXPECT_NE(text.find("\"sent_bytes\": 4600000000,"), std::string::npos);
      EXPECT_NE(text.find("\"received_bytes\": 12345678901,"), std::string::npos);
      EXPECT_NE(text.find("\"sent_bytes\": 2300000000, \"received_bytes\": 1}"), std::string::npos);
      EXPECT_NE(text.find("\"received_bytes\": 12345678901}"), std::string::npos);
      continue;
    }
    std::string label = "Totals for Today:" + std::string(30, ' ');
    std::string colour = file.extension == "ASC" || file.extension == "UTF" ? "" : "\x1b[1;37m";
    if (file.extension != "HTM") {
      EXPECT_NE(text.find(label + colour + made_totals + "\r\n"), std::string::npos);
      EXPECT_NE(text.find(label + colour + got_totals + "\r\n"), std::string::npos);
    } else {
      EXPECT_NE(text.find(">" + made_totals + "</span>"), std::string::npos);
      EXPECT_NE(text.find(">" + got_totals + "</span>"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace logtally
