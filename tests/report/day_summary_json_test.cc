// The day summary made from a run's lists, written as a day file and read
// back.

#include "report/day_summary_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activity/day_summary.h"
#include "report/report_days.h"

#if LOGTALLY_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace logtally {
namespace {

using report_days::AddInbound;
using report_days::AddOutbound;
using report_days::Call;
using report_days::Caller;
using report_days::Log;
using report_days::Session;

constexpr CivilDate kDay{1993, 4, 19};

// One day's lists that most tests below share. Several of them search the written text for these
// exact names, times and counts, so a change here also moves the expected values and the fault
// table.
ActivityLists BusyDay() {
  ActivityLists lists;
  // The calls are out of time order on purpose: Ann Smith's 08:15 comes before her 07:59, so first
  // and last log-on must come from comparing times, not from the order of arrival.
  for (const records::LastCall& c :
       {Call(1, "Ann Smith", "Amsterdam", 2400, 12, "08:15", "08:47"),
        Call(2, "Bob Jones", "Rotterdam", 0, 7, "10:30", "11:02"),
        Call(1, "Ann Smith", "Amsterdam", 2400, 13, "07:59", "08:10"),
        Call(3, "Hidden One", "Nowhere", 2400, 1, "09:00", "09:10", 0x01),
        Call(4, "Late Owl", "Attic", 9600, 1, "2x:00", "23:59")}) {
    // Each caller goes through the encoded record, so CallerFromRecord decides who is listed, as
    // it does for the hidden one. The span borrows the bytes of record, which must live through
    // the call.
    std::string record = records::Encode(c);
    auto entry = CallerFromRecord(std::span(reinterpret_cast<const uint8_t*>(record.data()), record.size()), "", 0);
    if (!entry) continue;  // a hidden caller never reaches the lists
    lists.callers.push_back(*entry);
    ++lists.caller_count;
  }
  // The last three numbers of Log are bytes sent, bytes received and seconds: here 100, 200 and
  // 95.
  AddOutbound(lists, Session(Log("0815", 1, 106, 1, 100, 200, 95), true, "Lone_Star_Mail"));
  AddOutbound(lists, Session(Log("2301", 2, 2448, 7, 0, 1048576, 3725), true, "Ruhr_Point"));
  AddOutbound(lists, Session(Log("0630", 1, 106, 1, 1000, 2000, 5), true, "Lone_Star_Mail"));
  // Same address as the sessions above but another mailer, so it must become a link of its own and
  // not be added to theirs.
  MailSessionEntry binkd = Session(Log("0700", 1, 106, 1, 7, 8, 9), true, "Lone_Star_Mail");
  binkd.mailer = NumberMailer("binkd");
  AddOutbound(lists, binkd);
  AddInbound(lists, Session(Log("1200", 2, 254, 100, 2000, 3000, 61), false, "Weesp_Echo_Hub"));
  return lists;
}

TEST(DaySummaryTest, CallersByHourAndNameMailByHourAndLink) {
  DaySummary day = SummarizeDay(BusyDay(), kDay, "Sample BBS", true);
  EXPECT_EQ(IsoDate(day.date), "1993-04-19");
  EXPECT_EQ(day.system_name, "Sample BBS");
  ASSERT_TRUE(day.callers);
  // Four calls are counted although the hours below add up to three: Late Owl's unreadable hour
  // drops out of per_hour but not out of count.
  EXPECT_EQ(day.callers->count, 4u);
  std::array<uint32_t, 24> hours{};
  hours[7] = 1, hours[8] = 1, hours[10] = 1;  // "2x:00" counts in no hour
  EXPECT_EQ(day.callers->per_hour, hours);
  // Four calls by three people: Ann Smith's two fall into one entry, with calls at 2.
  ASSERT_EQ(day.callers->by_name.size(), 3u);
  EXPECT_EQ(day.callers->by_name[0].name, "Ann Smith");
  EXPECT_EQ(day.callers->by_name[0].calls, 2u);
  EXPECT_EQ(day.callers->by_name[0].first_log_on, "07:59");
  EXPECT_EQ(day.callers->by_name[0].last_log_on, "08:15");
  EXPECT_EQ(day.callers->by_name[2].name, "Late Owl");

  const DayMail& out = day.outbound;
  EXPECT_EQ(out.count, 4u);
  EXPECT_EQ(out.seconds, 95 + 3725 + 5 + 9);
  EXPECT_EQ(out.sent, 100 + 0 + 1000 + 7);
  EXPECT_EQ(out.received, 200 + 1048576 + 2000 + 8);
  // A session counts in the hour it starts. The one at 23:01 lasts 3725 seconds, 1:02:05, and so
  // ends after midnight, yet it belongs to hour 23.
  EXPECT_EQ(out.per_hour[6] + out.per_hour[7] + out.per_hour[8] + out.per_hour[23], 4u);
  ASSERT_EQ(out.links.size(), 3u);  // 1:106/1 through each mailer, and 2:2448/7
  // The two D'Bridge sessions at 08:15 and 06:30 added up: 95 + 5 seconds, 100 + 1000 bytes sent,
  // 200 + 2000 received. The binkd session at 07:00 is not in these sums.
  const DayLink& lone = out.links[0];
  EXPECT_EQ(lone.address, "1:106/1");
  // The log's underscores, Lone_Star_Mail, are shown as spaces.
  EXPECT_EQ(lone.system_name, "Lone Star Mail");
  EXPECT_EQ(lone.source, "D'Bridge");
  EXPECT_EQ(lone.sessions, 2u);
  EXPECT_EQ(lone.seconds, 100);
  EXPECT_EQ(lone.sent, 1100);
  EXPECT_EQ(lone.received, 2200);
  EXPECT_EQ(ClockText(lone.first_start), "06:30:00");
  EXPECT_EQ(ClockText(lone.last_start), "08:15:00");
  // Links of one address are ordered by source, and by bytes: the capital D of D'Bridge comes
  // before the small b of binkd.
  EXPECT_EQ(out.links[1].address, "1:106/1");
  EXPECT_EQ(out.links[1].source, "binkd");
  EXPECT_EQ(out.links[2].address, "2:2448/7");
  EXPECT_EQ(day.inbound.count, 1u);
  EXPECT_EQ(day.inbound.links.size(), 1u);

  // With the last argument false the callers are absent, which differs from a day with callers at
  // zero.
  EXPECT_FALSE(SummarizeDay(BusyDay(), kDay, "Sample BBS", false).callers);
}

// Comparing the written texts covers the fields the writer puts out; the checks after it look at
// the structures themselves, so a date, a callers part or a link lost alike on both sides of the
// text would still show.
void ExpectSameDay(const DaySummary& a, const DaySummary& b) {
  EXPECT_EQ(DaySummaryJson(a), DaySummaryJson(b));
  EXPECT_EQ(IsoDate(a.date), IsoDate(b.date));
  ASSERT_EQ(a.callers.has_value(), b.callers.has_value());
  EXPECT_EQ(a.outbound.links.size(), b.outbound.links.size());
}

TEST(DaySummaryTest, ADayFileReadsBackAsTheDayItWasMadeOf) {
  for (bool callers : {true, false}) {
    // 0x8E is a code page 437 byte and no valid UTF-8 by itself, so it must be converted on
    // writing and turned back on reading.
    DaySummary day = SummarizeDay(BusyDay(), kDay, "Sample \x8E BBS", callers);
    std::string text = DaySummaryJson(day);
    DaySummary back;
    std::string why;
    ASSERT_EQ(ParseDaySummary(text, &back, &why), DayFileFault::kNone) << why << "\n" << text;
    ExpectSameDay(day, back);
    EXPECT_EQ(back.system_name, "Sample \x8E BBS");
  }
  // Bytes past 32 bits and hours past a day come back whole.
  DaySummary big;
  big.date = {2027, 1, 3};
  big.outbound.sent = int64_t(1) << 40;
  DayLink link;
  link.address = "2:280/1";
  // A source has to be given: the reader refuses a link whose source is empty.
  link.source = "D'Bridge";
  // 2^53 + 1 is the first whole number a double cannot hold. A reader that went through double
  // would give back 2^53.
  link.received = (int64_t(1) << 53) + 1;
  // 90061 seconds, or 25:01:01: the hours must not wrap at 24.
  link.last_start = 25 * 3600 + 61;
  big.outbound.links.push_back(link);
  DaySummary back;
  std::string why;
  ASSERT_EQ(ParseDaySummary(DaySummaryJson(big), &back, &why), DayFileFault::kNone) << why;
  EXPECT_EQ(back.outbound.sent, int64_t(1) << 40);
  EXPECT_EQ(back.outbound.links[0].received, (int64_t(1) << 53) + 1);
  EXPECT_EQ(back.outbound.links[0].last_start, 25u * 3600 + 61);
}

// A board's third mailer is one more source: its sessions keep its name,
// its links sort among the others' by the names' bytes, and its day file
// reads back.
TEST(DaySummaryTest, AnotherMailersSessionsKeepItsName) {
  // Four sessions that differ in nothing but the mailer: the two of FrontDoor join into one link,
  // which leaves three.
  ActivityLists lists;
  for (std::string_view mailer : {"binkd", "FrontDoor", "D'Bridge", "FrontDoor"}) {
    MailSessionEntry session = Session(Log("0900", 1, 106, 1, 1, 2, 3), true, "Lone_Star_Mail");
    session.mailer = NumberMailer(mailer);
    AddOutbound(lists, session);
  }
  DaySummary day = SummarizeDay(lists, kDay, "Sample BBS", false);
  ASSERT_EQ(day.outbound.links.size(), 3u);
  // Byte order again: D (0x44), F (0x46), then b (0x62).
  EXPECT_EQ(day.outbound.links[0].source, "D'Bridge");
  EXPECT_EQ(day.outbound.links[1].source, "FrontDoor");
  EXPECT_EQ(day.outbound.links[1].sessions, 2u);
  EXPECT_EQ(day.outbound.links[2].source, "binkd");
  std::string text = DaySummaryJson(day);
  // In a link's array the session count follows the source directly, so this finds both the name
  // and its 2.
  EXPECT_NE(text.find("\"FrontDoor\",2,"), std::string::npos) << text;
  DaySummary back;
  std::string why;
  ASSERT_EQ(ParseDaySummary(text, &back, &why), DayFileFault::kNone) << why;
  // Writing what was read gives the same text byte for byte.
  EXPECT_EQ(DaySummaryJson(back), text);
}

TEST(DaySummaryTest, HostileNamesComeBackWithoutControlBytes) {
  // The system name carries an escape byte and markup as well, so the check is not limited to the
  // names in the lists.
  DaySummary day = SummarizeDay(report_days::RawHostileDay(), kDay, "\x1B[2J<b>", true);
  std::string text = DaySummaryJson(day);
  DaySummary back;
  std::string why;
  ASSERT_EQ(ParseDaySummary(text, &back, &why), DayFileFault::kNone) << why;
  // The cast matters where char is signed: a code page byte such as 0x80 would be negative, hence
  // below 0x20, and be taken for a control byte.
  auto clean = [](const std::string& s) {
    for (char c : s)
      if ((unsigned char)c < 0x20 || c == 0x7F) return false;
    return true;
  };
  EXPECT_TRUE(clean(back.system_name));
  for (const DayCaller& caller : back.callers->by_name) EXPECT_TRUE(clean(caller.name)) << caller.name;
  for (const DayLink& link : back.outbound.links)
    EXPECT_TRUE(clean(link.system_name) && clean(link.address) && clean(link.source)) << link.source;
  // Printable text and the PC's own characters come back as they were.
  EXPECT_NE(text.find("\\u003cscript\\u003e"), std::string::npos);
  // Searched for, not indexed, so the test does not depend on where such a name sorts.
  bool found = false;
  for (const DayCaller& caller : back.callers->by_name)
    found |= caller.name == "\x80\x81\x9b\xa8\xb0\xb3\xc4\xc9\xcd\xdb\xe1\xf9\xfd\xfe\xff";
  EXPECT_TRUE(found);
}

#if LOGTALLY_HAVE_NLOHMANN_JSON
// Reading the text with a separate library shows that it is JSON in its own right and not just
// something ParseDaySummary accepts.
TEST(DaySummaryTest, TheFileAsAnotherParserReadsIt) {
  nlohmann::json day = nlohmann::json::parse(DaySummaryJson(SummarizeDay(BusyDay(), kDay, "Sample BBS", true)));
  EXPECT_EQ(day["format"], "logtally-summary");
  EXPECT_EQ(day["version"], 1);
  EXPECT_EQ(day["date"], "1993-04-19");
  EXPECT_EQ(day["callers"]["count"], 4);
  EXPECT_EQ(day["callers"]["per_hour"].size(), 24u);
  EXPECT_EQ(day["callers"]["by_name"][0], nlohmann::json::parse(R"(["Ann Smith", 2, "07:59", "08:15"])"));
  // The places in a link's array: address, system name, source, sessions, seconds, bytes sent,
  // bytes received, first start, last start. For binkd that is 1 session of 9 seconds, 7 bytes
  // sent and 8 received.
  EXPECT_EQ(day["outbound"]["links"][1], nlohmann::json::parse(
      R"(["1:106/1", "Lone Star Mail", "binkd", 1, 9, 7, 8, "07:00:00", "07:00:00"])"));
  EXPECT_EQ(day["inbound"]["received_bytes"], 3000);
  // A day without callers writes null for them, so a reader can tell it from a day on which nobody
  // called.
  EXPECT_TRUE(nlohmann::json::parse(DaySummaryJson(SummarizeDay(BusyDay(), kDay, "", false)))["callers"].is_null());
}
#endif

TEST(DaySummaryTest, FaultsAreToldApart) {
  std::string good = DaySummaryJson(SummarizeDay(BusyDay(), kDay, "Sample BBS", true));
  // Changes the first match in a good day file. The text searched for must have the writer's own
  // spacing; if it is not found, the expectation fails and replace then throws, since npos lies
  // past the end.
  auto replaced = [&good](const std::string& from, const std::string& to) {
    std::string text = good;
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Fault {
    std::string text;
    DayFileFault fault;
    std::string said;
  };
  // Each row spoils one thing, and the message must name the place. Callers come before the mail
  // in the text, so "count": 4 hits callers.count although outbound also counts 4. The time
  // 07:00:00 followed by a comma is the link's first start, followed by a bracket its last. An
  // extra 0 makes per_hour 25 long. Version 2 is a later version, while 0 or a quoted 1 is another
  // format.
  const Fault faults[] = {
      {"", DayFileFault::kNotJson, "not JSON"},
      {good.substr(0, good.size() / 2), DayFileFault::kNotJson, "not JSON"},
      {std::string(4096, '\0'), DayFileFault::kNotJson, "not JSON"},
      {"[1, 2]", DayFileFault::kOtherFormat, "format"},
      {replaced("logtally-summary", "logtally-day"), DayFileFault::kOtherFormat, "format"},
      {replaced("\"version\": 1", "\"version\": 2"), DayFileFault::kLaterVersion, "version 2"},
      {replaced("\"version\": 1", "\"version\": \"1\""), DayFileFault::kOtherFormat, "version"},
      {replaced("\"version\": 1", "\"version\": 0"), DayFileFault::kOtherFormat, "version"},
      {replaced("1993-04-19", "1993-02-30"), DayFileFault::kOtherFormat, "date"},
      {replaced("\"count\": 4", "\"count\": -4"), DayFileFault::kOtherFormat, "callers.count"},
      {replaced("\"binkd\",", "\"\","), DayFileFault::kOtherFormat, "outbound.links[1].source"},
      {replaced("\"binkd\",", "\"" + std::string(kMaxMailerName + 1, 'x') + "\","), DayFileFault::kOtherFormat,
       "outbound.links[1].source"},
      {replaced("\"07:00:00\",", "\"7am\","), DayFileFault::kOtherFormat, "outbound.links[1].first"},
      {replaced(",\"07:00:00\"]", "]"), DayFileFault::kOtherFormat, "outbound.links[1].last"},
      {replaced("[\"Ann Smith\",2,\"07:59\",\"08:15\"]",
                R"({"name": "Ann Smith", "calls": 2, "first_log_on": "07:59", "last_log_on": "08:15"})"),
       DayFileFault::kOtherFormat, "callers.by_name[0] is not an array"},
      {replaced("[\"Ann Smith\",2,", "[\"Ann Smith\",\"2\","), DayFileFault::kOtherFormat,
       "callers.by_name[0].calls"},
      {replaced("\"per_hour\": [0", "\"per_hour\": [0,0"), DayFileFault::kOtherFormat, "per_hour"},
      {replaced("\"inbound\"", "\"inbound_\""), DayFileFault::kOtherFormat, "inbound is missing"},
  };
  for (const Fault& f : faults) {
    DaySummary day;
    // A marker to show that a failed parse leaves the caller's summary as it was.
    day.system_name = "untouched";
    std::string why;
    EXPECT_EQ(ParseDaySummary(f.text, &day, &why), f.fault) << f.text.substr(0, 200);
    EXPECT_NE(why.find(f.said), std::string::npos) << why;
    EXPECT_EQ(day.system_name, "untouched");
  }
  // A member version 1 does not know is passed over.
  DaySummary day;
  std::string why;
  EXPECT_EQ(ParseDaySummary(replaced("\"date\"", "\"later\": {\"x\": [1]}, \"date\""), &day, &why),
            DayFileFault::kNone)
      << why;
  // An extra element at the end of a link is passed over too, while a link that is too short is a
  // fault in the table above.
  EXPECT_EQ(ParseDaySummary(replaced(",\"07:00:00\"]", ",\"07:00:00\",{\"later\":1}]"), &day, &why),
            DayFileFault::kNone)
      << why;
}

// Whatever the bytes, a summary or one fault, and texts at the grammar's
// edges on the side they belong to: the JSON ones are no day files, the
// others not JSON at all.
TEST(DaySummaryTest, AnyTextGivesASummaryOrOneFault) {
  struct Text {
    std::string text;
    bool json;
  };
  // Among the texts that are not JSON are half surrogate pairs, a raw line feed inside a string,
  // and bytes that are not UTF-8: C0 AF is an overlong form, ED A0 80 a surrogate, and F5 lies
  // past the last code point.
  const Text texts[] = {
      {"null", true}, {" true ", true}, {"-0", true}, {"12.5e-3", true}, {"\"\"", true}, {"[]", true},
      {"{}", true}, {"[1, [2, {\"a\": null}], \"x\"]", true}, {"\xEF\xBB\xBF{}", true},
      {"\"\\u00e9\\ud83d\\ude00\\/\\b\\f\\n\\r\\t\"", true},
      {"", false}, {" ", false}, {"nul", false}, {"True", false}, {"01", false}, {"-", false},
      {"1.", false}, {".5", false}, {"+1", false}, {"[1,]", false}, {"{\"a\":1,}", false},
      {"{\"a\" 1}", false}, {"{1: 2}", false}, {"{} {}", false}, {"\"abc", false},
      {"\"a\nb\"", false}, {"\"\\x\"", false}, {"\"\\ud800\"", false}, {"\"\\udc00\"", false},
      {"\"\xC0\xAF\"", false}, {"\"\xED\xA0\x80\"", false}, {"\"\xF5\x80\x80\x80\"", false},
      {"\"\x80\"", false}, {"'a'", false}, {"[1]\x1A", false},
      // Nesting as deep as the bytes allow takes no stack: open, closed, and
      // in objects.
      {std::string(100000, '['), false},
      {std::string(100000, '[') + std::string(100000, ']'), true},
  };
  // The same depth in objects: with a value and 100000 closing braces it is whole, without them it
  // breaks off. A parser that called itself for each level would need 100000 nested calls.
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  std::vector<Text> all(std::begin(texts), std::end(texts));
  all.push_back({objects + "1" + std::string(100000, '}'), true});
  all.push_back({objects, false});
  for (const Text& t : all) {
    DaySummary day;
    std::string why;
    DayFileFault fault = ParseDaySummary(t.text, &day, &why);
    // Valid JSON that is no day file must be called another format, never broken JSON; the two
    // faults keep the grammar apart from the content.
    EXPECT_EQ(fault, t.json ? DayFileFault::kOtherFormat : DayFileFault::kNotJson) << t.text.substr(0, 40);
    EXPECT_FALSE(why.empty());
  }

  // A byte-order mark before a day file is no fault; of two members of one
  // name the last counts; a number is whole and within its range or wrong.
  std::string good = DaySummaryJson(SummarizeDay(BusyDay(), kDay, "Sample BBS", true));
  DaySummary day;
  std::string why;
  EXPECT_EQ(ParseDaySummary("\xEF\xBB\xBF" + good, &day, &why), DayFileFault::kNone) << why;
  std::string twice = good;
  // The last brace closes the outermost object, so the second system_name becomes a member of the
  // day itself.
  twice.insert(twice.rfind('}'), ", \"system_name\": \"Second\"");
  ASSERT_EQ(ParseDaySummary(twice, &day, &why), DayFileFault::kNone) << why;
  EXPECT_EQ(day.system_name, "Second");
  // 4.0 and 4e0 equal 4 but are not written as whole numbers. 4294967296 is 2^32, one past 32
  // bits; the next two lie one outside the signed 64-bit range at either end; 18446744073709551616
  // is 2^64, which would wrap round to 0.
  for (const char* count : {"4.0", "4e0", "4294967296", "9223372036854775808", "-9223372036854775809",
                            "18446744073709551616", "true", "\"4\"", "null"}) {
    std::string text = good;
    const std::string four = "\"count\": 4";
    text.replace(text.find(four), four.size(), "\"count\": " + std::string(count));
    EXPECT_EQ(ParseDaySummary(text, &day, &why), DayFileFault::kOtherFormat) << count;
    EXPECT_NE(why.find("callers.count"), std::string::npos) << why;
  }
  std::string text = good;
  const std::string one = "\"version\": 1";
  // 2^64 - 1 is larger than 1 but counts as another format, not as a later version; squeezed into
  // a signed 64-bit number it would turn into -1.
  text.replace(text.find(one), one.size(), "\"version\": 18446744073709551615");
  EXPECT_EQ(ParseDaySummary(text, &day, &why), DayFileFault::kOtherFormat) << why;
}

}  // namespace
}  // namespace logtally
