#include "report/report_files.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_identity.h"
#include "report/report_days.h"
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
      {"html,HTML", {}, "'HTML' names no report file (utf8, html, json)"},
      {"utf-8", {}, "'utf-8' names no report file (utf8, html, json)"},
      {"html;json", {}, "'html;json' names no report file (utf8, html, json)"},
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

}  // namespace
}  // namespace logtally
