#include "report/json_report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <utility>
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
  std::array<char, 35> name;
  std::array<char, 25> location;
  out->append("{\"name\": ");
  AppendJsonString(e.stored_name.View(e.name, name), out);
  out->append(", \"location\": ");
  AppendJsonString(e.stored_location.View(e.location, location), out);
  out->append(", \"line\": ");
  AppendNumber(e.line_number, out);
  out->append(", \"speed\": ");
  if (e.speed == 0) out->append("null");
  else AppendNumber(e.speed, out);
  out->append(e.speed == 0 ? ", \"local\": true" : ", \"local\": false");
  out->append(", \"times\": ");
  AppendNumber(e.times_count, out);
  out->append(", \"log_on\": ");
  AppendField(e.log_on, out);
  out->append(", \"log_off\": ");
  AppendField(e.log_off, out);
  out->push_back('}');
}

// "YYYY-MM-DDThh:mm:ss+hh:mm": a start on the day `date`, with the local
// time's offset from UTC at its hour.
void AppendMoment(CivilDate date, uint32_t second, const std::array<int, 24>* offsets, std::string* out) {
  int offset = offsets == nullptr ? 0 : (*offsets)[std::min<uint32_t>(second / 3600, 23)];
  int minutes = (offset < 0 ? -offset : offset) / 60;
  // Every field of two digits or the year's four: the digits written
  // directly, as the printf below writes them (a hub day's files have
  // 100,000 moments); any other date or offset goes through it.
  if (date.year >= 0 && date.year <= 9999 && date.month >= 0 && date.month <= 99 && date.day >= 0 &&
      date.day <= 99 && minutes >= 0 && minutes / 60 <= 99) {
    char moment[] = "\"0000-00-00T00:00:00+00:00\"";
    auto put2 = [&moment](size_t at, unsigned value) {
      moment[at] = char('0' + value / 10);
      moment[at + 1] = char('0' + value % 10);
    };
    put2(1, unsigned(date.year) / 100);
    put2(3, unsigned(date.year) % 100);
    put2(6, unsigned(date.month));
    put2(9, unsigned(date.day));
    put2(12, second / 3600 % 100);
    put2(15, second / 60 % 60);
    put2(18, second % 60);
    moment[20] = offset < 0 ? '-' : '+';
    put2(21, unsigned(minutes / 60));
    put2(24, unsigned(minutes % 60));
    out->append(moment, sizeof moment - 1);
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "\"%04d-%02d-%02dT%02u:%02u:%02u%c%02d:%02d\"", date.year, date.month, date.day,
                unsigned(second / 3600 % 100), unsigned(second / 60 % 60), unsigned(second % 60), offset < 0 ? '-' : '+',
                minutes / 60, minutes % 60);
  out->append(text);
}

// The bytes a JSON string takes as they are: printable ASCII but for the
// quote, the backslash and the three that HTML gives a meaning.
constexpr auto kJsonPlain = [] {
  std::array<bool, 256> plain{};
  for (int c = 0x20; c < 0x7F; ++c) plain[size_t(c)] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  return plain;
}();

// The characters of code page 437 text as a JSON string's, without the
// quotes. Runs of plain bytes go in one append: a hub day's file has
// millions of them.
void AppendJsonCharacters(std::string_view cp437, std::string* out) {
  for (size_t at = 0; at < cp437.size(); ++at) {
    size_t run = at;
    while (run < cp437.size() && kJsonPlain[uint8_t(cp437[run])]) ++run;
    if (run > at) {
      out->append(cp437.data() + at, run - at);
      at = run;
      if (at == cp437.size()) break;
    }
    char c = cp437[at];
    switch (c) {
      case '"': out->append("\\\""); break;
      case '\\': out->append("\\\\"); break;
      case '<': out->append("\\u003c"); break;
      case '>': out->append("\\u003e"); break;
      case '&': out->append("\\u0026"); break;
      // Every byte that is not printable ASCII has a glyph of U+0020 or
      // above.
      default: out->append(Cp437GlyphUtf8(uint8_t(c)));
    }
  }
}

// An own UTF-8 text (OwnNames) as a JSON string: its ASCII escaped as code
// page 437 text is, its other characters as they are.
void AppendOwnJsonString(std::string_view own, std::string* out) {
  out->push_back('"');
  for (size_t at = 0; at < own.size();) {
    const size_t bytes = Utf8SequenceBytes(uint8_t(own[at]));
    if (bytes == 1) AppendJsonCharacters(own.substr(at, 1), out);
    else out->append(own.substr(at, bytes));
    at += bytes;
  }
  out->push_back('"');
}

void AppendSession(const ReportInputs& inputs, const MailSessionEntry& e, std::string_view own_name,
                   std::string* out) {
  out->append("{\"address\": ");
  AppendField(e.address, out);
  out->append(", \"system_name\": ");
  if (own_name.empty()) AppendField(e.remote_system, out);
  else AppendOwnJsonString(own_name, out);
  out->append(", \"source\": ");
  AppendJsonString(MailerName(e.mailer), out);
  out->append(", \"start\": ");
  AppendMoment(inputs.date, e.start_second, inputs.utc_offsets, out);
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

void AppendDirection(const ReportInputs& inputs, std::string_view name, const MailSessionLists& lists,
                     PageSink& sink) {
  std::string head = "  \"" + std::string(name) + "\": {\n";
  head += "    \"count\": " + std::to_string(lists.count) + ",\n";
  head += "    \"seconds\": " + std::to_string(lists.seconds) + ",\n";
  head += "    \"sent_bytes\": " + std::to_string(lists.sent) + ",\n";
  head += "    \"received_bytes\": " + std::to_string(lists.received) + ",\n";
  head += "    \"sessions\": ";
  sink.Append(head);
  OwnNameCursor own_names(lists.own_names);
  AppendEntries(
      lists.sessions,
      [&inputs, &own_names](const MailSessionEntry& e, std::string* out) {
        AppendSession(inputs, e, own_names.Next(e.own_name), out);
      },
      sink);
  sink.Append("\n  }");
}

// Each page's member of the object, and what follows its end.
constexpr std::string_view kDirectionNames[kReportPages] = {"", "outbound", "inbound"};
constexpr std::string_view kAfterPage[kReportPages] = {",\n", ",\n", "\n"};

}  // namespace

void AppendJsonString(std::string_view cp437, std::string* out) {
  out->push_back('"');
  AppendJsonCharacters(cp437, out);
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
    AppendDirection(inputs, kDirectionNames[page - 1], *sessions, sink);
  } else {
    sink.Append("  \"callers\": {\n    \"count\": " + std::to_string(lists.caller_count) +
                ",\n    \"entries\": ");
    AppendEntries(lists.callers, AppendCaller, sink);
    sink.Append("\n  }");
  }
  sink.Append(page == kReportPages && inputs.recent != nullptr ? ",\n" : kAfterPage[page - 1]);
}

void JsonReport::End(const ReportInputs& inputs, PageSink& sink) const {
  if (inputs.recent == nullptr) {
    sink.Append("}\n");
    return;
  }
  // The history's days, oldest first: each day's totals, or its date alone
  // with nulls where the day is not known.
  std::string text = "  \"history\": [";
  for (size_t i = 0; i < inputs.recent->days.size(); ++i) {
    const std::optional<DaySummary>& day = inputs.recent->days[i];
    CivilDate date = AddDays(inputs.recent->last, long(i) - long(inputs.recent->days.size()) + 1);
    text += i == 0 ? "\n    {\"date\": \"" : ",\n    {\"date\": \"";
    text += IsoDate(date) + "\", \"callers\": ";
    text += day && day->callers ? std::to_string(day->callers->count) : "null";
    for (auto [name, mail] : {std::pair{"outbound", day ? &day->outbound : nullptr},
                              std::pair{"inbound", day ? &day->inbound : nullptr}}) {
      text += ", \"" + std::string(name) + "\": ";
      if (mail == nullptr) {
        text += "null";
        continue;
      }
      text += "{\"sessions\": " + std::to_string(mail->count) + ", \"seconds\": " + std::to_string(mail->seconds) +
              ", \"sent_bytes\": " + std::to_string(mail->sent) +
              ", \"received_bytes\": " + std::to_string(mail->received) + "}";
    }
    text += "}";
  }
  text += inputs.recent->days.empty() ? "]\n}\n" : "\n  ]\n}\n";
  sink.Append(text);
}

}  // namespace logtally
