// The day file read in one pass: every file the writer writes is taken and
// reads as the general reader reads it; anything else is left to the
// general reader, whose summaries and faults stay as they were.

#include "activity/day_file_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "activity/day_summary.h"
#include "report/day_summary_json.h"

namespace logtally {
namespace {

// Later tests edit this day's written text by searching for its values, so a change here can break
// them: "seconds": 3820 is 95 + 3725, "count": 3 is the callers' count, and byte \x94 in the
// second caller's name is written as the UTF-8 bytes C3 B6.
DaySummary SampleDay() {
  DaySummary day;
  day.date = {2027, 1, 3};
  // The name mixes a code page 437 byte with quotes, a backslash, a slash and angle brackets, so
  // writing it takes both conversion to UTF-8 and JSON escapes.
  day.system_name = "M\x81nchner <Mail> & \"Box\" \\ /";
  DayCallers callers;
  callers.count = 3;
  callers.per_hour[7] = 1;
  callers.per_hour[8] = 2;
  callers.by_name = {{"Ann Smith", 2, "07:59", "08:15"}, {"J\x94rg M\x81ller \xE1\xB0\xDB", 1, "08:30", "08:30"}};
  day.callers = callers;
  day.outbound.count = 2;
  day.outbound.seconds = 95 + 3725;
  day.outbound.sent = 100;
  day.outbound.received = 200 + 1048576;
  day.outbound.per_hour[8] = 1;
  day.outbound.per_hour[23] = 1;
  // Starts are seconds since midnight: 8 * 3600 + 900 is written 08:15:00 and 23 * 3600 + 60 is
  // written 23:01:00, strings that edits further down look for. The seconds and bytes of the two
  // links add up to the totals above.
  day.outbound.links = {{"1:106/1", "Lone Star Mail", "D'Bridge", 1, 95, 100, 200, 8 * 3600 + 900, 8 * 3600 + 900},
                        {"2:280/1.5", "Ruhr Point", "binkd", 1, 3725, 0, 1048576, 23 * 3600 + 60, 23 * 3600 + 60}};
  return day;
}

// The summaries the writer makes of days of every kind.
std::vector<std::pair<std::string, DaySummary>> WrittenDays() {
  std::vector<std::pair<std::string, DaySummary>> days;
  days.emplace_back("sample", SampleDay());

  DaySummary unknown_callers = SampleDay();
  unknown_callers.callers.reset();
  days.emplace_back("callers unknown", unknown_callers);

  DaySummary no_one = SampleDay();
  // An empty DayCallers differs from the reset one above: here the callers are known and there
  // were none, and the two states must stay apart when read back.
  no_one.callers = DayCallers();
  no_one.outbound = DayMail();
  days.emplace_back("nobody called, no mail", no_one);

  DaySummary extremes = SampleDay();
  extremes.callers->count = UINT32_MAX;
  extremes.callers->per_hour.fill(UINT32_MAX);
  // Seconds may go down to INT64_MIN but byte counts only to -INT64_MAX; the fault cases below
  // expect -9223372036854775808 to be refused for sent_bytes.
  extremes.outbound.seconds = INT64_MIN;
  extremes.outbound.sent = INT64_MAX;
  extremes.outbound.received = -INT64_MAX;
  DayLink& link = extremes.outbound.links[0];
  link.sessions = UINT32_MAX;
  link.seconds = INT64_MAX;
  link.sent = -INT64_MAX;
  link.received = INT64_MAX;
  link.first_start = 0;
  link.last_start = 99999 * 3600 + 59 * 60 + 59;  // the longest hours a day file gives
  link.source = std::string(kMaxMailerName, 'M');
  days.emplace_back("extremes", extremes);

  DaySummary hub = SampleDay();
  for (uint32_t i = 0; i < 3000; ++i) {
    std::string node = std::to_string(i);
    // The cast comes before the shift because i = 1 already gives 8589934592, and shifting a
    // 32-bit value by 33 is undefined. The inbound totals and the caller count stay as they were,
    // so the readers must not insist that totals match the lists.
    hub.inbound.links.push_back(
        {"2:" + node + "/1", "Node \x8E" + node, i % 2 ? "binkd" : "D'Bridge", i, i, int64_t(i) << 33, i, i, 2 * i});
    hub.callers->by_name.push_back({"Caller " + node, i, "00:00", "23:59"});
  }
  days.emplace_back("a hub's day", hub);
  return days;
}

TEST(DayFileReaderTest, ReadsEveryFileTheWriterWritesAsTheDayItWasMadeOf) {
  for (const auto& [what, day] : WrittenDays()) {
    std::string text = DaySummaryJson(day);
    DaySummary fast, general;
    std::string why;
    // The text is cut to 2000 characters in the failure message because the hub's day lists 3000
    // links.
    ASSERT_TRUE(ReadDayFileAsWritten(text, &fast)) << what << "\n" << text.substr(0, 2000);
    ASSERT_EQ(ParseDaySummaryAsJson(text, &general, &why), DayFileFault::kNone) << what << ": " << why;
    EXPECT_TRUE(fast == day) << what;
    EXPECT_TRUE(fast == general) << what;
  }
}

// Every byte of code page 437 in each text: the control bytes come back as
// "?" and the NUL as a blank, the same from both readers.
TEST(DayFileReaderTest, ReadsEveryByteOfATextAsTheGeneralReaderDoes) {
  std::string every;
  // Bytes are pushed one at a time since a NUL would end a string built from a plain literal;
  // index and byte value are the same from 0 to 255.
  for (int b = 0; b < 256; ++b) every.push_back(char(b));
  DaySummary day = SampleDay();
  day.system_name = every;
  day.callers->by_name[0].name = every;
  day.callers->by_name[0].first_log_on = every;
  day.outbound.links[0].address = every;
  day.outbound.links[0].system_name = every;
  // A mailer's name holds at most 32 characters, so this takes the bytes 0x01 to 0x20.
  day.outbound.links[0].source = every.substr(1, kMaxMailerName);
  std::string text = DaySummaryJson(day);
  DaySummary fast, general;
  std::string why;
  ASSERT_TRUE(ReadDayFileAsWritten(text, &fast));
  ASSERT_EQ(ParseDaySummaryAsJson(text, &general, &why), DayFileFault::kNone) << why;
  // The readers are compared with each other and not with the day, since control bytes do not come
  // back as they went in.
  EXPECT_TRUE(fast == general);
  // Byte 0x7E stays a tilde, 0x7F counts as a control byte and becomes "?", and 0x80 and 0x81
  // survive the way through UTF-8 and back.
  EXPECT_EQ(fast.system_name.substr(0x7E, 4), "~?\x80\x81");
  EXPECT_EQ(fast.system_name.substr(0, 3), " ??");
}

// Replaces the first occurrence only. A pattern that is not found fails the calling test and
// leaves the text unedited, so a change in the writer's spacing shows up here.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// Texts the general reader reads but the one-pass reader leaves to it; the
// summary is the general reader's.
TEST(DayFileReaderTest, LeavesWhatItDoesNotTakeToTheGeneralReader) {
  const std::string good = DaySummaryJson(SampleDay());
  // Reordering takes two edits: the inner puts the date after the version, the outer removes the
  // old one, told apart by the line break before it. The third case is used by its index after the
  // loop, so new cases belong behind it.
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"a member unknown to this version",
       Replaced(good, "  \"date\"", "  \"later\": {\"x\": [1, 2.5, \"\\u00e4\"]},\n  \"date\"")},
      {"the members in another order",
       Replaced(Replaced(good, "\"version\": 1,", "\"version\": 1, \"date\": \"2027-01-03\","),
                ",\n  \"date\": \"2027-01-03\"", "")},
      {"a member twice, the last counting", Replaced(good, "\"version\": 1,", "\"version\": 1, \"date\": \"1999-01-01\",")},
      {"a member's name escaped", Replaced(good, "\"seconds\"", "\"\\u0073econds\"")},
      {"a later item of a link", Replaced(good, ",\"08:15:00\",\"08:15:00\"]", ",\"08:15:00\",\"08:15:00\",{\"x\":1}]")},
      {"a later item of a caller", Replaced(good, ",\"07:59\",\"08:15\"]", ",\"07:59\",\"08:15\",null]")},
      {"no generator", Replaced(good, "  \"generator\": \"LOGTALLY", "  \"generated by\": \"LOGTALLY")},
      {"a generator that is no string", Replaced(good, "\"generator\": \"", "\"generator\": null, \"by\": \"")},
      {"a byte order mark", "\xEF\xBB\xBF" + good},
  };
  // The unedited text has to read first, so that a failure in the loop comes from the edit.
  DaySummary written;
  std::string why;
  ASSERT_EQ(ParseDaySummaryAsJson(good, &written, &why), DayFileFault::kNone);
  for (const Case& c : cases) {
    DaySummary fast, general, read;
    EXPECT_FALSE(ReadDayFileAsWritten(c.text, &fast)) << c.what;
    // A refusal leaves no half-read day: the extra item of a link comes well after the date, yet
    // the summary still equals a fresh one.
    EXPECT_TRUE(fast == DaySummary()) << c.what;
    ASSERT_EQ(ParseDaySummaryAsJson(c.text, &general, &why), DayFileFault::kNone) << c.what << ": " << why;
    ASSERT_EQ(ParseDaySummary(c.text, &read, &why), DayFileFault::kNone) << c.what << ": " << why;
    EXPECT_TRUE(read == general) << c.what;
  }
  DaySummary twice;
  // 1999-01-01 stands first in this text and the writer's 2027-01-03 after it, so the year 2027
  // shows that the later one won.
  ASSERT_EQ(ParseDaySummary(cases[2].text, &twice, &why), DayFileFault::kNone);
  EXPECT_EQ(twice.date.year, 2027);
}

// Texts close to the writer's that are no day file of this version: each
// fault is the general reader's, word for word.
TEST(DayFileReaderTest, AFaultySummaryKeepsItsMessage) {
  const std::string good = DaySummaryJson(SampleDay());
  // Several numbers sit one past a limit: 4294967296 is UINT32_MAX + 1 and 9223372036854775808 is
  // INT64_MAX + 1. Others are valid JSON but not written as whole numbers, such as 1.0 and 3e0,
  // while 01 is no JSON at all. The added zero makes per_hour 25 numbers long, and 2027 is no leap
  // year, so it has no February 29.
  struct Case {
    std::string text;
    DayFileFault fault;
    const char* why;
  } cases[] = {
      {good + "x", DayFileFault::kNotJson, "it is not JSON"},
      {Replaced(good, "\"J\xC3\xB6rg", "\"J\xC3rg"), DayFileFault::kNotJson, "it is not JSON"},
      {Replaced(good, "\"J\xC3\xB6rg", "\"J\\ud800rg"), DayFileFault::kNotJson, "it is not JSON"},
      {Replaced(good, "\"count\": 3", "\"count\": 01"), DayFileFault::kNotJson, "it is not JSON"},
      {Replaced(good, "\"version\": 1", "\"version\": 2"), DayFileFault::kLaterVersion,
       "it is of version 2, later than this LOGTALLY reads (1)"},
      {Replaced(good, "\"version\": 1", "\"version\": 1.0"), DayFileFault::kOtherFormat,
       "its version is not a number from 1 on"},
      {Replaced(good, "\"count\": 3", "\"count\": 4294967296"), DayFileFault::kOtherFormat,
       "its member callers.count is not a whole number from 0 to 4294967295"},
      {Replaced(good, "\"count\": 3", "\"count\": -1"), DayFileFault::kOtherFormat,
       "its member callers.count is not a whole number from 0 to 4294967295"},
      {Replaced(good, "\"count\": 3", "\"count\": 3e0"), DayFileFault::kOtherFormat,
       "its member callers.count is not a whole number from 0 to 4294967295"},
      {Replaced(good, "\"seconds\": 3820", "\"seconds\": 9223372036854775808"), DayFileFault::kOtherFormat,
       "its member outbound.seconds is not a whole number from -9223372036854775808 to 9223372036854775807"},
      {Replaced(good, "\"sent_bytes\": 100", "\"sent_bytes\": -9223372036854775808"), DayFileFault::kOtherFormat,
       "its member outbound.sent_bytes is not a whole number from -9223372036854775807 to 9223372036854775807"},
      {Replaced(good, "0,0,0,0,0,0,0,1,2,", "0,0,0,0,0,0,0,1,2,0,"), DayFileFault::kOtherFormat,
       "its member callers.per_hour is not an array of 24 numbers"},
      {Replaced(good, "\"binkd\",", "\"\","), DayFileFault::kOtherFormat,
       "its member outbound.links[1].source is not a mailer's name of 1 to 32 characters"},
      {Replaced(good, "\"23:01:00\",", "\"23:01:0\","), DayFileFault::kOtherFormat,
       "its member outbound.links[1].first is not a time hh:mm:ss"},
      {Replaced(good, "\"2027-01-03\"", "\"2027-02-29\""), DayFileFault::kOtherFormat,
       "its member date is not a day written YYYY-MM-DD"},
  };
  for (const Case& c : cases) {
    DaySummary fast, read;
    std::string why;
    // The one-pass reader refuses without giving a reason; the fault and its message are taken
    // from ParseDaySummary and compared whole.
    EXPECT_FALSE(ReadDayFileAsWritten(c.text, &fast)) << c.why;
    EXPECT_EQ(ParseDaySummary(c.text, &read, &why), c.fault) << c.why;
    EXPECT_EQ(why, c.why);
  }
}

}  // namespace
}  // namespace logtally
