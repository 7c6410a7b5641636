#include "report/utf8_report.h"

#include "base/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_identity.h"
#include "report/golden_text.h"
#include "report/bulletin_layout.h"
#include "report/report_days.h"
#include "support/html_page.h"

namespace logtally {
namespace {

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  lines.push_back(text.substr(start));
  return lines;
}

std::string PlainFile(const ReportInputs& inputs) {
  std::string bytes;
  for (int page = 1; page <= 3; ++page) bytes += ReportPage(ReportStyle::kPlain, page, inputs);
  return bytes;
}

// An ordinary day is ASCII but for the title's bullet: the UTF-8 file is
// the plain file with that one character drawn, byte for byte otherwise
// (line ends, Ctrl-A and the empty lines between pages included).
TEST(Utf8ReportTest, PlainFileWithItsBulletDrawn) {
  ActivityLists lists = report_days::OrdinaryDay();
  for (const ProgramTitles* titles : {&kStandardTitles, &k286Titles}) {
    ReportInputs inputs{"Sample BBS", titles->report_title, lists};
    std::string want = PlainFile(inputs);
    for (size_t at; (at = want.find('\xF9')) != std::string::npos;) want.replace(at, 1, "\u2219");
    std::string got = RenderWhole(Utf8Report(), inputs);
    EXPECT_EQ(got, want) << FirstDifference(got, want);
  }
}

// Whatever bytes the lists and the system name hold, the file is UTF-8
// with one character for each byte of the plain file, line for line, and
// no control character but the line ends and the pages' Ctrl-A.
TEST(Utf8ReportTest, OneGlyphPerByteOfThePlainFile) {
  const std::string system_names[] = {"Sample BBS", std::string("Evil\x1b[2J\x07\x00" "Board", 15),
                                      "\xC9\xCD\xCD\xBB Box BBS \xB0\xB1\xB2"};
  for (const ActivityLists& lists : {report_days::HostileDay(), report_days::RawHostileDay()}) {
    for (const std::string& system_name : system_names) {
      ReportInputs inputs{system_name, kStandardTitles.report_title, lists};
      std::vector<std::string> plain = Lines(PlainFile(inputs));
      std::vector<std::string> utf8 = Lines(RenderWhole(Utf8Report(), inputs));
      ASSERT_EQ(utf8.size(), plain.size());
      for (size_t i = 0; i < utf8.size(); ++i) {
        std::vector<std::string> characters;
        ASSERT_TRUE(SplitUtf8(utf8[i], &characters)) << "line " << i;
        ASSERT_EQ(characters.size(), plain[i].size()) << "line " << i << ": " << utf8[i];
        for (size_t k = 0; k < characters.size(); ++k) {
          uint8_t code = uint8_t(characters[k][0]);
          bool kept = plain[i][k] == '\x01' || plain[i][k] == '\r' || plain[i][k] == '\n';
          if (code < 0x20 || code == 0x7F) {
            EXPECT_TRUE(kept && characters[k] == std::string(1, plain[i][k])) << "line " << i;
          }
        }
      }
    }
  }
}

// The PC's glyphs, as the console draws them: letters, box lines, shades,
// the bullet, the pictures of control bytes in the system name (0x00 is a
// blank).
TEST(Utf8ReportTest, CodePage437AsThePcShowsIt) {
  ActivityLists lists;
  CallerEntry& caller = lists.callers.emplace_back();
  caller.name = "\x80\x81\x9b\xa8\xb0\xb3\xc4\xc9\xcd\xdb\xe1\xf9\xfd\xfe\xff\x7f";
  lists.caller_count = 1;
  std::string system_name("Evil\x1b[2J\x07\x00\x01!", 12);
  ReportInputs inputs{system_name, kStandardTitles.report_title, lists};
  std::string page = RenderWhole(Utf8Report(), inputs);
  EXPECT_NE(page.find("Evil\u2190[2J\u2022 \x01!"), std::string::npos);
  EXPECT_NE(page.find("\r\n\u00c7\u00fc\u00a2\u00bf\u2591\u2502\u2500\u2554\u2550\u2588\u00df\u2219"
                      "\u00b2\u25a0\u00a0\u2302"),
            std::string::npos);
  EXPECT_EQ(page.find('\x1b'), std::string::npos);
  EXPECT_EQ(page.find('\x07'), std::string::npos);
}

// A long day goes through in pieces; none is lost or doubled at their
// seams.
TEST(Utf8ReportTest, LongDayWhole) {
  ActivityLists lists;
  for (int i = 0; i < 4000; ++i) {
    lists.callers.push_back(report_days::Caller(
        report_days::Call(uint8_t(i), "Caller \xC4\xC4 " + std::to_string(i), "T\xF6wn", 2400, i,
                          "10:00", "10:15")));
    ++lists.caller_count;
  }
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists};
  std::string want = DrawnAsUtf8(PlainFile(inputs));
  std::string got = RenderWhole(Utf8Report(), inputs);
  EXPECT_GT(got.size(), 300000u);
  EXPECT_TRUE(got == want) << FirstDifference(got, want);
}

// A SYS name that came as UTF-8 shows its own characters, in its field's
// width and padding, so every line keeps the plain file's columns; the
// other lines are the plain file's drawn. A long day of them goes through
// the pieces whole.
TEST(Utf8ReportTest, Utf8SysNamesAreTheirOwnCharacters) {
  ActivityLists lists = report_days::Utf8NameDay();
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists};
  std::vector<std::string> plain = Lines(PlainFile(inputs));
  std::vector<std::string> utf8 = Lines(RenderWhole(Utf8Report(), inputs));
  ASSERT_EQ(utf8.size(), plain.size());
  // The names as the lines show them, blank-padded to the field's 22.
  const std::vector<std::string> shown = {
      "\u0141\u00f3d\u017a Hub \u20ac            ", "\u6771\u4eac <b>&amp;           ",
      "Gda\u0144sk \u0141\u00f3d\u017a Bydgoszcz ", "Plain ASCII Sys       "};
  std::vector<std::string> names;
  for (size_t i = 0; i < utf8.size(); ++i) {
    std::vector<std::string> characters;
    ASSERT_TRUE(SplitUtf8(utf8[i], &characters)) << utf8[i];
    EXPECT_EQ(characters.size(), plain[i].size()) << utf8[i];
    if (!utf8[i].starts_with("2:280/")) {
      EXPECT_EQ(utf8[i], DrawnAsUtf8(plain[i])) << i;
      continue;
    }
    // The name's field in place of the plain file's 22 bytes at 16.
    const std::string name = utf8[i].substr(16, utf8[i].size() - 16 - (plain[i].size() - 38));
    EXPECT_EQ(utf8[i], plain[i].substr(0, 16) + name + plain[i].substr(38)) << i;
    names.push_back(name);
  }
  // Made in order, D'Bridge's between, then the one received.
  EXPECT_EQ(names, (std::vector<std::string>{shown[0], shown[1], shown[2], shown[3], shown[0]}));
  EXPECT_NE(RenderWhole(Utf8Report(), inputs).find("2:2448/7        Ruhr Point"), std::string::npos);

  ActivityLists many;
  for (int i = 0; i < 3000; ++i) many.outbound.Add(*lists.outbound.sessions.begin());
  for (int i = 0; i < 3000; ++i) many.outbound.own_names.Add(lists.outbound.own_names[0]);
  ReportInputs long_day{"Sample BBS", kStandardTitles.report_title, many};
  std::string text = RenderWhole(Utf8Report(), long_day);
  size_t found = 0;
  for (size_t at = 0; (at = text.find("2:280/10        " + shown[0] + "  01:00", at)) != std::string::npos; ++at)
    ++found;
  EXPECT_EQ(found, 3000u);
}

TEST(Utf8ReportTest, EveryByteIsDrawnAsItsGlyph) {
  // Each of the 256 bytes alone and all of them in a row, across the
  // pieces the drawing goes in; CR, LF and Ctrl-A stay as they are.
  std::string all, want;
  for (int b = 0; b < 256; ++b) {
    char c = char(b);
    std::string glyph = c == '\r' || c == '\n' || c == '\x01' ? std::string(1, c)
                                                            : std::string(Cp437GlyphUtf8(uint8_t(b)));
    EXPECT_EQ(DrawnAsUtf8(std::string(1, c)), glyph) << b;
    all += c;
    want += glyph;
  }
  EXPECT_EQ(DrawnAsUtf8(all + all + all), want + want + want);
}

}  // namespace
}  // namespace logtally
