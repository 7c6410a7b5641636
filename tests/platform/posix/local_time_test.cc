#include "platform/local_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace logtally {
namespace {

// TZ set for the test's length, the one before put back.
class LocalTimeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (old_) ::setenv("TZ", old_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }
  bool Zone(const std::string& zone) {
    if (const char* was = std::getenv("TZ"); was != nullptr && !old_) old_ = was;
    if (!std::filesystem::exists("/usr/share/zoneinfo/" + zone)) return false;
    ::setenv("TZ", zone.c_str(), 1);
    ::tzset();
    return true;
  }
  std::optional<std::string> old_;
};

TEST_F(LocalTimeTest, OffsetsAcrossTheClocksChanges) {
  if (!Zone("Europe/Amsterdam")) GTEST_SKIP() << "no tzdata for Europe/Amsterdam";
  struct Case {
    CivilDate date;
    uint32_t second;
    int offset;
  } cases[] = {
      {{2026, 3, 29}, 1 * 3600, 3600},    // before the clocks go forward at 02:00
      {{2026, 3, 29}, 3 * 3600, 7200},    // after: a day of 23 hours
      {{2026, 10, 25}, 1 * 3600, 7200},   // before they go back at 03:00
      {{2026, 10, 25}, 4 * 3600, 3600},   // after: a day of 25 hours
      {{2027, 1, 1}, 0, 3600},
      {{2026, 12, 31}, 86399, 3600},
  };
  for (const Case& c : cases)
    EXPECT_EQ(UtcOffsetOfLocalTime(c.date, c.second), c.offset) << IsoDate(c.date) << " " << c.second;
  if (!Zone("America/St_Johns")) GTEST_SKIP() << "no tzdata for America/St_Johns";
  EXPECT_EQ(UtcOffsetOfLocalTime({2027, 1, 3}, 12 * 3600), -(3 * 3600 + 1800));
  ASSERT_TRUE(Zone("UTC"));
  EXPECT_EQ(UtcOffsetOfLocalTime({2027, 1, 3}, 12 * 3600), 0);
}

}  // namespace
}  // namespace logtally
