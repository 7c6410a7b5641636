#include "report/json_report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/program_identity.h"
#include "report/report_days.h"

#if LOGTALLY_HAVE_NLOHMANN_JSON
#include <nlohmann/json.hpp>
#endif

namespace logtally {
namespace {

constexpr CivilDate kDay{1993, 4, 19};

#if LOGTALLY_HAVE_NLOHMANN_JSON

using nlohmann::json;

json Parsed(const std::string& text) {
  json parsed = json::parse(text, nullptr, /*allow_exceptions=*/false);
  EXPECT_FALSE(parsed.is_discarded()) << text.substr(0, 2000);
  return parsed;
}

TEST(JsonReportTest, TheDayAsData) {
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, report_days::OrdinaryDay(), kDay};
  json day = Parsed(RenderWhole(JsonReport(), inputs));
  EXPECT_EQ(day["format"], "logtally-day");
  EXPECT_EQ(day["version"], 2);
  EXPECT_EQ(day["generator"], "LOGTALLY 3.50");
  EXPECT_EQ(day["date"], "1993-04-19");
  EXPECT_EQ(day["system_name"], "Sample BBS");

  EXPECT_EQ(day["callers"]["count"], 3);
  ASSERT_EQ(day["callers"]["entries"].size(), 3u);
  // Version 2: the numbers as numbers, a local log-on's speed null.
  EXPECT_EQ(day["callers"]["entries"][1], json::parse(R"({"name": "Jan de Vries", "line": 2,
      "speed": null, "local": true, "log_on": "09:00", "log_off": "09:05", "times": 1234,
      "location": "Utrecht, NL"})"));
  EXPECT_EQ(day["callers"]["entries"][2]["speed"], 14400);
  EXPECT_EQ(day["callers"]["entries"][2]["local"], false);

  const json& out = day["outbound"];
  EXPECT_EQ(out["count"], 2);
  EXPECT_EQ(out["seconds"], 95 + 3725);
  EXPECT_EQ(out["sent_bytes"], 12345);
  EXPECT_EQ(out["received_bytes"], 678 + 1048576);
  ASSERT_EQ(out["sessions"].size(), 2u);
  // Without the clock's offsets (a renderer alone) the start is at +00:00.
  EXPECT_EQ(out["sessions"][1], json::parse(R"({"address": "2:2448/7", "system_name": "Ruhr Point",
      "source": "D'Bridge", "start": "1993-04-19T23:01:00+00:00", "start_second": 82860,
      "seconds": 3725, "sent_bytes": 0, "received_bytes": 1048576})"));
  EXPECT_FALSE(day.contains("history"));
  const json& in = day["inbound"];
  EXPECT_EQ(in["count"], 1);
  EXPECT_EQ(in["sessions"][0]["system_name"], "Weesp Echo Hub");
  EXPECT_EQ(in["sessions"][0]["start_second"], 12 * 3600);
}

// A session's start is a moment: the day, the time, and the local time's
// offset from UTC at its hour, east or west, in hours and minutes.
TEST(JsonReportTest, StartsWithTheOffsetOfTheirHour) {
  std::array<int, 24> offsets{};
  offsets.fill(3600);
  offsets[12] = -(3 * 3600 + 1800);
  offsets[23] = 7200;
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, report_days::OrdinaryDay(), kDay};
  inputs.utc_offsets = &offsets;
  json day = Parsed(RenderWhole(JsonReport(), inputs));
  EXPECT_EQ(day["outbound"]["sessions"][0]["start"], "1993-04-19T08:15:00+01:00");
  EXPECT_EQ(day["outbound"]["sessions"][1]["start"], "1993-04-19T23:01:00+02:00");
  EXPECT_EQ(day["inbound"]["sessions"][0]["start"], "1993-04-19T12:00:00-03:30");
}

TEST(JsonReportTest, EmptyDay) {
  ActivityLists lists;
  ReportInputs inputs{"", kStandardTitles.report_title, lists, kDay};
  json day = Parsed(RenderWhole(JsonReport(), inputs));
  EXPECT_EQ(day["system_name"], "");
  EXPECT_EQ(day["callers"], json::parse(R"({"count": 0, "entries": []})"));
  EXPECT_EQ(day["inbound"], json::parse(R"({"count": 0, "seconds": 0, "sent_bytes": 0,
      "received_bytes": 0, "sessions": []})"));
}

// Callers' and nodelists' texts are the characters they are: a caller's
// name and location as stored, a system's name cut to its column, their
// control bytes blanks as in the bulletin, code page 437 as
// its glyphs; "<", ">" and "&" never appear as themselves, so the file can
// stand inside a script element.
TEST(JsonReportTest, HostileTextsAreTheirCharacters) {
  std::string system_name = "</script><script>alert(1)</script>\x1b\x07";
  ReportInputs inputs{system_name, kStandardTitles.report_title, report_days::HostileDay(), kDay};
  std::string text = RenderWhole(JsonReport(), inputs);
  EXPECT_EQ(text.find_first_of("<>&"), std::string::npos);
  json day = Parsed(text);
  EXPECT_EQ(day["system_name"], "</script><script>alert(1)</script>\u2190\u2022");
  const json& callers = day["callers"]["entries"];
  ASSERT_EQ(callers.size(), report_days::HostileTexts().size());
  EXPECT_EQ(callers[0]["name"], "<script>alert(1)</script>");
  EXPECT_EQ(callers[1]["location"], "\"><img src=x onerror=aler");  // the record's 25
  EXPECT_EQ(callers[2]["name"], "'single' \"double\" `back`");
  EXPECT_EQ(callers[3]["name"], "Tom & Jerry &amp; &#60; &lt;");
  EXPECT_EQ(callers[6]["name"], "\\\" \\u0000 \\n");
  EXPECT_EQ(callers[7]["name"], "ctl [2J         ");
  EXPECT_EQ(callers[8]["name"],
            "\u00c7\u00fc\u00a2\u00bf\u2591\u2502\u2500\u2554\u2550\u2588\u00df\u2219\u00b2\u25a0"
            "\u00a0");
  EXPECT_EQ(callers[9]["name"], "\u0393\u00c7\u00bf not UTF-8 \u2514\u00bb");
  EXPECT_EQ(day["outbound"]["sessions"][0]["system_name"], "<script>alert(1)</scri");
  EXPECT_EQ(day["inbound"]["sessions"][5]["system_name"], "<!-- ]]> <![CDATA[ -->");
}

// A SYS name that came as UTF-8 is its own characters, as far as its
// field holds them, with the file's escapes; the other names as before.
TEST(JsonReportTest, Utf8SysNamesAreTheirOwnCharacters) {
  ActivityLists lists = report_days::Utf8NameDay();
  ReportInputs inputs{"Sample BBS", kStandardTitles.report_title, lists, kDay};
  std::string text = RenderWhole(JsonReport(), inputs);
  EXPECT_EQ(text.find_first_of("<>&"), std::string::npos);
  json day = Parsed(text);
  std::vector<std::string> names;
  for (const json& session : day["outbound"]["sessions"]) names.push_back(session["system_name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"\u0141\u00f3d\u017a Hub \u20ac", "Ruhr Point",
                                             "\u6771\u4eac <b>&amp;", "Gda\u0144sk \u0141\u00f3d\u017a Bydgoszcz",
                                             "Plain ASCII Sys"}));
  EXPECT_EQ(day["inbound"]["sessions"][0]["system_name"], "\u0141\u00f3d\u017a Hub \u20ac");
  EXPECT_EQ(day["outbound"]["sessions"][2]["address"], "2:280/11");
}

// Whatever bytes the lists hold, the file parses (as strict UTF-8), and the
// numbers are the sessions' own, negative ones too.
TEST(JsonReportTest, RawBytesAndNumbers) {
  std::string system_name("\x00\x01\r\n\x1b\"\\", 7);
  ReportInputs inputs{system_name, kStandardTitles.report_title, report_days::RawHostileDay(), kDay};
  json day = Parsed(RenderWhole(JsonReport(), inputs));
  EXPECT_EQ(day["system_name"], " \u263a\u266a\u25d9\u2190\"\\");
  const json& session = day["outbound"]["sessions"][0];
  EXPECT_EQ(session["seconds"], -1);
  EXPECT_EQ(session["sent_bytes"], -2147483647 - 1);
  EXPECT_EQ(day["outbound"]["seconds"], -int(report_days::HostileTexts().size()));
}

#else

TEST(JsonReportTest, NeedsJsonParser) {
  GTEST_SKIP() << "built without a JSON parser (Debian's nlohmann-json3-dev)";
}

#endif

// Without a parser too: the text escapes are those of JSON.
TEST(JsonReportTest, StringEscapes) {
  EXPECT_EQ(JsonString("a\"b\\c<d>e&f"), "\"a\\\"b\\\\c\\u003cd\\u003ee\\u0026f\"");
  EXPECT_EQ(JsonString(std::string("\x00\x1f\x7f\xe1", 4)), "\" \u25bc\u2302\u00df\"");
}

}  // namespace
}  // namespace logtally
