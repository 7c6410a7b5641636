// The day file's reader: any bytes give a summary or a fault, never a
// crash, and a summary read back writes out as a file that reads again as
// the same summary (what the reader takes it also keeps whole). What the
// one-pass reader of the writer's layout takes, the general JSON reader
// reads as the same summary, and the one-pass reader takes every file the
// writer writes.
//
// Input: the day file's text.

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "activity/day_file_reader.h"
#include "activity/day_summary.h"
#include "fuzz_check.h"
#include "report/day_summary_json.h"

using namespace logtally;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  bool json = !nlohmann::json::parse(text.begin(), text.end(), nullptr, false).is_discarded();

  DaySummary fast;
  if (ReadDayFileAsWritten(text, &fast)) {
    DaySummary general;
    std::string said;
    FUZZ_CHECK(ParseDaySummaryAsJson(text, &general, &said) == DayFileFault::kNone);
    FUZZ_CHECK(general == fast);
  } else {
    FUZZ_CHECK(fast == DaySummary());
  }

  DaySummary day;
  std::string why;
  DayFileFault fault = ParseDaySummary(text, &day, &why);
  FUZZ_CHECK(fault == DayFileFault::kNone || !why.empty());
  FUZZ_CHECK(json == (fault != DayFileFault::kNotJson));
  if (fault != DayFileFault::kNone) return 0;

  // No control byte comes out of a file anyone may have edited.
  auto clean = [](const std::string& s) {
    for (char c : s)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
    return true;
  };
  FUZZ_CHECK(clean(day.system_name));
  if (day.callers)
    for (const DayCaller& caller : day.callers->by_name)
      FUZZ_CHECK(clean(caller.name) && clean(caller.first_log_on) && clean(caller.last_log_on));
  for (const DayMail* mail : {&day.outbound, &day.inbound})
    for (const DayLink& link : mail->links) FUZZ_CHECK(clean(link.address) && clean(link.system_name));

  std::string written = DaySummaryJson(day);
  DaySummary again;
  FUZZ_CHECK(ParseDaySummary(written, &again, &why) == DayFileFault::kNone);
  FUZZ_CHECK(DaySummaryJson(again) == written);
  DaySummary taken;
  FUZZ_CHECK(ReadDayFileAsWritten(written, &taken) && taken == again);
  return 0;
}
