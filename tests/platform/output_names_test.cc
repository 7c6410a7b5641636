#include "platform/output_names.h"

#include <gtest/gtest.h>

namespace logtally {
namespace {

TEST(OutputNamesTest, TemporaryNamesAreTheirOwnPattern) {
  for (uint64_t unique : {uint64_t(0), uint64_t(35), uint64_t(123456789), ~uint64_t(0)}) {
    std::string name = OutputTemporaryName(unique);
    EXPECT_EQ(name.size(), 16u) << name;
    EXPECT_EQ(name.rfind("LOGTALLY.~", 0), 0u) << name;
    EXPECT_TRUE(IsOutputTemporaryName(name)) << name;
  }
  EXPECT_NE(OutputTemporaryName(1), OutputTemporaryName(2));

  for (const char* other : {"LOGTALLY.ASC", "LOGTALLY.ANS", "LOGTALLY.$1$", "LOGTALLY.~", "LOGTALLY.~ABC12",
                            "LOGTALLY.~ABC1234", "logtally.~ABC123", "LOGTALLY.~abc123", "LOGTALLY.~ABC-23",
                            "XLOGTALLY.~ABC123", ""})
    EXPECT_FALSE(IsOutputTemporaryName(other)) << other;
  EXPECT_TRUE(IsOutputTemporaryName("LOGTALLY.~ABC123"));
}

}  // namespace
}  // namespace logtally
