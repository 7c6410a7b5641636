// binkd's text log read through the in-memory platform, against a plain
// reading of the same bytes: the log split into lines at once, every line
// looked at in order.
//
// Input: byte 0 chooses the filler put in at the place bytes 1-2 give
// (little-endian, taken modulo the size): bits 0-1 its kind (none, lines of
// yesterday, lines of today that are no session's, one line without an
// end of line), bits 2-7 its size in 4 KB steps, so that logs cross the
// reader's blocks and its order window. The rest is the log.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "activity/binkd_log.h"
#include "fuzz_check.h"
#include "support/fake_platform.h"

using namespace logtally;

namespace {

bool IsEol(char c) { return c == '\n' || c == '\r'; }

// Today is the fake clock's 22 Dec: where a day lies from it.
int Ahead(int day, int month) { return ((month - 1) * 31 + (day - 1) - (11 * 31 + 21) + 372) % 372; }

struct Line {
  size_t offset;
  std::string text;  // cut to the bytes read
};

std::vector<Line> SplitLines(const std::string& log, size_t from) {
  std::vector<Line> lines;
  size_t at = from;
  while (at < log.size()) {
    size_t end = at;
    while (end < log.size() && !IsEol(log[end])) ++end;
    if (end > at) lines.push_back({at, log.substr(at, std::min(end - at, kBinkdLineBytes))});
    at = end + 1;
  }
  return lines;
}

std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// The sessions of the lines, plainly: "O|" or "I|", then the fields.
std::vector<std::string> Reference(const std::vector<Line>& lines) {
  struct Open {
    std::string time;
    uint32_t start;
    std::string sys;
  };
  std::map<uint64_t, Open> open;
  std::vector<std::string> out, in;
  for (const Line& line : lines) {
    BinkdLine parsed;
    if (!ParseBinkdLine(line.text, &parsed) || Ahead(parsed.day, parsed.month) != 0) continue;
    std::string_view text = parsed.text;
    if (text.starts_with("incoming session with") || text.starts_with("outgoing session with")) {
      open[parsed.id] = {line.text.substr(9, 5), parsed.second, ""};
      continue;
    }
    auto it = open.find(parsed.id);
    if (it == open.end()) continue;
    if (text.starts_with("SYS ")) {
      if (it->second.sys.empty()) {
        std::string sys(text.substr(4, kSystemNameWidth));
        for (char& c : sys)
          if (uint8_t(c) < 0x20 || c == 0x7F) c = ' ';
        if (sys.find_first_not_of(' ') != std::string::npos) it->second.sys = Padded(sys, kSystemNameWidth);
      }
      continue;
    }
    if (!text.starts_with("done (")) continue;
    Open session = it->second;
    open.erase(it);
    BinkdDone done;
    if (!ParseBinkdDone(text, &done)) continue;
    int32_t seconds = parsed.second > session.start ? int32_t(parsed.second - session.start) : 0;
    char duration[32];
    std::snprintf(duration, sizeof duration, "%02d:%02d.%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
    auto count = [](uint64_t value) {
      std::string text = std::to_string(value);
      return text.size() >= 10 ? text.substr(0, 10) : std::string(10 - text.size(), ' ') + text;
    };
    std::string name = session.sys.empty() ? std::string(kUnknownNode) : session.sys;
    std::string row = std::string(done.outbound ? "O|" : "I|") + session.time + "|" +
                      std::string(duration).substr(0, 8) + "|" + Padded(done.address_text, 14).substr(0, 14) +
                      "|" + name + "|" + count(done.received) + "|" + count(done.sent);
    (done.outbound ? out : in).push_back(row);
  }
  out.insert(out.end(), in.begin(), in.end());
  return out;
}

std::string Row(const char* direction, const MailSessionEntry& e) {
  return std::string(direction) + e.time.str() + "|" + e.duration.str() + "|" + e.address.str() + "|" +
         e.remote_system.str() + "|" + e.received.str() + "|" + e.sent.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::string log(reinterpret_cast<const char*>(data + 3), size - 3);
  size_t filler_size = size_t(data[0] >> 2) * 4096;
  size_t at = log.empty() ? 0 : (size_t(data[1]) | size_t(data[2]) << 8) % (log.size() + 1);
  std::string filler;
  switch (data[0] & 3) {
    case 1:
      while (filler.size() < filler_size) filler += "- 21 Dec 23:00:00 [77] OPT NDA EXTCMD NR CRYPT GZ\n";
      break;
    case 2:
      while (filler.size() < filler_size) filler += "+ 22 Dec 12:00:00 [77] addr: 2:280/2@fidonet\r\n";
      break;
    case 3:
      filler.assign(filler_size, 'x');
      break;
  }
  log.insert(at, filler);

  FakePlatform fake;
  fake.files.AddFile("/log/binkd", log);
  std::vector<FidoAddress> calls;
  SystemNameFunction lookup = [&](const FidoAddress& address, SystemName* name) {
    calls.push_back(address);
    *name = kUnknownNode;
    return Status::Ok();
  };
  std::vector<MailSessionEntry> outbound, inbound;
  BinkdLogSummary summary;
  Status status = ReadTodaysBinkdSessions(fake.platform(), "/log/binkd", lookup, &outbound, &inbound, &summary);
  FUZZ_CHECK(status.ok());
  FUZZ_CHECK(summary.found);
  FUZZ_CHECK(fake.files.open_files == 0);
  FUZZ_CHECK(fake.files.Bytes("/log/binkd") == log);
  FUZZ_CHECK(summary.outbound == outbound.size() && summary.inbound == inbound.size());
  FUZZ_CHECK(calls.size() == outbound.size() + inbound.size());
  FUZZ_CHECK(summary.named == 0);

  // Where today's part starts: a line's start; without the fall-back, the
  // line there is of an earlier day, no line of today lies in the window
  // before it, and no line after it is of a day after today.
  size_t start = size_t(summary.start_offset);
  FUZZ_CHECK(start <= log.size() && (start == 0 || IsEol(log[start - 1])));
  std::vector<Line> all = SplitLines(log, 0);
  bool any_after = false;
  for (const Line& line : all) {
    BinkdLine parsed;
    if (!ParseBinkdLine(line.text, &parsed)) continue;
    int ahead = Ahead(parsed.day, parsed.month);
    if (ahead >= 1 && ahead <= 92) any_after = true;
    if (summary.read_whole) continue;
    if (line.offset >= start) FUZZ_CHECK(!(ahead >= 1 && ahead <= 92));
    if (line.offset < start && line.offset + kBinkdOrderWindow >= start) FUZZ_CHECK(ahead != 0);
    if (start > 0 && line.offset == start) FUZZ_CHECK(ahead != 0);
  }
  if (summary.read_whole) FUZZ_CHECK(any_after && start == 0);

  // The sessions are those of a plain reading from there.
  std::vector<std::string> rows;
  for (const MailSessionEntry& e : outbound) rows.push_back(Row("O|", e));
  for (const MailSessionEntry& e : inbound) rows.push_back(Row("I|", e));
  FUZZ_CHECK(rows == Reference(SplitLines(log, start)));
  for (const auto* list : {&outbound, &inbound}) {
    for (const MailSessionEntry& e : *list) {
      FUZZ_CHECK(e.seconds >= 0 && e.start_second < 86400);
      FUZZ_CHECK(e.address.size() == 14 && e.remote_system.size() == kSystemNameWidth);
      for (char c : e.remote_system.view()) FUZZ_CHECK(uint8_t(c) >= 0x20 && c != 0x7F);
    }
  }
  return 0;
}
