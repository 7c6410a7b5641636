/*
 * Holds the JSON parser to a table of texts it must accept or refuse, then reads numbers, strings,
 * arrays and repeated names back from a parsed value and probes the nesting limit. The remaining
 * tests cover the code page 437 conversion and the calendar arithmetic. No state passes between
 * the tests, so they can run in any order. Where nlohmann's library is built in, the case table is
 * checked against that parser too, so a wrong verdict in the table itself would show.
 */
#include "base/json_value.h"

#include <gtest/gtest.h>

#include <string>

#include "base/civil_date.h"
#include "base/cp437.h"

#if LOGTALLY_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace logtally {
namespace {

struct Case {
  std::string text;
  // The verdict expected of ParseJson. A text marked false must also leave an error that gives a
  // line.
  bool json;
};

// Texts on both sides of the grammar's edges.
const Case kCases[] = {
    {"null", true}, {" true ", true}, {"false", true}, {"0", true}, {"-0", true},
    {"12.5e-3", true}, {"1E9", true}, {"\"\"", true}, {"[]", true}, {"{}", true},
    {"[1, [2, {\"a\": null}], \"x\"]", true}, {"{\"a\": 1, \"a\": 2}", true},
    {"\"\\u00e9\\ud83d\\ude00\\/\\b\\f\\n\\r\\t\"", true}, {"\xEF\xBB\xBF{}", true},
    {"\"caf\xC3\xA9 \xE2\x96\x88 \xF0\x9F\x98\x80\"", true},
    {"", false}, {" ", false}, {"nul", false}, {"True", false}, {"01", false}, {"-", false},
    {"1.", false}, {".5", false}, {"1e", false}, {"+1", false}, {"[1,]", false}, {"{\"a\":1,}", false},
    {"{\"a\" 1}", false}, {"{1: 2}", false}, {"[1 2]", false}, {"{} {}", false}, {"[", false},
    {"\"abc", false}, {"\"a\nb\"", false}, {"\"\\x\"", false}, {"\"\\u12\"", false},
    {"\"\\ud800\"", false}, {"\"\\udc00\"", false}, {"\"\\ud800\\u0041\"", false},
    {"\"\xC0\xAF\"", false}, {"\"\xED\xA0\x80\"", false}, {"\"\xF5\x80\x80\x80\"", false},
    {"\"\x80\"", false}, {"\"\xE2\x96\"", false}, {"'a'", false}, {"[1]\x1A", false},
};

TEST(JsonValueTest, AcceptsJsonAndNothingElse) {
  for (const Case& c : kCases) {
    JsonValue value;
    std::string error;
    EXPECT_EQ(ParseJson(c.text, &value, &error), c.json) << c.text << ": " << error;
    if (!c.json) {
      EXPECT_NE(error.find("at line"), std::string::npos) << c.text;
    }
#if LOGTALLY_HAVE_NLOHMANN_JSON
    // Another parser agrees (it takes no byte-order mark from a string).
    if (c.text.substr(0, 3) != "\xEF\xBB\xBF") {
      // The last argument turns exceptions off, so bad text comes back as a discarded value
      // instead of a throw.
      EXPECT_EQ(!nlohmann::json::parse(c.text, nullptr, false).is_discarded(), c.json) << c.text;
    }
#endif
  }
}

TEST(JsonValueTest, ValuesAsWritten) {
  JsonValue value;
  std::string error;
  ASSERT_TRUE(ParseJson(R"({"n": -9223372036854775808, "big": 9223372036854775808, "f": 1.0,
      "s": "a\u00e9\ud83d\ude00", "list": [1, "x", null], "twice": 1, "twice": 2})",
                        &value, &error))
      << error;
  // Starts at a value that neither successful read expects, so a GetInteger that returned true
  // without storing would be noticed.
  int64_t n = 7;
  ASSERT_TRUE(value.Find("n")->GetInteger(&n));
  EXPECT_EQ(n, INT64_MIN);
  EXPECT_FALSE(value.Find("big")->GetInteger(&n));  // past 64 bits: no integer
  EXPECT_FALSE(value.Find("f")->GetInteger(&n));    // a fraction: none either
  // The raw string leaves the escapes for the parser to decode. The surrogates D83D and DE00 join
  // as 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes four bytes in UTF-8.
  EXPECT_EQ(value.Find("s")->text(), "a\xC3\xA9\xF0\x9F\x98\x80");
  ASSERT_EQ(value.Find("list")->elements().size(), 3u);
  EXPECT_TRUE(value.Find("list")->elements()[2].is_null());
  // Of two members with one name, Find gives the later.
  ASSERT_TRUE(value.Find("twice")->GetInteger(&n));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(value.Find("none"), nullptr);
  EXPECT_EQ(value.Find("list")->Find("n"), nullptr);  // an array has no members
}

TEST(JsonValueTest, NestingIsBounded) {
  JsonValue value;
  std::string error;
  std::string deep_enough = std::string(kJsonMaxDepth, '[') + std::string(kJsonMaxDepth, ']');
  EXPECT_TRUE(ParseJson(deep_enough, &value, &error)) << error;
  // These brackets are never closed, yet the error must be about depth: the parser has to stop at
  // the limit, before it meets the end of the text.
  std::string too_deep(100000, '[');
  EXPECT_FALSE(ParseJson(too_deep, &value, &error));
  EXPECT_NE(error.find("nested too deep"), std::string::npos) << error;
  std::string objects;
  // The <= opens kJsonMaxDepth + 1 objects, one too many, so objects count towards the limit as
  // arrays do.
  for (int i = 0; i <= kJsonMaxDepth; ++i) objects += "{\"a\":";
  EXPECT_FALSE(ParseJson(objects + "1" + std::string(kJsonMaxDepth + 1, '}'), &value, &error));
}

TEST(Cp437FromUtf8Test, GlyphsComeBackAsTheirBytesAndNoControlByte) {
  std::string all;
  for (int b = 0x20; b < 256; ++b) all += Cp437GlyphUtf8(uint8_t(b));
  std::string back = Cp437FromUtf8(all);
  // One byte comes back per glyph, however long its UTF-8 form. The loop below indexes by b -
  // 0x20, so the size must hold first.
  ASSERT_EQ(back.size(), 256u - 0x20);
  for (int b = 0x20; b < 256; ++b) {
    // 0x7F's glyph is a picture of a control byte: it comes back as "?".
    char expected = b == 0x7F ? '?' : char(b);
    EXPECT_EQ(back[size_t(b - 0x20)], expected) << b;
  }
  // Control bytes given as such become one space each, unlike their glyphs, which become "?".
  EXPECT_EQ(Cp437FromUtf8("\x1B[2J\x7F\x01"), " [2J  ");
  EXPECT_EQ(Cp437FromUtf8("\xE2\x98\xBA \xE2\x82\xAC"), "? ?");  // the glyph of 0x01; a euro sign
  EXPECT_EQ(Cp437FromUtf8("\xC3"), "?");
}

TEST(CivilDateTest, CalendarDaysAcrossMonthsYearsAndLeapDays) {
  struct Step {
    CivilDate from;
    long days;
    CivilDate to;
  };
  const Step steps[] = {
      {{2026, 12, 31}, 1, {2027, 1, 1}},  {{2027, 1, 3}, -6, {2026, 12, 28}},
      {{2024, 2, 28}, 1, {2024, 2, 29}},  {{2023, 2, 28}, 1, {2023, 3, 1}},
      {{2000, 3, 1}, -1, {2000, 2, 29}},  {{2100, 3, 1}, -1, {2100, 2, 28}},
      {{1970, 1, 1}, 0, {1970, 1, 1}},    {{1980, 1, 1}, -366, {1978, 12, 31}},
      {{2026, 3, 29}, 1, {2026, 3, 30}},  {{2026, 10, 25}, -30, {2026, 9, 25}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(IsoDate(AddDays(s.from, s.days)), IsoDate(s.to)) << IsoDate(s.from) << " + " << s.days;
  }
  EXPECT_EQ(DayNumber({1970, 1, 1}), 0);
  // Thirty years of 365 days are 10950, and the leap days of 1972 to 1996 add 7.
  EXPECT_EQ(DayNumber({2000, 1, 1}), 10957);
  // Takes each day from 1979 through 2100 to a date and back, stopping at the first mismatch.
  for (long n = DayNumber({1979, 1, 1}); n < DayNumber({2101, 1, 1}); ++n)
    ASSERT_EQ(DayNumber(DateOfDayNumber(n)), n);
  EXPECT_EQ(CompactDate({2027, 1, 3}), "20270103");
}

}  // namespace
}  // namespace logtally
