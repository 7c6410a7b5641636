#include "report/json_report.h"

#include <charconv>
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
void AppendField(const ShortString<N>& field, std::string* out) {
  AppendJsonString(Unpadded(field.view()), out);
}

void AppendNumber(int64_t value, std::string* out) {
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out->append(digits, size_t(end - digits));
}

void AppendCaller(const CallerEntry& e, std::string* out) {
  out->append("{\"name\": ");
  AppendField(e.name, out);
  out->append(", \"line\": ");
  AppendField(e.line, out);
  out->append(", \"speed\": ");
  AppendField(e.baud_rate, out);
  out->append(", \"log_on\": ");
  AppendField(e.log_on, out);
  out->append(", \"log_off\": ");
  AppendField(e.log_off, out);
  out->append(", \"times\": ");
  AppendField(e.times, out);
  out->append(", \"location\": ");
  AppendField(e.location, out);
  out->push_back('}');
}

void AppendSession(const MailSessionEntry& e, std::string* out) {
  out->append("{\"address\": ");
  AppendField(e.address, out);
  out->append(", \"system_name\": ");
  AppendField(e.remote_system, out);
  out->append(", \"start\": ");
  AppendField(e.time, out);
  out->append(", \"start_second\": ");
  AppendNumber(e.start_second, out);
  out->append(", \"seconds\": ");
  AppendNumber(e.seconds, out);
  out->append(", \"sent_bytes\": ");
  AppendNumber(e.sent_bytes, out);
  out->append(", \"received_bytes\": ");
  AppendNumber(e.received_bytes, out);
  out->push_back('}');
}

// The array of the entries, one to a line, handed on as they are made.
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
  sink.Append(entries.empty() ? "]" : "\n    ]");
}

void AppendDirection(std::string_view name, const MailSessionLists& lists, PageSink& sink) {
  std::string head = "  \"" + std::string(name) + "\": {\n";
  head += "    \"count\": " + std::to_string(lists.count) + ",\n";
  head += "    \"seconds\": " + std::to_string(lists.seconds) + ",\n";
  head += "    \"sent_bytes\": " + std::to_string(lists.sent) + ",\n";
  head += "    \"received_bytes\": " + std::to_string(lists.received) + ",\n";
  head += "    \"sessions\": ";
  sink.Append(head);
  AppendEntries(lists.sessions, AppendSession, sink);
  sink.Append("\n  }");
}

// Each page's member of the object, and what follows its end.
constexpr std::string_view kDirectionNames[kReportPages] = {"", "outbound", "inbound"};
constexpr std::string_view kAfterPage[kReportPages] = {",\n", ",\n", "\n"};

}  // namespace

void AppendJsonString(std::string_view cp437, std::string* out) {
  out->push_back('"');
  for (char c : cp437) {
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '<': out->append("\\u003c"); break;
      case '>': out->append("\\u003e"); break;
      case '&': out->append("\\u0026"); break;
      default:
        // Printable ASCII is its own glyph; every other byte has a glyph
        // of U+0020 or above.
        if (c >= 0x20 && c < 0x7F)
          out->push_back(c);
        else
          out->append(Cp437GlyphUtf8(uint8_t(c)));
    }
  }
  out->push_back('"');
}

std::string JsonString(std::string_view cp437) {
  std::string out;
  AppendJsonString(cp437, &out);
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
  if (const MailSessionLists* sessions = PageSessions(lists, page)) {
    AppendDirection(kDirectionNames[page - 1], *sessions, sink);
  } else {
    sink.Append("  \"callers\": {\n    \"count\": " + std::to_string(lists.caller_count) +
                ",\n    \"entries\": ");
    AppendEntries(lists.callers, AppendCaller, sink);
    sink.Append("\n  }");
  }
  sink.Append(kAfterPage[page - 1]);
}

void JsonReport::End(const ReportInputs& inputs, PageSink& sink) const {
  (void)inputs;
  sink.Append("}\n");
}

}  // namespace logtally
