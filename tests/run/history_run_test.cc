// The history of whole runs: a month of nights, each keeping its day
// beside the bulletin, through the fake clock of the platform seam.

#include "run/history_stage.h"

#include <gtest/gtest.h>

#include "activity/day_history.h"
#include "activity/day_summary.h"
#include "run/command_line.h"
#include "support/fake_platform.h"
#include "base/exit_code.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

int RunWith(FakePlatform& fake, std::vector<std::string_view> args) {
  fake.console = RecordingConsole();
  return RunCommandLine(fake.platform(), kStandardTitles, args);
}

TEST(HistoryRunTest, AMonthOfNightsLeavesADayFilePerNight) {
  FakePlatform fake;
  fake.clock.today = {2026, 12, 20};
  fake.files.AddDir("/var/lib/logtally");
  std::map<std::string, std::string> kept;
  for (int night = 0; night < 31; ++night) {
    AddSampleBbs(fake);  // the logs and LASTCALL.BBS of the clock's day
    ASSERT_EQ(RunWith(fake, {"--history", "/var/lib/logtally/history"}), 0) << night;
    std::string name = "/var/lib/logtally/history/" + DayFileName(fake.clock.today);
    // Every day file of the nights before is as that night left it.
    for (const auto& [path, bytes] : kept) ASSERT_EQ(fake.files.Bytes(path), bytes) << path;
    kept[name] = fake.files.Bytes(name);
    fake.clock.today = AddDays(fake.clock.today, 1);
  }
  EXPECT_EQ(kept.size(), 31u);

  EXPECT_TRUE(fake.files.Temporaries("/var/lib/logtally/history").empty());

  Platform platform = fake.platform();
  std::vector<std::optional<DaySummary>> days =
      ReadPastDays(platform, "/var/lib/logtally/history", AddDays(fake.clock.today, -1), 31);
  ASSERT_EQ(days.size(), 31u);
  for (size_t i = 0; i < days.size(); ++i) {
    ASSERT_TRUE(days[i]) << i;
    EXPECT_EQ(IsoDate(days[i]->date), IsoDate(AddDays({2026, 12, 20}, long(i))));
    // Six records, one a hidden caller's and one the sysop's, whom CONFIG.RA
    // leaves out.
    ASSERT_TRUE(days[i]->callers);
    EXPECT_EQ(days[i]->callers->count, 4u);
    for (const DayCaller& caller : days[i]->callers->by_name) {
      EXPECT_NE(caller.name, "Quiet Quentin");
      EXPECT_NE(caller.name, "Sam Sysop");
    }
    EXPECT_EQ(days[i]->outbound.count, 4u);
    EXPECT_EQ(days[i]->outbound.sent, 45210 + 2048 + 870122 + 0);
    EXPECT_EQ(days[i]->outbound.received, 128934 + 0 + 15230 + 512);
    EXPECT_EQ(days[i]->inbound.count, 3u);
    EXPECT_EQ(days[i]->inbound.seconds, 201 + 63 + 30);
  }

  // The week's bulletin of the last night agrees with the day files: a
  // corrupt one and a later version's among them show as unknown.
  fake.clock.today = AddDays(fake.clock.today, -1);
  const std::string dir = "/var/lib/logtally/history/";
  fake.files.AddFile(dir + DayFileName(AddDays(fake.clock.today, -2)), "{\"format\": ");
  fake.files.AddFile(dir + DayFileName(AddDays(fake.clock.today, -3)),
                     "{\"format\": \"logtally-summary\", \"version\": 2}");
  // A day file another program wrote, with a count of its own.
  std::string& edited = fake.files.Find(dir + DayFileName(AddDays(fake.clock.today, -5)))->bytes;
  edited.replace(edited.find("\"count\": 4"), 10, "\"count\": 7");
  std::map<std::string, std::string> before = fake.files.Snapshot();
  ASSERT_EQ(RunWith(fake, {"--history", "/var/lib/logtally/history", "--also", "week"}), 0);
  std::string week = fake.files.Bytes("/c/RA/TXT/LOGWEEK.ASC");
  for (int back = 0; back < 7; ++back) {
    std::string date = IsoDate(AddDays(fake.clock.today, -back));
    // After "YYYY-MM-DD Www  ", the count in five columns or "unknown".
    std::string count = back == 2 || back == 3 ? "unknown" : back == 5 ? "    7 " : "    4 ";
    size_t at = week.find("\r\n" + date + " ");
    ASSERT_NE(at, std::string::npos) << date;
    EXPECT_EQ(week.substr(at + 2 + 16, count.size()), count) << week.substr(at, 40);
  }
  EXPECT_FALSE(fake.files.Bytes("/c/RA/TXT/LOGWEEK.ANS").empty());
  // Two warnings, one for each day file it could not use; neither changed.
  std::vector<std::string> warned;
  for (const std::string& line : fake.console.error_lines)
    if (line.find("history: ") != std::string::npos) warned.push_back(line);
  ASSERT_EQ(warned.size(), 2u);
  EXPECT_NE(warned[0].find(DayFileName(AddDays(fake.clock.today, -3))), std::string::npos) << warned[0];
  EXPECT_NE(warned[1].find(DayFileName(AddDays(fake.clock.today, -2))), std::string::npos) << warned[1];
  for (const auto& [path, bytes] : before)
    if (path.find(dir) == 0 && path != dir + DayFileName(fake.clock.today)) {
      EXPECT_EQ(fake.files.Bytes(path), bytes) << path;
    }

  // The week's bulletin needs the history.
  fake.files = MemoryFileSystem();
  AddSampleBbs(fake);
  EXPECT_EQ(RunWith(fake, {"--also", "week"}), kExitUsage);
  ASSERT_EQ(fake.console.error_lines.size(), 1u);
  EXPECT_NE(fake.console.error_lines[0].find("week needs the history"), std::string::npos);
  EXPECT_EQ(fake.files.Find("/c/RA/TXT/LOGTALLY.ASC"), nullptr);
  // Asked for by the variable, the line says where the word is.
  fake.env.vars["LOGTALLY_ALSO"] = "utf8,week";
  EXPECT_EQ(RunWith(fake, {}), kExitUsage);
  EXPECT_EQ(fake.console.error_lines,
            std::vector<std::string>{"logtally: week in LOGTALLY_ALSO needs the history: give --history DIR (or set "
                                     "LOGTALLY_HISTORY); see 'logtally --help'"});
  EXPECT_EQ(fake.files.Find("/c/RA/TXT/LOGTALLY.ASC"), nullptr);
}

TEST(HistoryRunTest, TheBulletinIsTheSameWithAHistoryAndARerunReplacesTheDay) {
  FakePlatform plain, kept;
  AddSampleBbs(plain);
  AddSampleBbs(kept);
  ASSERT_EQ(RunWith(plain, {"--also", "utf8,html,json"}), 0);
  kept.env.vars[kHistoryVariable] = "/hist";
  ASSERT_EQ(RunWith(kept, {"--also", "utf8,html,json"}), 0);
  for (const char* name : {"ASC", "ANS", "UTF"})
    EXPECT_EQ(kept.files.Bytes(std::string("/c/RA/TXT/LOGTALLY.") + name),
              plain.files.Bytes(std::string("/c/RA/TXT/LOGTALLY.") + name))
        << name;
  // LOGTALLY.HTM gains the section of the 30 days before its end.
  std::string page = kept.files.Bytes("/c/RA/TXT/LOGTALLY.HTM");
  size_t month = page.find("<section id=\"month\">");
  size_t month_end = page.find("</section>\n</main>");
  ASSERT_NE(month, std::string::npos);
  ASSERT_NE(month_end, std::string::npos);
  EXPECT_EQ(page.erase(month, month_end + 11 - month), plain.files.Bytes("/c/RA/TXT/LOGTALLY.HTM"));
  // LOGTALLY.JSN gains the history's days after the day's own members.
  const std::string& plain_json = plain.files.Bytes("/c/RA/TXT/LOGTALLY.JSN");
  const std::string& kept_json = kept.files.Bytes("/c/RA/TXT/LOGTALLY.JSN");
  ASSERT_GT(plain_json.size(), 3u);
  EXPECT_EQ(kept_json.substr(0, plain_json.size() - 3), plain_json.substr(0, plain_json.size() - 3));
  std::string history = kept_json.substr(plain_json.size() - 3);
  EXPECT_EQ(history.substr(0, 16), ",\n  \"history\": [") << history;
  size_t days = 0;
  for (size_t at = history.find("{\"date\""); at != std::string::npos; at = history.find("{\"date\"", at + 1)) ++days;
  EXPECT_EQ(days, 30u);
  EXPECT_NE(history.find("{\"date\": \"" + IsoDate(kept.clock.today) +
                         "\", \"callers\": 4, \"outbound\": {\"sessions\": 4, \"seconds\": 4095, "
                         "\"sent_bytes\": 917380, \"received_bytes\": 144676}"),
            std::string::npos)
      << history;
  EXPECT_NE(history.find("{\"date\": \"" + IsoDate(AddDays(kept.clock.today, -1)) +
                         "\", \"callers\": null, \"outbound\": null, \"inbound\": null}"),
            std::string::npos)
      << history;
  EXPECT_EQ(kept.console.PlainText(), plain.console.PlainText());
  const std::string day = "/hist/" + DayFileName(kept.clock.today);
  std::string first = kept.files.Bytes(day);

  // A second run of the day, after two more calls and another session.
  kept.files.AddFile("/c/RA/TXT/OTHER.TXT", "x");
  kept.files.AddFile("/hist/19991231.JSN", "not touched");
  kept.files.Find("/c/DB/DBRIDGE.DL2")->bytes +=
      records::Encode(records::MailLog{records::DateText(kept.clock.today.year, kept.clock.today.month,
                                                kept.clock.today.day),
                                       "2200", 2, 280, 1, 0, 10, 20, 30},
                      true);
  ASSERT_EQ(RunWith(kept, {"--history=/elsewhere-not", "--history", "/hist"}), 0);  // the last one counts
  DaySummary again;
  std::string why;
  ASSERT_EQ(ParseDaySummary(kept.files.Bytes(day), &again, &why), DayFileFault::kNone) << why;
  EXPECT_EQ(again.inbound.count, 4u);
  EXPECT_NE(kept.files.Bytes(day), first);
  EXPECT_EQ(kept.files.Bytes("/hist/19991231.JSN"), "not touched");
  EXPECT_EQ(kept.files.Find("/elsewhere-not"), nullptr);
}

TEST(HistoryRunTest, AnotherDaysRunKeepsItsMailAndNotItsCallers) {
  FakePlatform fake;
  AddSampleBbs(fake);
  CivilDate sample_day = fake.clock.today;
  fake.clock.today = AddDays(sample_day, 1);  // just after midnight
  std::string date = IsoDate(sample_day);
  ASSERT_EQ(RunWith(fake, {"--history", "/hist", "--date", date}), 0);
  DaySummary day;
  std::string why;
  ASSERT_EQ(ParseDaySummary(fake.files.Bytes("/hist/" + DayFileName(sample_day)), &day, &why),
            DayFileFault::kNone)
      << why;
  EXPECT_FALSE(day.callers);
  EXPECT_EQ(day.outbound.count, 4u);
  EXPECT_EQ(fake.files.Find("/hist/" + DayFileName(fake.clock.today)), nullptr);

  // --date of today itself: today's callers are LASTCALL.BBS's.
  fake.clock.today = sample_day;
  ASSERT_EQ(RunWith(fake, {"--history", "/hist", "--date", date}), 0);
  ASSERT_EQ(ParseDaySummary(fake.files.Bytes("/hist/" + DayFileName(sample_day)), &day, &why),
            DayFileFault::kNone);
  ASSERT_TRUE(day.callers);
  EXPECT_EQ(day.callers->count, 4u);
}

TEST(HistoryRunTest, AHistoryWithoutItsParentIsWarnedOfAndTheBulletinWritten) {
  FakePlatform fake;
  AddSampleBbs(fake);
  ASSERT_EQ(RunWith(fake, {"--history", "/no/such/history"}), 0);
  EXPECT_FALSE(fake.files.Bytes("/c/RA/TXT/LOGTALLY.ASC").empty());
  EXPECT_EQ(fake.files.Find("/no"), nullptr);
  ASSERT_EQ(fake.console.error_lines.size(), 1u);
  EXPECT_NE(fake.console.error_lines[0].find("logtally: warning: history: "), std::string::npos);
  EXPECT_NE(fake.console.error_lines[0].find("the day is not kept"), std::string::npos)
      << fake.console.error_lines[0];

  // A file in the way of the directory is not taken for one.
  fake.files.AddFile("/hist", "a file");
  ASSERT_EQ(RunWith(fake, {"--history", "/hist"}), 0);
  EXPECT_EQ(fake.files.Bytes("/hist"), "a file");
  ASSERT_EQ(fake.console.error_lines.size(), 1u);

  EXPECT_EQ(RunWith(fake, {"--history"}), kExitUsage);
  EXPECT_EQ(RunWith(fake, {"--history="}), kExitUsage);
}

// A failed write of the day file leaves every name as it was, the report
// files too: all of them or none.
TEST(HistoryRunTest, AFailedDayFileLeavesTheBulletinAsItWas) {
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.files.AddFile("/c/RA/TXT/LOGTALLY.ASC", "yesterday");
  fake.files.AddDir("/hist");
  fake.files.Find("/hist")->read_only = true;
  EXPECT_NE(RunWith(fake, {"--history", "/hist"}), 0);
  EXPECT_EQ(fake.files.Bytes("/c/RA/TXT/LOGTALLY.ASC"), "yesterday");
  EXPECT_EQ(fake.files.Find("/c/RA/TXT/LOGTALLY.ANS"), nullptr);
}

}  // namespace
}  // namespace logtally

namespace logtally {
namespace {

// D'Bridge's logs of 40 days, day k before the clock's with k % 3 + 1
// sessions made and one received, their bytes told apart by day.
void FortyDaysOfLogs(FakePlatform& fake) {
  std::string dl1 = records::Encode(records::MailLog{"000000"}, false);  // the log's first record
  std::string dl2 = records::Encode(records::MailLog{"000000"}, true);
  for (int back = 39; back >= 0; --back) {
    CivilDate d = AddDays(fake.clock.today, -back);
    std::string date = records::DateText(d.year, d.month, d.day);
    for (int j = 0; j <= back % 3; ++j)
      dl1 += records::Encode(records::MailLog{date, "0" + std::to_string(j + 1) + "00", 2, 280, int16_t(j + 1), 0,
                                              back * 1000 + j, back * 10 + j, 60},
                             false);
    dl2 += records::Encode(records::MailLog{date, "2300", 1, 106, 1, 0, 7, back, 30}, true);
  }
  fake.files.AddFile("/c/DB/DBRIDGE.DL1", dl1);
  fake.files.AddFile("/c/DB/DBRIDGE.DL2", dl2);
}

TEST(HistoryBackfillTest, AMonthOfMailFromTheLogsOnTheFirstNight) {
  FakePlatform fake;
  fake.clock.today = {2027, 1, 3};
  AddSampleBbs(fake);
  FortyDaysOfLogs(fake);
  // A day file already there stays as it is.
  CivilDate kept_day = AddDays(fake.clock.today, -5);
  fake.files.AddFile("/hist/" + DayFileName(kept_day), "kept as it is");
  ASSERT_EQ(RunWith(fake, {"--history", "/hist", "--backfill", "30"}), 0);
  EXPECT_EQ(fake.files.Bytes("/hist/" + DayFileName(kept_day)), "kept as it is");
  for (int back = 0; back <= 35; ++back) {
    CivilDate date = AddDays(fake.clock.today, -back);
    std::string path = "/hist/" + DayFileName(date);
    if (back > 30) {
      EXPECT_EQ(fake.files.Find(path), nullptr) << path;
      continue;
    }
    if (back == 5) continue;
    DaySummary day;
    std::string why;
    ASSERT_EQ(ParseDaySummary(fake.files.Bytes(path), &day, &why), DayFileFault::kNone) << path << ": " << why;
    EXPECT_EQ(IsoDate(day.date), IsoDate(date));
    EXPECT_EQ(day.callers.has_value(), back == 0) << path;
    uint32_t made = uint32_t(back % 3 + 1);
    int64_t sent = 0, received = 0;
    for (uint32_t j = 0; j < made; ++j) sent += back * 1000 + j, received += back * 10 + j;
    EXPECT_EQ(day.outbound.count, made) << path;
    EXPECT_EQ(day.outbound.sent, sent) << path;
    EXPECT_EQ(day.outbound.received, received) << path;
    EXPECT_EQ(day.outbound.links.size(), made);
    EXPECT_EQ(day.inbound.count, 1u);
    EXPECT_EQ(day.inbound.received, back);
  }
  // The week's bulletin of the same night shows the backfilled mail.
  ASSERT_EQ(RunWith(fake, {"--history", "/hist", "--backfill", "30", "--also", "week"}), 0);
  std::string week = fake.files.Bytes("/c/RA/TXT/LOGWEEK.ASC");
  EXPECT_NE(week.find(IsoDate(AddDays(fake.clock.today, -1)) + "      2        2001          21"), std::string::npos)
      << week;
}

TEST(HistoryBackfillTest, TheOptionsBounds) {
  FakePlatform fake;
  AddSampleBbs(fake);
  for (std::vector<std::string_view> args : std::vector<std::vector<std::string_view>>{
           {"--history", "/hist", "--backfill", "367"},
           {"--history", "/hist", "--backfill=-1"},
           {"--history", "/hist", "--backfill", "3x"},
           {"--history", "/hist", "--backfill"},
           {"--backfill", "30"}}) {
    EXPECT_EQ(RunWith(fake, args), kExitUsage) << args.back();
    EXPECT_EQ(fake.files.Find("/hist"), nullptr);
  }
  EXPECT_EQ(RunWith(fake, {"--history", "/hist", "--backfill", "366"}), 0);
  // A year is written a month at a time, and every day of it is there.
  for (int back = 0; back <= 366; ++back)
    EXPECT_NE(fake.files.Find("/hist/" + DayFileName(AddDays(fake.clock.today, -back))), nullptr) << back;
  EXPECT_TRUE(fake.files.Temporaries("/hist").empty());
  EXPECT_EQ(RunWith(fake, {"--history", "/hist", "--backfill=0"}), 0);
}

}  // namespace
}  // namespace logtally

namespace logtally {
namespace {

// --check says of the history what a run would: the same warnings, and the
// run's exit code where the day file could not be written.
TEST(HistoryRunTest, TheCheckSaysWhatTheRunWouldOfTheHistory) {
  struct Case {
    const char* name;
    std::function<void(FakePlatform&)> change;
    const char* history;
    int exit_code;
    // In a PROBLEM line of the check, and in the run's warning or stop
    // line; empty when all is in place.
    std::string said;
  } cases[] = {
      {"in place", [](FakePlatform&) {}, "/var/lib/logtally/history", 0, ""},
      {"made by the run", [](FakePlatform& f) { (void)f.files.Remove("/var/lib/logtally/history"); },
       "/var/lib/logtally/history", 0, ""},
      {"its parent missing", [](FakePlatform&) {}, "/var/lib/none/history", 0,
       "make the directory /var/lib/none/history (its parent must exist)"},
      {"not to be written", [](FakePlatform& f) { f.files.Find("/var/lib/logtally/history")->read_only = true; },
       "/var/lib/logtally/history", 5, "/var/lib/logtally/history"},
      {"a day file not JSON",
       [](FakePlatform& f) {
         f.files.AddFile("/var/lib/logtally/history/" + DayFileName(AddDays(f.clock.today, -2)), "{\"format\": ");
       },
       "/var/lib/logtally/history", 0, "is skipped: it is not JSON"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform check, run;
    for (FakePlatform* fake : {&check, &run}) {
      AddSampleBbs(*fake);
      fake->files.AddDir("/var/lib/logtally/history");
      c.change(*fake);
    }
    EXPECT_EQ(RunWith(check, {"--check", "--history", c.history, "--also", "week"}), c.exit_code);
    EXPECT_EQ(RunWith(run, {"--history", c.history, "--also", "week"}), c.exit_code);
    const std::vector<std::string>& lines = check.console.output_lines;
    const std::string said_by_run = testing::PrintToString(run.console.error_lines);
    if (c.said.empty()) {
      EXPECT_EQ(lines.back(), "All is in place: a run would end with exit code 0.") << said_by_run;
      EXPECT_TRUE(run.console.error_lines.empty()) << said_by_run;
      continue;
    }
    EXPECT_NE(said_by_run.find(c.said), std::string::npos) << said_by_run;
    bool found = false;
    for (const std::string& line : lines)
      found = found || (line.rfind("PROBLEM: ", 0) == 0 && line.find(c.said) != std::string::npos);
    EXPECT_TRUE(found) << testing::PrintToString(lines);
  }
}

}  // namespace
}  // namespace logtally

namespace logtally {
namespace {

// A binkd log of 40 days across New Year (binkd writes no year), a session
// made each day, its bytes told apart by day.
TEST(HistoryBackfillTest, FromABinkdLogAcrossNewYear) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  FakePlatform fake;
  fake.clock.today = {2027, 1, 3};
  AddSampleBbs(fake);
  std::string log;
  for (int back = 39; back >= 0; --back) {
    CivilDate d = AddDays(fake.clock.today, -back);
    std::string date = (d.day < 10 ? "0" : "") + std::to_string(d.day) + " " + kMonths[d.month - 1];
    unsigned id = unsigned(1000 + back);
    log += "+ " + date + " 10:00:00 [" + std::to_string(id) + "] outgoing session with 10.0.0.1:24554\n";
    log += "+ " + date + " 10:05:00 [" + std::to_string(id) + "] done (to 2:280/9, OK, S/R: 1/2 (" +
           std::to_string(back * 100) + "/" + std::to_string(back) + " bytes))\n";
  }
  fake.files.AddFile("/logs/binkd.log", log);
  ASSERT_EQ(RunWith(fake, {"--binkd-log", "/logs/binkd.log", "--history", "/hist", "--backfill", "30"}), 0)
      << (fake.console.error_lines.empty() ? "" : fake.console.error_lines[0]);
  for (int back = 1; back <= 30; ++back) {
    CivilDate date = AddDays(fake.clock.today, -back);
    DaySummary day;
    std::string why;
    ASSERT_EQ(ParseDaySummary(fake.files.Bytes("/hist/" + DayFileName(date)), &day, &why), DayFileFault::kNone)
        << IsoDate(date) << ": " << why;
    EXPECT_FALSE(day.callers);
    // binkd's one link of the day (the sample's D'Bridge log has a session
    // of the day before its own too).
    std::vector<const DayLink*> binkd;
    for (const DayLink& link : day.outbound.links)
      if (link.source == "binkd") binkd.push_back(&link);
    ASSERT_EQ(binkd.size(), 1u) << IsoDate(date);
    const DayLink& link = *binkd[0];
    EXPECT_EQ(link.address, "2:280/9");
    EXPECT_EQ(link.sent, back * 100) << IsoDate(date);
    EXPECT_EQ(link.received, back) << IsoDate(date);
    EXPECT_EQ(link.seconds, 300);
    EXPECT_EQ(ClockText(link.first_start), "10:00:00");
  }
  EXPECT_EQ(fake.files.Find("/hist/" + DayFileName(AddDays(fake.clock.today, -31))), nullptr);
}

}  // namespace
}  // namespace logtally
