// The real program on a day whose D'Bridge logs are large enough to be
// read side by side (each in a thread of its own, the names looked up
// there too): its bulletin is byte for byte the one a day with the same
// sessions in small logs gives, which are read one after the other.

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>

#include "bbs_records.h"
#include "e2e/temp_bbs.h"
#include "support/html_page.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

using namespace records;

// Today's sessions to systems the fixture's nodelist names and to some it
// does not, and, in the large logs, yesterday's between them: a log of
// about 1.3 MB each way.
std::string Log(const TempBbs& bbs, bool inbound, bool large) {
  const MailLog addresses[] = {
      {"", "", 2, 254, 1}, {"", "", 2, 254, 18}, {"", "", 2, 254, 0}, {"", "", 2, 255, 0},
      {"", "", 3, 100, 5}, {"", "", 2, 254, 99}, {"", "", 3, 100, 7, 2},
  };
  std::string log = Encode(MailLog{bbs.today(), "0000", 2, 254, 1}, inbound);
  for (int i = 0; i < 3000; ++i) {
    MailLog m = addresses[size_t(i) % std::size(addresses)];
    m.date = bbs.today();
    char time[5];
    std::snprintf(time, sizeof time, "%02d%02d", (i / 60) % 24, i % 60);
    m.time = time;
    m.seconds = i * 7 + (inbound ? 1 : 0);
    m.sent = i * 1000;
    m.received = i * 3 + 11;
    log += Encode(m, inbound);
    if (large)
      for (int j = 0; j < 14; ++j) {
        MailLog old = m;
        old.date = "991231";
        old.node = int16_t(j);
        log += Encode(old, inbound);
      }
  }
  return log;
}

TEST(LargeLogsTest, ReadSideBySideTheyGiveTheBulletinOfSmallLogs) {
  TempBbs small, large;
  small.Write(TempBbs::kDl1, Log(small, false, false));
  small.Write(TempBbs::kDl2, Log(small, true, false));
  large.Write(TempBbs::kDl1, Log(large, false, true));
  large.Write(TempBbs::kDl2, Log(large, true, true));
  ASSERT_GT(large.Read(TempBbs::kDl1).size(), size_t(1) << 20);
  ASSERT_GT(large.Read(TempBbs::kDl2).size(), size_t(1) << 20);
  ASSERT_LT(small.Read(TempBbs::kDl2).size(), size_t(1) << 20);

  BinaryRun run;
  run.args = {"--also", "utf8,html,json"};
  BinaryResult one_by_one = small.Run(run);
  BinaryResult side_by_side = large.Run(run);
  ASSERT_EQ(one_by_one.exit_code, 0) << one_by_one.err;
  ASSERT_EQ(side_by_side.exit_code, 0) << side_by_side.err;
  EXPECT_EQ(side_by_side.out, one_by_one.out);
  EXPECT_EQ(side_by_side.err, one_by_one.err);
  for (const char* report : {"RA/TXT/LOGTALLY.ASC", "RA/TXT/LOGTALLY.ANS", "RA/TXT/LOGTALLY.UTF",
                             "RA/TXT/LOGTALLY.HTM", "RA/TXT/LOGTALLY.JSN"}) {
    // The same bytes, but for the minute the web page says it was made.
    std::string expected = small.Read(report), got = large.Read(report);
    TakeMadeLine(&expected);
    TakeMadeLine(&got);
    EXPECT_EQ(got, expected) << report;
    EXPECT_NE(expected.find("First Node"), std::string::npos) << report;
  }
  // Every session of the day is there, named or not.
  std::string asc = small.Read(TempBbs::kReportAsc);
  EXPECT_NE(asc.find("Total of 3000 call(s) today."), std::string::npos);
  EXPECT_NE(asc.find("Fifth Node"), std::string::npos);
  EXPECT_NE(asc.find("* Unknown Node *"), std::string::npos);
}

}  // namespace
}  // namespace logtally::e2e
