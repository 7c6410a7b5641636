#include "base/decimal_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "base/text_helpers.h"

namespace logtally {
namespace {

std::string Decimal(int64_t value) {
  char text[kMaxDecimalChars + 4];
  std::memset(text, '#', sizeof text);
  char* end = WriteDecimal(text, value);
  EXPECT_EQ(text[end - text], '#') << "wrote past its end for " << value;
  return std::string(text, size_t(end - text));
}

// Every 32-bit field goes through WriteDecimal where it once went through
// LongToText: the two must agree at every digit-count boundary.
TEST(DecimalTextTest, AgreesWithLongToText) {
  std::vector<int32_t> values = {0,          -1,         1,          9,          10,
                                 -9,         -10,        99,         100,        -99,
                                 -100,       999999999,  1000000000, -999999999, -1000000000,
                                 2147483647, INT32_MIN,  INT32_MIN + 1};
  for (int32_t power = 1; power <= 100000000; power *= 10) {
    for (int32_t v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
  }
  std::mt19937 random(1993);
  for (int i = 0; i < 2000; ++i) values.push_back(int32_t(random()));
  for (int32_t v : values) EXPECT_EQ(Decimal(v), LongToText(v)) << v;
}

TEST(DecimalTextTest, SixtyFourBitEnds) {
  const int64_t lowest = std::numeric_limits<int64_t>::min();
  const int64_t highest = std::numeric_limits<int64_t>::max();
  std::vector<int64_t> values = {lowest, lowest + 1, highest, int64_t(4294967295),
                                 int64_t(4294967296), int64_t(-4294967296)};
  for (int64_t power = 10000000000;; power *= 10) {  // 10^10 to 10^18
    for (int64_t v : {power - 1, power, power + 1}) {
      values.push_back(v);
      values.push_back(-v);
    }
    if (power == 1000000000000000000) break;
  }
  for (int64_t v : values) {
    std::string got = Decimal(v);
    EXPECT_EQ(got, std::to_string(v));
    EXPECT_LE(got.size(), kMaxDecimalChars);
  }
}

TEST(DecimalTextTest, TwoDigits) {
  const struct {
    uint16_t value;
    const char* want;
  } cases[] = {{0, "00"}, {7, "07"}, {10, "10"}, {59, "59"}, {100, "100"}, {65535, "65535"}};
  for (const auto& c : cases) {
    char text[8];
    EXPECT_EQ(std::string(text, size_t(WriteTwoDigits(text, c.value) - text)), c.want);
  }
}

}  // namespace
}  // namespace logtally
