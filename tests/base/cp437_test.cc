#include "base/cp437.h"

#include <gtest/gtest.h>

#include <string>

namespace logtally {
namespace {

TEST(Cp437FromUtf8Test, GlyphsComeBackAsTheirBytesAndNoControlByte) {
  std::string all;
  for (int b = 0x20; b < 256; ++b) all += Cp437GlyphUtf8(uint8_t(b));
  std::string back = Cp437FromUtf8(all);
  ASSERT_EQ(back.size(), 256u - 0x20);
  for (int b = 0x20; b < 256; ++b) {
    // 0x7F's glyph is a picture of a control byte: it comes back as "?".
    char expected = b == 0x7F ? '?' : char(b);
    EXPECT_EQ(back[size_t(b - 0x20)], expected) << b;
  }
  EXPECT_EQ(Cp437FromUtf8("\x1B[2J\x7F\x01"), " [2J  ");
  EXPECT_EQ(Cp437FromUtf8("\xE2\x98\xBA \xE2\x82\xAC"), "? ?");  // the glyph of 0x01; a euro sign
  EXPECT_EQ(Cp437FromUtf8("\xC3"), "?");
}

}  // namespace
}  // namespace logtally
