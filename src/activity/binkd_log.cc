#include "activity/binkd_log.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "activity/session_fields.h"
#include "activity/text_log.h"
#include "base/decimal_text.h"
#include "base/text_helpers.h"

namespace logtally {

namespace {

// A month's three letters as one number, for a quick comparison.
constexpr uint32_t MonthKey(const char* name) {
  return uint32_t(uint8_t(name[0])) | uint32_t(uint8_t(name[1])) << 8 | uint32_t(uint8_t(name[2])) << 16;
}
constexpr uint32_t kMonthKeys[] = {MonthKey("Jan"), MonthKey("Feb"), MonthKey("Mar"), MonthKey("Apr"),
                                   MonthKey("May"), MonthKey("Jun"), MonthKey("Jul"), MonthKey("Aug"),
                                   MonthKey("Sep"), MonthKey("Oct"), MonthKey("Nov"), MonthKey("Dec")};

// "X DD Mon HH:MM:SS [": the bytes that tell a line of binkd's from others.
constexpr size_t kHeaderBytes = 19;
// The most bytes before a line's text: the header, an id of 20 digits, "] ".
constexpr size_t kPrefixBytes = kHeaderBytes + 20 + 2;
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int TwoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// The date and time of a line's first bytes, when they are binkd's.
bool ParseHeader(std::string_view h, int* day, int* month, uint32_t* second) {
  if (h.size() < kHeaderBytes || h[1] != ' ' || h[4] != ' ' || h[8] != ' ' || h[11] != ':' ||
      h[14] != ':' || h[17] != ' ' || h[18] != '[')
    return false;
  for (size_t at : {2, 3, 9, 10, 12, 13, 15, 16})
    if (!IsDigit(h[at])) return false;
  int d = TwoDigits(&h[2]);
  const uint32_t name = MonthKey(&h[5]);
  int m = 0;
  while (m < 12 && kMonthKeys[m] != name) ++m;
  int hours = TwoDigits(&h[9]), minutes = TwoDigits(&h[12]), seconds = TwoDigits(&h[15]);
  if (d < 1 || d > 31 || m == 12 || hours > 23 || minutes > 59 || seconds > 59) return false;
  *day = d;
  *month = m + 1;
  *second = uint32_t(hours * 3600 + minutes * 60 + seconds);
  return true;
}

// A decimal number of at most `max_digits` digits at the front of *text,
// taken off it.
bool TakeNumber(std::string_view* text, size_t max_digits, uint64_t* value) {
  size_t n = 0;
  uint64_t v = 0;
  while (n < text->size() && IsDigit((*text)[n])) {
    if (++n > max_digits) return false;
    v = v * 10 + uint64_t((*text)[n - 1] - '0');
  }
  if (n == 0) return false;
  text->remove_prefix(n);
  *value = v;
  return true;
}

bool TakePrefix(std::string_view* text, std::string_view prefix) {
  if (text->substr(0, prefix.size()) != prefix) return false;
  text->remove_prefix(prefix.size());
  return true;
}

// zone:net/node[.point][@domain], each number 0 to 65535.
bool ParseAddress(std::string_view text, FidoAddress* address, std::string* shown) {
  text = text.substr(0, text.find('@'));
  uint64_t part[4] = {0, 0, 0, 0};
  const char separators[] = {':', '/', '.'};
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && !TakePrefix(&text, std::string_view(&separators[i - 1], 1))) {
      if (i == 3) break;  // no point
      return false;
    }
    if (!TakeNumber(&text, 5, &part[i]) || part[i] > 65535) return false;
  }
  if (!text.empty()) return false;
  address->zone = int16_t(uint16_t(part[0]));
  address->net = int16_t(uint16_t(part[1]));
  address->node = int16_t(uint16_t(part[2]));
  address->point = int16_t(uint16_t(part[3]));
  char out[40];
  char* end = out;
  for (int i = 0; i < 4; ++i) {
    if (i == 3 && part[3] == 0) break;
    if (i > 0) *end++ = separators[i - 1];
    end = WriteDecimal(end, int64_t(part[i]));
  }
  shown->assign(out, size_t(end - out));
  return true;
}

// The decimal text of a byte count.
std::string_view CountText(uint64_t value, char (&buffer)[24]) {
  char* end = buffer + sizeof buffer;
  char* p = end;
  do {
    *--p = char('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return std::string_view(p, size_t(end - p));
}

// Where a line's date lies from today's: the year is not written, so a
// date up to three months ahead is taken as after today, any other as
// before it.
class Today {
 public:
  explicit Today(const CivilDate& date) : ordinal_(Ordinal(date.day, date.month)) {}
  LogDay Of(int day, int month) const {
    int ahead = (Ordinal(day, month) - ordinal_ + kYear) % kYear;
    if (ahead == 0) return LogDay::kToday;
    return ahead <= 92 ? LogDay::kAfter : LogDay::kBefore;
  }

 private:
  static constexpr int kYear = 12 * 31;
  static int Ordinal(int day, int month) { return (month - 1) * 31 + (day - 1); }
  int ordinal_;
};

// A session between its start line and its done line.
struct OpenSession {
  uint64_t order;
  uint32_t start_second;
  char time[5];
  SystemName sys;  // blank-padded; empty when the remote sent none
};

// The sessions of today's lines, put together line by line.
class SessionCollector {
 public:
  SessionCollector(const SystemNameFunction& lookup, std::vector<MailSessionEntry>* outbound,
                   std::vector<MailSessionEntry>* inbound, BinkdLogSummary* summary)
      : lookup_(lookup), outbound_(outbound), inbound_(inbound), summary_(summary) {}

  Status Take(std::string_view raw, const BinkdLine& line) {
    std::string_view text = line.text;
    // Most lines are none of the session's start, SYS and done.
    if (text.empty() || (text[0] != 'i' && text[0] != 'o' && text[0] != 'S' && text[0] != 'd'))
      return Status::Ok();
    if (text.starts_with("incoming session with") || text.starts_with("outgoing session with")) {
      if (open_.size() >= kBinkdOpenSessions) DropOldest();
      OpenSession& session = open_[line.id];
      session.order = next_order_++;
      session.start_second = line.second;
      std::memcpy(session.time, raw.data() + 9, 5);
      session.sys.Clear();
      return Status::Ok();
    }
    auto it = open_.find(line.id);
    if (it == open_.end()) return Status::Ok();
    if (TakePrefix(&text, "SYS ")) {
      if (it->second.sys.empty()) SetSys(text, &it->second.sys);
      return Status::Ok();
    }
    if (!text.starts_with("done (")) return Status::Ok();
    OpenSession session = it->second;
    open_.erase(it);
    BinkdDone done;
    if (!ParseBinkdDone(line.text, &done)) return Status::Ok();
    return Add(session, line.second, done);
  }

 private:
  static void SetSys(std::string_view text, SystemName* sys) {
    char name[kSystemNameWidth];
    bool blank = true;
    for (size_t i = 0; i < kSystemNameWidth; ++i) {
      name[i] = i < text.size() ? BlankControl(text[i]) : ' ';
      if (name[i] != ' ') blank = false;
    }
    if (!blank) sys->Assign(std::string_view(name, kSystemNameWidth));
  }

  Status Add(const OpenSession& session, uint32_t end_second, const BinkdDone& done) {
    MailSessionEntry entry;
    entry.source = SessionSource::kBinkd;
    entry.time = std::string_view(session.time, 5);
    entry.start_second = session.start_second;
    entry.seconds = end_second > session.start_second ? int32_t(end_second - session.start_second) : 0;
    entry.sent_bytes = int64_t(done.sent);
    entry.received_bytes = int64_t(done.received);
    SetPaddedRight(done.address_text, &entry.address);
    SetDuration(entry.seconds, &entry.duration);
    char digits[24];
    SetPaddedLeft(CountText(done.received, digits), &entry.received);
    SetPaddedLeft(CountText(done.sent, digits), &entry.sent);
    SystemName name;
    if (Status s = lookup_(done.address, &name); !s.ok()) return s;
    if (name.view() != kUnknownNode) {
      ++summary_->named;
    } else if (!session.sys.empty()) {
      name = session.sys;
    }
    entry.remote_system = name.view();
    if (done.outbound) {
      outbound_->push_back(entry);
      ++summary_->outbound;
    } else {
      inbound_->push_back(entry);
      ++summary_->inbound;
    }
    return Status::Ok();
  }

  // Keeps the later half of the open sessions: the others are sessions
  // whose done line never came.
  void DropOldest() {
    uint64_t keep_from = next_order_ - kBinkdOpenSessions / 2;
    std::erase_if(open_, [keep_from](const auto& item) { return item.second.order < keep_from; });
  }

  const SystemNameFunction& lookup_;
  std::vector<MailSessionEntry>* outbound_;
  std::vector<MailSessionEntry>* inbound_;
  BinkdLogSummary* summary_;
  std::unordered_map<uint64_t, OpenSession> open_;
  uint64_t next_order_ = 0;
};

}  // namespace

bool ParseBinkdLine(std::string_view line, BinkdLine* parsed) {
  if (!ParseHeader(line, &parsed->day, &parsed->month, &parsed->second)) return false;
  std::string_view rest = line.substr(kHeaderBytes);
  if (!TakeNumber(&rest, 20, &parsed->id) || !TakePrefix(&rest, "] ")) return false;
  parsed->text = rest;
  return true;
}

bool ParseBinkdDone(std::string_view text, BinkdDone* done) {
  if (!TakePrefix(&text, "done (")) return false;
  if (TakePrefix(&text, "to ")) {
    done->outbound = true;
  } else if (TakePrefix(&text, "from ")) {
    done->outbound = false;
  } else {
    return false;
  }
  size_t comma = text.find(',');
  if (comma == std::string_view::npos || !ParseAddress(text.substr(0, comma), &done->address, &done->address_text))
    return false;
  // ", STATUS, S/R: ": STATUS is "OK" or "failed".
  text.remove_prefix(comma);
  constexpr std::string_view kCounts = ", S/R: ";
  size_t counts = text.find(kCounts, 1);
  if (!text.starts_with(", ") || counts == std::string_view::npos) return false;
  text.remove_prefix(counts + kCounts.size());
  uint64_t files;
  return TakeNumber(&text, 10, &files) && TakePrefix(&text, "/") && TakeNumber(&text, 10, &files) &&
         TakePrefix(&text, " (") && TakeNumber(&text, 20, &done->sent) && TakePrefix(&text, "/") &&
         TakeNumber(&text, 20, &done->received) && TakePrefix(&text, " bytes))");
}

Status ReadTodaysBinkdSessions(const Platform& platform, std::string_view path,
                               const SystemNameFunction& lookup,
                               std::vector<MailSessionEntry>* outbound,
                               std::vector<MailSessionEntry>* inbound, BinkdLogSummary* summary) {
  *summary = BinkdLogSummary();
  FileState state = platform.files.IsFile(path);
  if (state.failed()) return state.status();
  if (state.absent()) return Status::Ok();
  summary->found = true;
  std::unique_ptr<InputFile> file;
  if (Status s = OpenTextLog(platform, path, &file); !s.ok()) return s;

  const Today today(platform.clock.Today());
  const uint64_t size = file->Size();
  bool in_order = true;
  TodaysPartSearch search;
  search.prefix_bytes = kPrefixBytes;
  search.order_window = kBinkdOrderWindow;
  search.day_of = [&today](std::string_view prefix) {
    BinkdLine line;
    return ParseBinkdLine(prefix, &line) ? today.Of(line.day, line.month) : LogDay::kUndated;
  };
  if (Status s = FindTodaysStart(*file, size, search, &summary->start_offset, &in_order); !s.ok()) return s;
  summary->read_whole = !in_order;

  SessionCollector sessions(lookup, outbound, inbound, summary);
  TextLogLines lines(*file, summary->start_offset, size);
  if (Status s = lines.Start(); !s.ok()) return s;
  for (;;) {
    std::string_view line;
    bool done = false;
    if (Status s = lines.Next(&line, &done); !s.ok()) return s;
    if (done) break;
    BinkdLine parsed;
    if (!ParseBinkdLine(line, &parsed) || today.Of(parsed.day, parsed.month) != LogDay::kToday) continue;
    if (Status s = sessions.Take(line, parsed); !s.ok()) return s;
  }
  return Status::Ok();
}

Status BinkdLogSource::ReadToday(const Platform& platform, const SystemNameFunction& lookup,
                                 MailSessionLists* outbound, MailSessionLists* inbound) {
  std::vector<MailSessionEntry> made, received;
  for (const std::string& path : paths_) {
    BinkdLogSummary summary;
    if (Status s = ReadTodaysBinkdSessions(platform, path, lookup, &made, &received, &summary); !s.ok())
      return s;
  }
  auto by_start = [](const MailSessionEntry& a, const MailSessionEntry& b) {
    return a.start_second < b.start_second;
  };
  std::stable_sort(made.begin(), made.end(), by_start);
  std::stable_sort(received.begin(), received.end(), by_start);
  for (const MailSessionEntry& entry : made) outbound->Add(entry);
  for (const MailSessionEntry& entry : received) inbound->Add(entry);
  return Status::Ok();
}

void BinkdLogSource::Check(const Platform& platform, const SystemNameFunction& lookup, StageReport& report) {
  for (const std::string& path : paths_) {
    // A host path: shown as it is given.
    std::string where = path + " (host path " + report.HostOf(path) + ", from " + from_ + ")";
    std::vector<MailSessionEntry> made, received;
    BinkdLogSummary summary;
    Status read = ReadTodaysBinkdSessions(platform, path, lookup, &made, &received, &summary);
    if (!summary.found) {
      report.Problem({"no binkd log at " + where + ": the mail pages would lack its sessions",
                      "name the file that the log keyword of binkd's configuration names", ';'});
      continue;
    }
    if (read.is_fatal()) {
      report.NotOpened("the binkd log " + path, read);
    } else if (!read.ok()) {
      report.Problem({read.message(), "a run stops there"});
    }
    if (!read.ok()) {
      report.Stop(read.error_number());
      continue;
    }
    report.Summary("binkd log: " + where + ", " + Plural(SizeOf(platform.files, path), "byte", "bytes") + ", " +
                   Plural(summary.outbound, "session", "sessions") + " made and " +
                   std::to_string(summary.inbound) + " received today, " + std::to_string(summary.named) +
                   " of their addresses named by the nodelist");
    if (summary.read_whole)
      report.Summary("  (a line dated after today: the log is not in time order and is read whole, so the "
                     "lines of this day in earlier years count too)");
  }
}

}  // namespace logtally
