// Arbitrary records through the report files for today's readers: the
// HTML page parses as HTML5 without an error (Gumbo) into only its own
// elements and attributes, whatever the callers, the nodelist and the
// configuration hold, and its screens show LOGTALLY.UTF's text; the JSON
// parses (nlohmann-json, strict UTF-8) into the lists' counts and numbers;
// LOGTALLY.UTF is UTF-8 whose only control bytes are the line ends and the
// pages' Ctrl-A.
//
// Input: byte 0 the system name's length n, then n bytes of system name
// (CONFIG.RA's field holds any bytes), then entries: a kind byte (its value
// modulo 3: a caller, a session made, a session received; with bit 7 the
// entry's fields are filled with the raw bytes that follow instead of going
// through the readers), then the record: LASTCALL.BBS's 118 bytes, or
// DBRIDGE.DL1's 32 (DL2's 36) followed by the 22 bytes of the nodelist's
// name field. A record cut short by the end of the input is filled with
// zeros.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "activity/caller_log.h"
#include "activity/dbridge_log.h"
#include "base/program_identity.h"
#include "fuzz_check.h"
#include "nodelist/nodelist_lines.h"
#include "report/html_report.h"
#include "report/json_report.h"
#include "report/utf8_report.h"
#include "support/html_page.h"

using namespace logtally;

namespace {

constexpr size_t kNameField = 22;

std::string Take(const uint8_t*& data, const uint8_t* end, size_t n) {
  std::string bytes(n, '\0');
  for (size_t i = 0; i < n && data < end; ++i) bytes[i] = char(*data++);
  return bytes;
}

std::span<const uint8_t> Bytes(const std::string& s) {
  return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

void AddSession(ActivityLists& lists, bool outbound, const MailSessionEntry& e) {
  (outbound ? lists.outbound : lists.inbound).Add(e);
}

// Every field filled from the bytes in turn, as no reader fills them.
template <size_t N>
void Raw(ShortString<N>& field, std::string_view& bytes) {
  size_t n = bytes.empty() ? 0 : uint8_t(bytes[0]) % (N + 1);
  bytes.remove_prefix(bytes.empty() ? 0 : 1);
  n = n < bytes.size() ? n : bytes.size();
  field = bytes.substr(0, n);
  bytes.remove_prefix(n);
}

bool ValidText(std::string_view utf8, bool structure_allowed) {
  std::vector<std::string> characters;
  if (!SplitUtf8(utf8, &characters)) return false;
  for (const std::string& c : characters) {
    uint8_t code = uint8_t(c[0]);
    bool structure = code == '\r' || code == '\n' || code == 0x01;
    if ((code < 0x20 || code == 0x7F) && !(structure && structure_allowed)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t* end = data + size;
  size_t name_length = *data++;
  std::string system_name = Take(data, end, std::min(name_length, size_t(end - data)));

  ActivityLists lists;
  bool raw_entries = false;
  while (data < end) {
    uint8_t kind = *data++;
    bool raw = kind & 0x80;
    raw_entries = raw_entries || raw;
    int which = (kind & 0x7F) % 3;
    if (which == 0) {
      std::string record = Take(data, end, kLastCallRecordSize);
      if (raw) {
        std::string_view bytes = record;
        CallerEntry& e = lists.callers.emplace_back();
        Raw(e.name, bytes);
        Raw(e.line, bytes);
        Raw(e.baud_rate, bytes);
        Raw(e.log_on, bytes);
        Raw(e.log_off, bytes);
        Raw(e.times, bytes);
        Raw(e.location, bytes);
        ++lists.caller_count;
      } else if (std::optional<CallerEntry> e = CallerFromRecord(Bytes(record), "", 0)) {
        lists.callers.push_back(*e);
        ++lists.caller_count;
      }
      continue;
    }
    bool outbound = which == 1;
    std::string record = Take(data, end, outbound ? 32 : 36);
    std::string name = Take(data, end, kNameField);
    MailSessionEntry e;
    FormatMailSession(DecodeMailLogRecord(Bytes(record)), outbound, &e);
    e.remote_system = FinishSystemName(name).view();
    if (raw) {
      std::string joined = record + name;
      std::string_view bytes = joined;
      Raw(e.address, bytes);
      Raw(e.remote_system, bytes);
      Raw(e.time, bytes);
      Raw(e.duration, bytes);
      Raw(e.sent, bytes);
      Raw(e.received, bytes);
    }
    AddSession(lists, outbound, e);
  }

  ReportInputs inputs{system_name, kStandardTitles.report_title, lists, CivilDate{2026, 12, 22}};
  std::string utf8 = RenderWhole(Utf8Report(), inputs);
  FUZZ_CHECK(ValidText(utf8, true));

  std::string html = RenderWhole(HtmlReport(), inputs);
  HtmlPage page;
  std::string why;
  FUZZ_CHECK(ParseHtmlPage(html, &page, &why));
  FUZZ_CHECK(UnexpectedInPage(page).empty());
  FUZZ_CHECK(page.title.find(std::string(IsoDate(inputs.date))) != std::string::npos);
  for (const HtmlScreen& screen : page.screens) {
    FUZZ_CHECK(screen.rows.size() == screen.classes.size());
    for (const std::string& row : screen.rows) FUZZ_CHECK(ValidText(row, false));
  }
  // The readers blank every control byte; a system name without ESC, CR,
  // LF or Ctrl-A shows on the screens exactly as in LOGTALLY.UTF.
  if (!raw_entries && system_name.find_first_of(std::string("\x1b\r\n\x01", 4)) == std::string::npos) {
    std::vector<std::vector<std::string>> want = ScreensOfUtf8Report(utf8);
    FUZZ_CHECK(page.screens.size() == 3 && want.size() == 3);
    for (size_t s = 0; s < 3; ++s) FUZZ_CHECK(page.screens[s].rows == want[s]);
  }

  std::string json_text = RenderWhole(JsonReport(), inputs);
  FUZZ_CHECK(json_text.find_first_of("<>&") == std::string::npos);
  nlohmann::json day = nlohmann::json::parse(json_text, nullptr, false);
  FUZZ_CHECK(!day.is_discarded());
  FUZZ_CHECK(day["version"] == kJsonReportVersion);
  FUZZ_CHECK(day["system_name"].is_string());
  FUZZ_CHECK(day["callers"]["count"] == lists.caller_count);
  FUZZ_CHECK(day["callers"]["entries"].size() == lists.callers.size());
  for (const nlohmann::json& caller : day["callers"]["entries"]) {
    for (const char* field : {"name", "log_on", "log_off", "location"}) FUZZ_CHECK(caller[field].is_string());
    FUZZ_CHECK(caller["line"].is_number_unsigned() && caller["times"].is_number_integer());
    // A local log-on has no speed.
    FUZZ_CHECK(caller["local"].is_boolean());
    FUZZ_CHECK(caller["local"] ? caller["speed"].is_null() : caller["speed"].is_number_integer());
  }
  const ActivityList<MailSessionEntry>* sessions[] = {&lists.outbound.sessions, &lists.inbound.sessions};
  const char* directions[] = {"outbound", "inbound"};
  for (int d = 0; d < 2; ++d) {
    const nlohmann::json& direction = day[directions[d]];
    FUZZ_CHECK(direction["sessions"].size() == sessions[d]->size());
    for (size_t i = 0; i < sessions[d]->size(); ++i) {
      const MailSessionEntry& e = (*sessions[d])[i];
      const nlohmann::json& s = direction["sessions"][i];
      FUZZ_CHECK(s["start_second"] == e.start_second && s["seconds"] == e.seconds);
      FUZZ_CHECK(s["sent_bytes"] == e.sent_bytes && s["received_bytes"] == e.received_bytes);
      FUZZ_CHECK(s["address"].is_string() && s["system_name"].is_string() && s["start"].is_string());
    }
  }
  FUZZ_CHECK(day["outbound"]["seconds"] == lists.outbound.seconds);
  FUZZ_CHECK(day["inbound"]["received_bytes"] == lists.inbound.received);
  return 0;
}
