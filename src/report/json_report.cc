#include "report/json_report.h"

#include <cstdint>

#include "base/cp437.h"
#include "base/program_identity.h"

namespace logtally {

namespace {

// The text without the blanks that pad it to its column.
std::string_view Unpadded(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

template <size_t N>
std::string Field(const ShortString<N>& field) {
  return JsonString(Unpadded(field.view()));
}

void AppendCaller(const CallerEntry& e, std::string* out) {
  *out += "{\"name\": " + Field(e.name);
  *out += ", \"line\": " + Field(e.line);
  *out += ", \"speed\": " + Field(e.baud_rate);
  *out += ", \"log_on\": " + Field(e.log_on);
  *out += ", \"log_off\": " + Field(e.log_off);
  *out += ", \"times\": " + Field(e.times);
  *out += ", \"location\": " + Field(e.location) + "}";
}

void AppendSession(const MailSessionEntry& e, std::string* out) {
  *out += "{\"address\": " + Field(e.address);
  *out += ", \"system_name\": " + Field(e.remote_system);
  *out += ", \"start\": " + Field(e.time);
  *out += ", \"start_second\": " + std::to_string(e.start_second);
  *out += ", \"seconds\": " + std::to_string(e.seconds);
  *out += ", \"sent_bytes\": " + std::to_string(e.sent_bytes);
  *out += ", \"received_bytes\": " + std::to_string(e.received_bytes) + "}";
}

// The entries one to a line, handed on as they are made.
template <typename Entry, typename AppendEntry>
void AppendEntries(const ActivityList<Entry>& entries, AppendEntry append, PageSink& sink) {
  sink.Append("[");
  std::string line;
  bool first = true;
  for (const Entry& entry : entries) {
    line.assign(first ? "\n      " : ",\n      ");
    first = false;
    append(entry, &line);
    sink.Append(line);
  }
  sink.Append(first ? "]" : "\n    ]");
}

void AppendDirection(std::string_view name, const ActivityList<MailSessionEntry>& sessions,
                     uint32_t count, int32_t seconds, int32_t sent, int32_t received,
                     PageSink& sink) {
  std::string head = "  \"" + std::string(name) + "\": {\n";
  head += "    \"count\": " + std::to_string(count) + ",\n";
  head += "    \"seconds\": " + std::to_string(seconds) + ",\n";
  head += "    \"sent_bytes\": " + std::to_string(sent) + ",\n";
  head += "    \"received_bytes\": " + std::to_string(received) + ",\n";
  head += "    \"sessions\": ";
  sink.Append(head);
  AppendEntries(sessions, AppendSession, sink);
  sink.Append("\n  }");
}

}  // namespace

std::string JsonString(std::string_view cp437) {
  std::string out = "\"";
  for (char c : cp437) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      // Every other byte has a glyph of U+0020 or above.
      default: out += Cp437GlyphUtf8(uint8_t(c));
    }
  }
  out += '"';
  return out;
}

void JsonReport::Begin(const ReportInputs& inputs, PageSink& sink) const {
  std::string head = "{\n";
  head += "  \"format\": \"logtally-day\",\n";
  head += "  \"version\": " + std::to_string(kJsonReportVersion) + ",\n";
  head += "  \"generator\": \"" + std::string(kProgramName) + " " + std::string(kVersionNumber) +
          "\",\n";
  head += "  \"date\": \"" + IsoDate(inputs.date) + "\",\n";
  head += "  \"system_name\": " + JsonString(inputs.system_name) + ",\n";
  sink.Append(head);
}

void JsonReport::Page(int page, const ReportInputs& inputs, PageSink& sink) const {
  const ActivityLists& lists = inputs.lists;
  if (page == 1) {
    sink.Append("  \"callers\": {\n    \"count\": " + std::to_string(lists.caller_count) +
                ",\n    \"entries\": ");
    AppendEntries(lists.callers, AppendCaller, sink);
    sink.Append("\n  },\n");
  } else if (page == 2) {
    AppendDirection("outbound", lists.outbound_sessions, lists.outbound_count,
                    lists.outbound_seconds, lists.outbound_sent, lists.outbound_received, sink);
    sink.Append(",\n");
  } else {
    AppendDirection("inbound", lists.inbound_sessions, lists.inbound_count, lists.inbound_seconds,
                    lists.inbound_sent, lists.inbound_received, sink);
    sink.Append("\n");
  }
}

void JsonReport::End(const ReportInputs& inputs, PageSink& sink) const {
  (void)inputs;
  sink.Append("}\n");
}

}  // namespace logtally
