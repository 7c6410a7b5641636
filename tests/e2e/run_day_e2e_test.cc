// A run of the real program that starts at 23:59:58 and waits for the
// report directory's lock past midnight: the day is the one it started on,
// in every file. The clock is libfaketime's, preloaded into the
// dynamically linked build (the static one loads no library).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "bbs_records.h"
#include "e2e/temp_bbs.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

constexpr const char kFakeTime[] = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

TEST(RunDayE2eTest, ARunThatWaitsPastMidnightIsOfTheDayItStarted) {
#ifndef LOGTALLY_DYNAMIC_BINARY
  GTEST_SKIP() << "no dynamically linked build of the program here";
#else
  if (::access(kFakeTime, R_OK) != 0) GTEST_SKIP() << kFakeTime << " is not installed (Debian's libfaketime)";
  TempBbs bbs;
  // The sessions of 22 December 2026, the day the run starts on.
  const std::string day = records::DateText(2026, 12, 22);
  bbs.Write(TempBbs::kDl1, records::Encode(records::MailLog{day}, false) +
                               records::Encode(records::MailLog{day, "0930", 2, 254, 18, 0, 1234, 5678, 3725}, false));
  bbs.Write(TempBbs::kDl2, records::Encode(records::MailLog{day}, true) +
                               records::Encode(records::MailLog{day, "1100", 3, 100, 5, 0, 300, 400, 59}, true));

  // Another run holds the report directory for three seconds.
  int held = ::open(bbs.Path(TempBbs::kReportDir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  std::thread let_go([held] {
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ::close(held);
  });

  BinaryRun run;
  run.binary = LOGTALLY_DYNAMIC_BINARY;
  run.args = {"--also", "html,json"};
  run.env = bbs.Env();
  run.env.push_back("TZ=UTC0");
  run.env.push_back(std::string("LD_PRELOAD=") + kFakeTime);
  // A sanitizer build's runtime would refuse a library loaded before it.
  run.env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
  run.env.push_back("FAKETIME=@2026-12-22 23:59:58");
  BinaryResult result = bbs.Run(run);
  let_go.join();

  ASSERT_EQ(result.exit_code, 0) << result.err;
  const std::string json = bbs.Read("RA/TXT/LOGTALLY.JSN");
  const std::string html = bbs.Read("RA/TXT/LOGTALLY.HTM");
  EXPECT_NE(json.find("\"date\": \"2026-12-22\""), std::string::npos) << json.substr(0, 400);
  EXPECT_NE(html.find("allers and mail calls of 2026-12-22</title>"), std::string::npos);
  const std::string plain = bbs.Read(TempBbs::kReportAsc);
  EXPECT_NE(plain.find("2:254/18"), std::string::npos);
  EXPECT_NE(plain.find("3:100/5"), std::string::npos);
#endif
}

}  // namespace
}  // namespace logtally::e2e
