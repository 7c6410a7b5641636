// binkd's text log read through the in-memory platform, against a plain
// reading of the same bytes: the log split into lines at once, each line's
// year given from the end backwards, every line from where today's part
// was found looked at in order.
//
// Input: byte 0 chooses the filler put in at the place bytes 1-2 give
// (little-endian, taken modulo the size): byte 0 modulo 5 its kind (none,
// lines of yesterday, lines of today that are no session's, one line
// without an end of line, lines of a clock set back to 1 Jan), byte 0
// divided by 5 its size in 4 KB steps, so that logs cross the reader's
// blocks and its order window. The rest is the log.

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "activity/binkd_log.h"
#include "base/cp437.h"
#include "fuzz_check.h"
#include "support/fake_platform.h"

using namespace logtally;

namespace {

bool IsEol(char c) { return c == '\n' || c == '\r'; }

const CivilDate kToday{2026, 12, 22};  // the fake clock's
const FidoAddress kKnownAddress{2, 280, 2, 0};
const char kKnownName[] = "Known Node Two        ";

struct Line {
  size_t offset;
  std::string text;  // cut to the bytes read
  int64_t day = 0;   // its day number when dated
};

std::vector<Line> SplitLines(const std::string& log) {
  std::vector<Line> lines;
  size_t at = 0;
  while (at < log.size()) {
    size_t end = at;
    while (end < log.size() && !IsEol(log[end])) ++end;
    if (end > at) lines.push_back({at, log.substr(at, std::min(end - at, kBinkdLineBytes))});
    at = end + 1;
  }
  return lines;
}

// Each dated line's day, given from the last line back.
void DateLines(std::vector<Line>* lines) {
  LogYears years(kToday);
  for (auto line = lines->rbegin(); line != lines->rend(); ++line) {
    BinkdLine parsed;
    if (ParseBinkdLine(line->text, &parsed)) line->day = DayNumber(years.Back(line->offset, parsed.month, parsed.day));
  }
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// A decimal number of at most 20 digits, taken modulo 2^64 as the reader
// takes it; false for no digit or more than 20.
bool Number(std::string_view text, size_t* digits, uint64_t* value) {
  *digits = 0;
  *value = 0;
  while (*digits < text.size() && text[*digits] >= '0' && text[*digits] <= '9') {
    *value = *value * 10 + uint64_t(text[*digits] - '0');
    ++*digits;
  }
  return *digits > 0 && *digits <= 20;
}

// The length of the well-formed UTF-8 sequence at text[i], or 0: the
// table of well-formed byte sequences, row by row.
size_t WellFormed(const std::string& t, size_t i) {
  auto in = [&](size_t k, int lo, int hi) { return k < t.size() && uint8_t(t[k]) >= lo && uint8_t(t[k]) <= hi; };
  const int b = uint8_t(t[i]);
  if (b <= 0x7F) return 1;
  if (b >= 0xC2 && b <= 0xDF) return in(i + 1, 0x80, 0xBF) ? 2 : 0;
  if (b == 0xE0) return in(i + 1, 0xA0, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
  if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
    return in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
  if (b == 0xED) return in(i + 1, 0x80, 0x9F) && in(i + 2, 0x80, 0xBF) ? 3 : 0;
  if (b == 0xF0) return in(i + 1, 0x90, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
  if (b >= 0xF1 && b <= 0xF3) return in(i + 1, 0x80, 0xBF) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
  if (b == 0xF4) return in(i + 1, 0x80, 0x8F) && in(i + 2, 0x80, 0xBF) && in(i + 3, 0x80, 0xBF) ? 4 : 0;
  return 0;
}

// The SYS name's field: UTF-8 beyond ASCII as code page 437 or '?', else
// the bytes; control bytes blanked; blank gives "".
std::string SysField(std::string sys) {
  // Cut to 88 bytes, or back to the start of a sequence cut there.
  if (sys.size() > kSystemNameWidth * 4) {
    size_t cut = kSystemNameWidth * 4;
    size_t back = cut;
    while (back > cut - 3 && (uint8_t(sys[back]) & 0xC0) == 0x80) --back;
    sys.resize((uint8_t(sys[back]) & 0xC0) == 0x80 ? cut : back);
  }
  bool utf8 = true, beyond = false;
  for (size_t i = 0; i < sys.size() && utf8;) {
    size_t n = WellFormed(sys, i);
    utf8 = n > 0;
    beyond = beyond || n > 1;
    i += n;
  }
  std::string field;
  if (utf8 && beyond) {
    for (size_t i = 0; i < sys.size() && field.size() < kSystemNameWidth;) {
      size_t n = WellFormed(sys, i);
      char byte = '?';
      if (n == 1) {
        byte = sys[i];
      } else {
        // The character's own UTF-8 bytes against each glyph's.
        for (int c = 0x80; c <= 0xFF; ++c)
          if (Cp437GlyphUtf8(uint8_t(c)) == std::string_view(sys).substr(i, n)) byte = char(c);
      }
      field += byte;
      i += n;
    }
  } else {
    field = sys.substr(0, kSystemNameWidth);
  }
  for (char& c : field)
    if (uint8_t(c) < 0x20 || c == 0x7F) c = ' ';
  if (field.find_first_not_of(' ') == std::string::npos) return "";
  return Padded(field, kSystemNameWidth);
}

// "zone:net/node[.point]", each of 1 to 5 digits and at most 65535, as
// shown: the numbers in decimal, a point of 0 left out.
bool AddressText(const std::string& text, std::string* shown) {
  unsigned long parts[4] = {0, 0, 0, 0};
  const char separators[] = ":/.";
  size_t at = 0;
  int count = 0;
  for (; count < 4; ++count) {
    if (count > 0) {
      if (at == text.size() && count == 3) break;
      if (at >= text.size() || text[at] != separators[count - 1]) return false;
      ++at;
    }
    size_t digits = 0;
    while (at + digits < text.size() && text[at + digits] >= '0' && text[at + digits] <= '9') ++digits;
    if (digits == 0 || digits > 5) return false;
    parts[count] = std::stoul(text.substr(at, digits));
    if (parts[count] > 65535) return false;
    at += digits;
  }
  if (at != text.size()) return false;
  *shown = std::to_string(parts[0]) + ":" + std::to_string(parts[1]) + "/" + std::to_string(parts[2]);
  if (parts[3] != 0) *shown += "." + std::to_string(parts[3]);
  return true;
}

bool IsKnown(const std::string& address_text) { return address_text == "2:280/2"; }

// The sessions of the lines from `from` on, plainly: "O|" or "I|", then
// the fields, in order of start.
std::vector<std::string> Reference(const std::vector<Line>& lines, size_t from) {
  const int64_t today = DayNumber(kToday);
  struct Open {
    uint64_t order;
    bool outbound;
    std::string time;
    uint32_t start;
    int64_t start_day;
    std::string sys;
    std::vector<std::string> akas;
    uint64_t sent = 0, received = 0;
  };
  struct Listed {
    uint32_t start;
    uint64_t order;
    std::string row;
  };
  std::map<uint64_t, Open> open;
  std::vector<Listed> out, in;
  uint64_t order = 0;
  auto list = [&](const Open& session, int64_t end_day, uint32_t end, bool outbound, const std::string& address, uint64_t sent,
                  uint64_t received) {
    const int64_t length = (end_day - session.start_day) * 86400 + int64_t(end) - int64_t(session.start);
    int32_t seconds = length > 0 ? int32_t(length) : 0;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%02d:%02d.%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    auto count = [](uint64_t value) {
      std::string text = std::to_string(value);
      return text.size() >= 10 ? text.substr(0, 10) : std::string(10 - text.size(), ' ') + text;
    };
    std::string name = SysField(session.sys);
    bool known = IsKnown(address);
    for (const std::string& aka : session.akas) known = known || IsKnown(aka);
    if (known) name = kKnownName;
    if (name.empty()) name = std::string(kUnknownNode);
    std::string row = std::string(outbound ? "O|" : "I|") + session.time + "|" +
                      std::string(duration).substr(0, 8) + "|" + Padded(address, 14).substr(0, 14) + "|" + name +
                      "|" + count(received) + "|" + count(sent);
    (outbound ? out : in).push_back({session.start, session.order, row});
  };
  for (const Line& line : lines) {
    if (line.offset < from) continue;
    BinkdLine parsed;
    if (!ParseBinkdLine(line.text, &parsed)) continue;
    std::string_view text = parsed.text;
    const bool incoming = text.starts_with("incoming session with");
    if (incoming || text.starts_with("outgoing session with")) {
      if (line.day == today)
        open[parsed.id] = {order++, !incoming, line.text.substr(9, 5), parsed.second, line.day, "", {}};
      else
        open.erase(parsed.id);
      continue;
    }
    uint64_t id = parsed.id;
    const bool server_kill = text.starts_with("process ");
    if (server_kill) {
      size_t digits = 0;
      if (!Number(text.substr(8), &digits, &id) || !text.substr(8 + digits).starts_with(" exited by signal"))
        continue;
    }
    auto it = open.find(id);
    if (it == open.end()) continue;
    Open& session = it->second;
    if (server_kill || text.starts_with("got signal")) {
      Open ended = session;
      open.erase(it);
      if (!ended.akas.empty()) list(ended, line.day, parsed.second, ended.outbound, ended.akas[0], ended.sent, ended.received);
    } else if (text.starts_with("SYS ")) {
      if (session.sys.empty()) session.sys = std::string(text.substr(4));
    } else if (text.starts_with("addr: ")) {
      std::string_view rest = text.substr(6);
      rest = rest.substr(0, rest.find(' '));
      std::string shown;
      if (AddressText(std::string(rest.substr(0, rest.find('@'))), &shown) &&
          std::find(session.akas.begin(), session.akas.end(), shown) == session.akas.end())
        session.akas.push_back(shown);
    } else if (text.starts_with("sent: ") || text.starts_with("rcvd: ")) {
      size_t open_paren = text.rfind(" (");
      if (open_paren == std::string_view::npos) continue;
      std::string_view number = text.substr(open_paren + 2);
      size_t digits = 0;
      uint64_t bytes = 0;
      if (!Number(number, &digits, &bytes) || !number.substr(digits).starts_with(", ")) continue;
      (text[0] == 's' ? session.sent : session.received) += bytes;
    } else if (text.starts_with("done (")) {
      Open ended = session;
      open.erase(it);
      BinkdDone done;
      if (!ParseBinkdDone(text, &done)) continue;
      list(ended, line.day, parsed.second, done.outbound, done.address_text, done.sent, done.received);
    }
  }
  std::vector<std::string> rows;
  for (auto* listed : {&out, &in}) {
    std::stable_sort(listed->begin(), listed->end(), [](const Listed& a, const Listed& b) {
      return a.start != b.start ? a.start < b.start : a.order < b.order;
    });
    for (const Listed& l : *listed) rows.push_back(l.row);
  }
  return rows;
}

std::string Row(const char* direction, const MailSessionEntry& e) {
  return std::string(direction) + e.time.str() + "|" + e.duration.str() + "|" + e.address.str() + "|" +
         e.remote_system.str() + "|" + e.received.str() + "|" + e.sent.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::string log(reinterpret_cast<const char*>(data + 3), size - 3);
  size_t filler_size = size_t(data[0] / 5) * 4096;
  size_t at = log.empty() ? 0 : (size_t(data[1]) | size_t(data[2]) << 8) % (log.size() + 1);
  std::string filler;
  switch (data[0] % 5) {
    case 1:
      while (filler.size() < filler_size) filler += "- 21 Dec 23:00:00 [77] OPT NDA EXTCMD NR CRYPT GZ\n";
      break;
    case 2:
      while (filler.size() < filler_size) filler += "+ 22 Dec 12:00:00 [77] addr: 2:280/2@fidonet\r\n";
      break;
    case 3:
      filler.assign(filler_size, 'x');
      break;
    case 4:
      while (filler.size() < filler_size) filler += "  01 Jan 00:00:12 [78] BEGIN, binkd/1.1a-115/Linux\n";
      break;
  }
  log.insert(at, filler);

  FakePlatform fake;
  fake.files.AddFile("/log/binkd", log);
  std::vector<FidoAddress> calls;
  SystemNameFunction lookup = [&](const FidoAddress& address, SystemName* name) {
    calls.push_back(address);
    *name = address == kKnownAddress ? std::string_view(kKnownName) : kUnknownNode;
    return Status::Ok();
  };
  std::vector<MailSessionEntry> outbound, inbound;
  OwnNames outbound_names, inbound_names;
  BinkdLogSummary summary;
  Status status = ReadTodaysBinkdSessions(fake.platform(), "/log/binkd", lookup, &outbound, &inbound, &summary,
                                          &outbound_names, &inbound_names);
  FUZZ_CHECK(status.ok());
  FUZZ_CHECK(summary.found);
  FUZZ_CHECK(fake.files.open_files == 0);
  FUZZ_CHECK(fake.files.Bytes("/log/binkd") == log);
  FUZZ_CHECK(summary.outbound == outbound.size() && summary.inbound == inbound.size());
  FUZZ_CHECK(calls.size() >= outbound.size() + inbound.size());

  // Where today's part starts: a line's start, and a line of an earlier day
  // unless it is the log's start.
  std::vector<Line> all = SplitLines(log);
  DateLines(&all);
  size_t start = size_t(summary.start_offset);
  FUZZ_CHECK(start <= log.size() && (start == 0 || IsEol(log[start - 1])));
  const int64_t today = DayNumber(kToday);
  for (const Line& line : all) {
    // Not after the run's date but by the day a line may be after the next.
    FUZZ_CHECK(line.day <= today + 1);
    if (start > 0 && line.offset == start) FUZZ_CHECK(line.day != 0 && line.day < today);
    // No line of today lies in the window before it.
    if (line.offset < start && line.offset + kBinkdOrderWindow >= start) FUZZ_CHECK(line.day != today);
  }

  // The sessions are those of a plain reading from there.
  std::vector<std::string> rows;
  for (const MailSessionEntry& e : outbound) rows.push_back(Row("O|", e));
  for (const MailSessionEntry& e : inbound) rows.push_back(Row("I|", e));
  FUZZ_CHECK(rows == Reference(all, start));
  for (const auto* list : {&outbound, &inbound}) {
    for (const MailSessionEntry& e : *list) {
      FUZZ_CHECK(e.seconds >= 0 && e.start_second < 86400);
      FUZZ_CHECK(e.address.size() == 14 && e.remote_system.size() == kSystemNameWidth);
      for (char c : e.remote_system.view()) FUZZ_CHECK(uint8_t(c) >= 0x20 && c != 0x7F);
    }
  }
  // A name's own UTF-8 text: one character for each of its field's first
  // bytes, its ASCII those bytes, at least one beyond ASCII, no control
  // character, the field blank after it.
  for (auto [list, names] : {std::pair{&outbound, &outbound_names}, std::pair{&inbound, &inbound_names}}) {
    OwnNameCursor cursor(*names);
    size_t flagged = 0;
    for (const MailSessionEntry& e : *list) {
      if (!e.own_name) continue;
      ++flagged;
      const std::string_view own = cursor.Next(true);
      const std::string_view field = e.remote_system.view();
      size_t characters = 0;
      bool beyond_ascii = false;
      for (size_t at = 0; at < own.size(); ++characters) {
        const size_t bytes = Utf8SequenceBytes(uint8_t(own[at]));
        FUZZ_CHECK(at + bytes <= own.size() && characters < field.size());
        if (bytes == 1) {
          FUZZ_CHECK(own[at] == field[characters] && uint8_t(own[at]) >= 0x20 && own[at] != 0x7F);
        } else {
          beyond_ascii = true;
          for (size_t k = 1; k < bytes; ++k) FUZZ_CHECK((uint8_t(own[at + k]) & 0xC0) == 0x80);
          FUZZ_CHECK(!(bytes == 2 && uint8_t(own[at]) == 0xC2 && uint8_t(own[at + 1]) < 0xA0));
        }
        at += bytes;
      }
      FUZZ_CHECK(beyond_ascii && own.back() != ' ');
      for (size_t k = characters; k < field.size(); ++k) FUZZ_CHECK(field[k] == ' ');
    }
    FUZZ_CHECK(flagged == names->size());
  }
  return 0;
}
