#include "activity/binkd_log.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "activity/session_fields.h"
#include "base/decimal_text.h"
#include "base/exit_code.h"
#include "base/text_helpers.h"
#include "platform/open_with_retries.h"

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
// The bytes read at once forwards, and backwards: a backward block is
// small, since the one that holds the start of today's part is read
// beyond that start.
constexpr size_t kBlockBytes = 64 * 1024;
constexpr size_t kBackBlockBytes = 16 * 1024;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsEol(char c) { return c == '\n' || c == '\r'; }

int TwoDigits(const char* p) { return (p[0] - '0') * 10 + (p[1] - '0'); }

// The first CR or LF in [begin, end), or nullptr.
const char* FindEol(const char* begin, const char* end) {
  size_t size = size_t(end - begin);
  const void* lf = std::memchr(begin, '\n', size);
  if (lf != nullptr) size = size_t(static_cast<const char*>(lf) - begin);
  const void* cr = std::memchr(begin, '\r', size);
  return static_cast<const char*>(cr != nullptr ? cr : lf);
}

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
enum class Day { kToday, kBefore, kAfter };

class Today {
 public:
  explicit Today(const CivilDate& date) : ordinal_(Ordinal(date.day, date.month)) {}
  Day Of(int day, int month) const {
    int ahead = (Ordinal(day, month) - ordinal_ + kYear) % kYear;
    if (ahead == 0) return Day::kToday;
    return ahead <= 92 ? Day::kAfter : Day::kBefore;
  }

 private:
  static constexpr int kYear = 12 * 31;
  static int Ordinal(int day, int month) { return (month - 1) * 31 + (day - 1); }
  int ordinal_;
};

// The lines of [start, end) of a file, in order, each cut to
// kBinkdLineBytes; a line ends at CR or LF, and empty lines are passed over.
class LineReader {
 public:
  LineReader(InputFile& file, uint64_t start, uint64_t end)
      : file_(file), position_(start), end_(end), buffer_(kBlockBytes) {}

  Status Start() { return file_.Seek(position_); }

  // *line is the next line, valid until the next call; *done at the end.
  Status Next(std::string_view* line, bool* done) {
    *done = false;
    for (;;) {
      const char* begin = buffer_.data() + head_;
      const char* stop = buffer_.data() + tail_;
      if (const char* eol = FindEol(begin, stop)) {
        size_t length = size_t(eol - begin);
        head_ += length + 1;
        if (long_line_) {
          long_line_ = false;
          *line = long_;
          return Status::Ok();
        }
        if (length == 0) continue;
        *line = std::string_view(begin, std::min(length, kBinkdLineBytes));
        return Status::Ok();
      }
      // No end of line in what is held: keep what the line needs, read on.
      if (long_line_) {
        head_ = tail_;
      } else if (tail_ - head_ >= kBinkdLineBytes) {
        long_.assign(begin, kBinkdLineBytes);
        long_line_ = true;
        head_ = tail_;
      }
      if (at_end_) {
        if (long_line_) {
          long_line_ = false;
          *line = long_;
          return Status::Ok();
        }
        if (tail_ > head_) {
          *line = std::string_view(begin, tail_ - head_);
          head_ = tail_;
          return Status::Ok();
        }
        *done = true;
        return Status::Ok();
      }
      if (Status s = Fill(); !s.ok()) return s;
    }
  }

 private:
  Status Fill() {
    std::memmove(buffer_.data(), buffer_.data() + head_, tail_ - head_);
    tail_ -= head_;
    head_ = 0;
    size_t want = size_t(std::min<uint64_t>(buffer_.size() - tail_, end_ - position_));
    size_t got = 0;
    if (want > 0) {
      if (Status s = file_.Read(reinterpret_cast<uint8_t*>(buffer_.data()) + tail_, want, &got); !s.ok())
        return s;
    }
    tail_ += got;
    position_ += got;
    if (got < want || position_ == end_) at_end_ = true;
    return Status::Ok();
  }

  InputFile& file_;
  uint64_t position_;
  uint64_t end_;
  std::vector<char> buffer_;
  size_t head_ = 0;
  size_t tail_ = 0;
  bool at_end_ = false;
  std::string long_;
  bool long_line_ = false;
};

// Finds where today's part of the file starts (see ReadTodaysBinkdSessions),
// reading backwards from `size` block by block; *in_order false when a line
// of a day after today is on the way.
Status FindTodaysStart(InputFile& file, uint64_t size, const Today& today, uint64_t* start,
                       bool* in_order) {
  struct Dated {
    uint64_t offset;
    Day day;
  };
  std::vector<char> buffer(kBackBlockBytes + 1 + kPrefixBytes);
  std::vector<Dated> dated;
  bool found = false;  // a line of another day with no line of today after it
  uint64_t boundary = 0, floor = 0;
  *in_order = true;
  for (uint64_t block_end = size; block_end > 0;) {
    if (found && block_end <= floor) break;
    uint64_t block_start = block_end > kBackBlockBytes ? block_end - kBackBlockBytes : 0;
    uint64_t read_from = block_start > 0 ? block_start - 1 : 0;
    size_t want = size_t(std::min(size, block_end + kPrefixBytes) - read_from);
    size_t got = 0;
    if (Status s = file.Seek(read_from); !s.ok()) return s;
    if (Status s = file.Read(reinterpret_cast<uint8_t*>(buffer.data()), want, &got); !s.ok()) return s;
    const char* data = buffer.data();
    const char* data_end = data + got;
    const char* p = data + (block_start - read_from);
    const char* block_stop = data + std::min<uint64_t>(got, block_end - read_from);
    if (block_start > 0 && !IsEol(data[0])) {
      // The block starts inside a line: its first line starts after it.
      const char* eol = p < block_stop ? FindEol(p, block_stop) : nullptr;
      p = eol != nullptr ? eol + 1 : block_stop;
    }
    dated.clear();
    while (p < block_stop) {
      if (!IsEol(*p)) {
        // The line's first bytes tell whether it is binkd's.
        const char* prefix_end = p + std::min<ptrdiff_t>(data_end - p, ptrdiff_t(kPrefixBytes));
        const char* eol = FindEol(p, prefix_end);
        BinkdLine line;
        if (ParseBinkdLine(std::string_view(p, size_t((eol != nullptr ? eol : prefix_end) - p)), &line))
          dated.push_back({read_from + uint64_t(p - data), today.Of(line.day, line.month)});
      }
      const char* eol = FindEol(p, block_stop);
      if (eol == nullptr) break;
      p = eol + 1;
    }
    for (auto line = dated.rbegin(); line != dated.rend(); ++line) {
      if (found && line->offset < floor) {
        *start = boundary;
        return Status::Ok();
      }
      if (line->day == Day::kAfter) {
        *in_order = false;
        *start = 0;
        return Status::Ok();
      }
      if (line->day == Day::kToday) {
        found = false;
      } else if (!found) {
        found = true;
        boundary = line->offset;
        floor = boundary > kBinkdOrderWindow ? boundary - kBinkdOrderWindow : 0;
      }
    }
    block_end = block_start;
  }
  *start = found ? boundary : 0;
  return Status::Ok();
}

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
    entry.time = std::string_view(session.time, 5);
    entry.start_second = session.start_second;
    entry.seconds = end_second > session.start_second ? int32_t(end_second - session.start_second) : 0;
    entry.sent_bytes = int32_t(uint32_t(done.sent));
    entry.received_bytes = int32_t(uint32_t(done.received));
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
  // binkd opens the log for every line it writes: the log is read with any
  // sharing, so that binkd is never kept from writing.
  std::unique_ptr<InputFile> file;
  Status last;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    last = platform.files.OpenInput(path, ShareMode::kDenyNone, &file);
    if (last.ok()) break;
    platform.clock.SleepMs(kBinkdLogWaitMs);
  }
  if (!last.ok()) return Status::Fatal(kExitActivityUnusable, std::string(path), last);

  const Today today(platform.clock.Today());
  const uint64_t size = file->Size();
  bool in_order = true;
  if (Status s = FindTodaysStart(*file, size, today, &summary->start_offset, &in_order); !s.ok()) return s;
  summary->read_whole = !in_order;

  SessionCollector sessions(lookup, outbound, inbound, summary);
  LineReader lines(*file, summary->start_offset, size);
  if (Status s = lines.Start(); !s.ok()) return s;
  for (;;) {
    std::string_view line;
    bool done = false;
    if (Status s = lines.Next(&line, &done); !s.ok()) return s;
    if (done) break;
    BinkdLine parsed;
    if (!ParseBinkdLine(line, &parsed) || today.Of(parsed.day, parsed.month) != Day::kToday) continue;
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

}  // namespace logtally
