#include "run/ra_config.h"

#include <gtest/gtest.h>

#include "bbs_records.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

records::Config SampleConfig() { return records::StandardConfig("The Sample BBS", "Sam Sysop", 1); }

TEST(ReadConfigurationTest, RecordSizes) {
  struct Case {
    size_t size;
    bool ok;
  } cases[] = {{6331, true}, {6332, true}, {20000, true}, {6330, false}, {0, false}};
  for (const Case& c : cases) {
    FakePlatform fake;
    records::Config config = SampleConfig();
    config.size = c.size;
    std::string bytes = records::Encode(config);
    if (c.size > 6331) bytes[6331] = 'x';
    fake.files.AddFile("/cwd/RA/CONFIG.RA", bytes);
    RaConfig parsed;
    Status status = ReadConfiguration(fake.platform(), "RA\\", &parsed);
    EXPECT_EQ(status.ok(), c.ok) << c.size;
    EXPECT_TRUE(fake.clock.sleeps_ms.empty()) << "the open succeeded at once";
    EXPECT_EQ(fake.files.open_files, 0);
    if (!c.ok) {
      EXPECT_TRUE(status.is_fatal());
      EXPECT_EQ(status.error_number(), 244);
      continue;
    }
    EXPECT_EQ(parsed.report_path, "C:\\RA\\TXT");
    EXPECT_EQ(parsed.nodelist_path, "C:\\RA\\NODELIST");
    EXPECT_EQ(parsed.last_call_path, "C:\\RA");
    EXPECT_EQ(parsed.system_name, "The Sample BBS");
    EXPECT_EQ(parsed.sysop_name, "Sam Sysop");
    EXPECT_EQ(parsed.exclude_sysop, 1);
  }
}

TEST(ReadConfigurationTest, AbsentFileCostsThreeWaitsThen244) {
  FakePlatform fake;
  fake.files.drives['C'] = "/c";
  RaConfig parsed;
  Status status = ReadConfiguration(fake.platform(), "C:\\RA\\", &parsed);
  EXPECT_EQ(status.error_number(), 244);
  EXPECT_EQ(fake.clock.sleeps_ms, (std::vector<int>{250, 250, 250}));
  EXPECT_EQ(fake.files.opened.size(), 3u);
}

TEST(ReadConfigurationTest, FileLockedForTheFirstAttemptOpensAtTheSecond) {
  FakePlatform fake;
  fake.files.AddFile("/cwd/CONFIG.RA", records::Encode(SampleConfig()));
  fake.files.Find("/cwd/CONFIG.RA")->locked_for_attempts = 1;
  RaConfig parsed;
  ASSERT_TRUE(ReadConfiguration(fake.platform(), "", &parsed).ok());
  EXPECT_EQ(fake.clock.sleeps_ms, (std::vector<int>{250}));
  for (const auto& [path, share] : fake.files.opened) EXPECT_EQ(share, ShareMode::kDenyWrite);
}

TEST(ParseConfigRecordTest, LengthBytesAreTrustedAndStayInsideTheRecord) {
  std::string bytes(6331, '\xEE');
  bytes[812] = 0;  // empty report path
  bytes[1258] = char(255);
  bytes[1374] = char(255);
  bytes[1490] = 7;
  RaConfig parsed = ParseConfigRecord(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  EXPECT_EQ(parsed.report_path, "");
  EXPECT_EQ(parsed.system_name.size(), 255u);
  // The sysop name runs over the bytes that follow it, the flag included.
  std::string sysop(255, '\xEE');
  sysop[1490 - 1375] = 7;
  EXPECT_EQ(parsed.sysop_name, sysop);
  EXPECT_EQ(parsed.exclude_sysop, 7);
}

}  // namespace
}  // namespace logtally
