// Whole runs on small BBS trees, their two report files compared byte for
// byte with the hand-written texts in tests/report/golden (see its README).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "bbs_records.h"
#include "report/golden_text.h"
#include "report/report_days.h"
#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

using records::LastCall;

struct GoldenCase {
  const char* name;
  std::string system_name;
  uint8_t exclude_sysop;
  std::optional<std::vector<LastCall>> callers;  // nullopt: no LASTCALL.BBS
  const ProgramTitles* titles;
};

using report_days::Call;

std::vector<LastCall> ThreeCallers() {
  return {Call(1, "Ann Smith", "Amsterdam", 2400, 12, "08:15", "08:47"),
          Call(2, "Jan de Vries", "Utrecht, NL", 0, 1234, "09:00", "09:05"),
          Call(3, "Bob Jones", "Rotterdam", 14400, 7, "10:30", "11:02")};
}

std::vector<GoldenCase> Cases() {
  std::vector<LastCall> hidden = ThreeCallers();
  hidden[1] = Call(4, "Shy Person", "Hidden Valley", 9600, 3, "09:10", "09:20", 0x01);
  std::vector<LastCall> many;
  for (int i = 1; i <= 300; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Caller %03d", i);
    many.push_back(Call(1, name, "Town", 2400, i, "10:00", "10:15"));
  }
  std::vector<LastCall> evil = {
      Call(5, "Evil\x1b[2J\x01Guy", "\x1b[5mBlink", 28800, 3, "23:50", "23:59")};
  return {
      {"empty_day", "Sample BBS", 0, std::nullopt, &kStandardTitles},
      {"empty_day_286", "Sample BBS", 0, std::nullopt, &k286Titles},
      {"three_callers_everyone", "Sample BBS", 0, ThreeCallers(), &kStandardTitles},
      {"three_callers_without_sysop", "Sample BBS", 1, ThreeCallers(), &kStandardTitles},
      {"three_callers_nobody", "Sample BBS", 2, ThreeCallers(), &kStandardTitles},
      {"hidden_caller", "Sample BBS", 0, hidden, &kStandardTitles},
      {"many_callers", "Sample BBS", 1, many, &kStandardTitles},
      {"control_bytes", "Sample BBS", 0, evil, &kStandardTitles},
      {"system_name_61", "The Quite Long Named Bulletin Board System of North Holland!!", 0,
       std::nullopt, &kStandardTitles},
      {"system_name_70", "Fidonet Technology Network Bulletin Board System in the Town of Weesp!",
       0, std::nullopt, &kStandardTitles},
  };
}

// An empty day with the case's names and sysop filter, and its callers.
void BuildTree(FakePlatform& fake, const GoldenCase& c) {
  AddEmptyDay(fake, records::StandardConfig(c.system_name, "Jan de Vries", c.exclude_sysop));
  if (c.callers) {
    std::string log;
    for (const LastCall& call : *c.callers) log += records::Encode(call);
    fake.files.AddFile("/bbs/RA/LASTCALL.BBS", log);
  }
}

TEST(ReportGoldenTest, WholeReports) {
  for (const GoldenCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    BuildTree(fake, c);
    ASSERT_EQ(RunProgram(fake.platform(), *c.titles), 0) << fake.console.PlainText();

    std::string asc = fake.files.Bytes("/bbs/RA/TXT/LOGTALLY.ASC");
    std::string ans = fake.files.Bytes("/bbs/RA/TXT/LOGTALLY.ANS");
    std::string want_asc = ReadGolden(std::string(c.name) + ".ASC.txt");
    std::string want_ans = ReadGolden(std::string(c.name) + ".ANS.txt");
    EXPECT_TRUE(asc == want_asc) << "LOGTALLY.ASC " << FirstDifference(asc, want_asc);
    EXPECT_TRUE(ans == want_ans) << "LOGTALLY.ANS " << FirstDifference(ans, want_ans);
    // Whatever the callers wrote, the plain file carries no sequence at all.
    EXPECT_EQ(asc.find('\x1b'), std::string::npos);
    EXPECT_EQ(fake.files.open_files, 0);
  }
}

}  // namespace
}  // namespace logtally
