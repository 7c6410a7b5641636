/*
 * Builds the JSON text of one day's summary in a single string and hands it to the sink in one
 * piece. The helpers append to that string in output order, so each key, comma and closing bracket
 * depends on what was appended just before it. Texts go through AppendJsonString, which adds the
 * quotes and escapes.
 */
#include "report/day_summary_json.h"

#include "base/program_identity.h"
#include "report/json_report.h"

namespace logtally {

namespace {

void AppendNumber(int64_t value, std::string* out) { out->append(std::to_string(value)); }

// Zero hours are written too, so a value's position in the 24 is its hour.
void AppendHours(const std::array<uint32_t, 24>& hours, std::string* out) {
  out->push_back('[');
  for (size_t i = 0; i < hours.size(); ++i) {
    if (i > 0) out->push_back(',');
    AppendNumber(hours[i], out);
  }
  out->push_back(']');
}

// Ends without a comma or line break: the caller adds ",\n" or, after the last member, "\n". The
// name goes in unescaped, so it must need no escaping.
void AppendMail(const char* name, const DayMail& mail, std::string* out) {
  out->append("  \"").append(name).append("\": {\n    \"count\": ");
  AppendNumber(mail.count, out);
  out->append(",\n    \"seconds\": ");
  AppendNumber(mail.seconds, out);
  out->append(",\n    \"sent_bytes\": ");
  AppendNumber(mail.sent, out);
  out->append(",\n    \"received_bytes\": ");
  AppendNumber(mail.received, out);
  out->append(",\n    \"per_hour\": ");
  AppendHours(mail.per_hour, out);
  out->append(",\n    \"links\": [");
  for (size_t i = 0; i < mail.links.size(); ++i) {
    const DayLink& link = mail.links[i];
    out->append(i == 0 ? "\n[" : ",\n[");
    AppendJsonString(link.address, out);
    out->push_back(',');
    AppendJsonString(link.system_name, out);
    out->push_back(',');
    AppendJsonString(link.source, out);
    // The cast gives the braced list one element type, without which it would not compile. 2
    // sessions, 95 seconds, 1000 bytes sent and 0 received append ",2,95,1000,0". Rows have no
    // keys, so this order is part of the format.
    for (int64_t number : {int64_t(link.sessions), link.seconds, link.sent, link.received}) {
      out->push_back(',');
      AppendNumber(number, out);
    }
    out->append(",\"").append(ClockText(link.first_start));
    out->append("\",\"").append(ClockText(link.last_start)).append("\"]");
  }
  // An empty list closes on its own line as "[]".
  out->append(mail.links.empty() ? "]\n  }" : "\n    ]\n  }");
}

}  // namespace

std::string DaySummaryJson(const DaySummary& day) {
  std::string out = "{\n  \"format\": \"";
  out += kDaySummaryFormat;
  out += "\",\n  \"version\": " + std::to_string(kDaySummaryVersion) + ",\n";
  out += "  \"generator\": \"" + std::string(kProgramName) + " " + std::string(kVersionNumber) + "\",\n";
  out += "  \"date\": \"" + IsoDate(day.date) + "\",\n";
  out += "  \"system_name\": ";
  AppendJsonString(day.system_name, &out);
  out += ",\n  \"callers\": ";
  // A null keeps a day without caller data apart from one with a count of 0.
  if (!day.callers) {
    out += "null";
  } else {
    const DayCallers& callers = *day.callers;
    out += "{\n    \"count\": ";
    AppendNumber(callers.count, &out);
    out += ",\n    \"per_hour\": ";
    AppendHours(callers.per_hour, &out);
    out += ",\n    \"by_name\": [";
    for (size_t i = 0; i < callers.by_name.size(); ++i) {
      const DayCaller& caller = callers.by_name[i];
      out += i == 0 ? "\n[" : ",\n[";
      AppendJsonString(caller.name, &out);
      out += ',';
      AppendNumber(caller.calls, &out);
      out += ',';
      AppendJsonString(caller.first_log_on, &out);
      out += ',';
      AppendJsonString(caller.last_log_on, &out);
      out += ']';
    }
    out += callers.by_name.empty() ? "]\n  }" : "\n    ]\n  }";
  }
  out += ",\n";
  AppendMail("outbound", day.outbound, &out);
  out += ",\n";
  AppendMail("inbound", day.inbound, &out);
  out += "\n}\n";
  return out;
}

// The text comes from the summary given at construction, not from the inputs.
void DayFileRenderer::Begin(const ReportInputs& inputs, PageSink& sink) const {
  (void)inputs;
  sink.Append(DaySummaryJson(day_));
}

}  // namespace logtally
