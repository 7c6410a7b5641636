#include "base/text_helpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logtally {
namespace {

std::string Blanks(size_t n) { return std::string(n, ' '); }

struct TextCase {
  const char* what;
  std::string got;
  std::string want;
};

TEST(TextHelpersTest, EdgeCases) {
  const std::string eleven = "abcdefghijk";
  const std::string full(255, 'x');
  const std::vector<TextCase> cases = {
      {"PadRight pads with blanks", PadRight("ab", 5), "ab" + Blanks(3)},
      {"PadRight never shortens", PadRight("abcdef", 3), "abcdef"},
      {"PadRight to the same width", PadRight("abc", 3), "abc"},
      {"PadRight of empty text", PadRight("", 4), Blanks(4)},
      {"PadRight of a full text", PadRight(full, 10), full},
      {"PadRight to 255", PadRight("a", 255), "a" + Blanks(254)},
      {"PadLeft right-aligns", PadLeft("42", 5), Blanks(3) + "42"},
      {"PadLeft never shortens", PadLeft(eleven, 10), eleven},
      {"PadLeft to 255", PadLeft("a", 255), Blanks(254) + "a"},
      {"CenterText odd slack goes right", CenterText("abc", 8), Blanks(2) + "abc" + Blanks(3)},
      {"CenterText even slack", CenterText("abcd", 8), Blanks(2) + "abcd" + Blanks(2)},
      {"CenterTextFill with a fill character", CenterTextFill("abc", '*', 8), "**abc***"},
      {"CenterText exactly as wide", CenterText("abcdef", 6), "abcdef"},
      {"CenterText never shortens", CenterText(eleven, 6), eleven},
      {"CenterText of empty text", CenterText("", 79), Blanks(79)},
      {"CenterText, slack of one", CenterText("ab", 3), "ab "},
      {"RepeatChar none", RepeatChar('-', 0), ""},
      {"RepeatChar 79", RepeatChar('-', 79), std::string(79, '-')},
      {"RepeatChar of a high byte", RepeatChar('\xC4', 3), "\xC4\xC4\xC4"},
      {"LongToText zero", LongToText(0), "0"},
      {"LongToText negative", LongToText(-1234), "-1234"},
      {"LongToText largest", LongToText(2147483647), "2147483647"},
      {"LongToText smallest", LongToText(-2147483647 - 1), "-2147483648"},
      {"FormatToday yymmdd", FormatToday("yymmdd", {1993, 4, 19}), "930419"},
      {"FormatToday leading zeros", FormatToday("yymmdd", {2001, 1, 5}), "010105"},
      {"FormatToday other order", FormatToday("dd.mm.yyyy", {2026, 12, 22}), "22.12.2026"},
      {"FormatToday short run keeps rightmost digits", FormatToday("yyy", {1993, 4, 19}), "993"},
      {"FormatToday long run pads with 0", FormatToday("yyyyyy", {1993, 4, 19}), "001993"},
      {"FormatToday first run only", FormatToday("m-m", {1993, 4, 19}), "4-m"},
      {"FormatToday picture cut to 40", FormatToday(std::string(45, '.') + "mm", {1993, 4, 19}),
       std::string(40, '.')},
      {"AnsiColor 1;33", AnsiColor(1, 33), "\x1b\x5b\x31\x3b\x33\x33\x6d"},
      {"AnsiColor writes 0", AnsiColor(0, 34), "\x1b\x5b\x30\x3b\x33\x34\x6d"},
      {"AnsiColor three digits", AnsiColor(255, 5), "\x1b[255;5m"},
      {"AnsiClearScreen", AnsiClearScreen(), "\x1b\x5b\x32\x4a"},
  };
  for (const TextCase& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

TEST(TextHelpersTest, ParseInteger) {
  struct Case {
    std::string text;
    bool ok;
    int16_t value;  // the number, or the 1-based position of the failure
  };
  const std::vector<Case> cases = {
      {"123  ", true, 123},
      {"  17", true, 17},
      {" +7 ", true, 7},
      {"-5", true, -5},
      {"$1F", true, 31},
      {"$1f", true, 31},
      {"-$10", true, -16},
      {"$FFFF", true, -1},
      {"$8000", true, -32768},
      {"$FFFFFFFF", true, -1},
      {"70000", true, 4464},  // the low 16 bits
      {"2147483647", true, -1},
      {"-2147483648", true, 0},
      {"12x", false, 3},
      {"1 2", false, 2},
      {"", false, 1},
      {"   ", false, 1},
      {"+", false, 2},
      {"  -", false, 4},  // leading blanks count in the position
      {"-$", false, 3},
      {"$G", false, 2},
      {"99999999999", false, 10},  // too large at the tenth digit
      {"2147483648", false, 11},   // only the sign test fails: one past the end
      {"$100000000", false, 10},   // a ninth hexadecimal digit
  };
  for (const Case& c : cases) {
    ParsedInteger parsed = ParseInteger(c.text);
    EXPECT_EQ(parsed.ok, c.ok) << '"' << c.text << '"';
    EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
  }
}

// A session's length and a direction's total are written alike.
TEST(TextHelpersTest, DurationText) {
  struct Case {
    int32_t seconds;
    const char* text;
  } cases[] = {{3725, "01:02.05"}, {0, "00:00.00"}, {360000, "100:00.00"}, {59, "00:00.59"},
               {3932100, "1092:15.00"},  // 65535 minutes
               {3932285, "00:02.05"},    // 65538 minutes: 16 bits keep 2
               {-1, "00:00.65535"}};
  for (const Case& c : cases) EXPECT_EQ(DurationText(c.seconds), c.text) << c.seconds;
}

}  // namespace
}  // namespace logtally
