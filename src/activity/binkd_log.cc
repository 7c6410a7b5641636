#include "activity/binkd_log.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "activity/session_fields.h"
#include "activity/text_log.h"
#include "base/cp437.h"
#include "base/decimal_text.h"
#include "base/text_helpers.h"
#include "platform/open_with_retries.h"

namespace logtally {

namespace {

using namespace std::string_view_literals;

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

// The bytes of a SYS name that are kept: the name's width in characters
// of UTF-8.
constexpr size_t kSysBytes = kSystemNameWidth * 4;

// The code page 437 byte of a character beyond ASCII, or 0 where the code
// page has none.
uint8_t Cp437Of(uint32_t code) {
  static const auto table = [] {
    std::array<std::pair<char16_t, uint8_t>, 128> pairs;
    for (int b = 0x80; b <= 0xFF; ++b) pairs[size_t(b - 0x80)] = {Cp437Glyph(uint8_t(b)), uint8_t(b)};
    std::sort(pairs.begin(), pairs.end());
    return pairs;
  }();
  if (code > 0xFFFF) return 0;
  auto it = std::lower_bound(table.begin(), table.end(), std::pair<char16_t, uint8_t>(char16_t(code), 0));
  return it != table.end() && it->first == code ? it->second : 0;
}

// The characters of `text` when it is valid UTF-8 with a character beyond
// ASCII; false otherwise (the text is then code page 437).
bool DecodeUtf8(std::string_view text, std::vector<uint32_t>* codes) {
  codes->clear();
  bool beyond_ascii = false;
  for (size_t i = 0; i < text.size();) {
    const uint8_t lead = uint8_t(text[i]);
    const size_t length = lead < 0x80             ? 1
                          : (lead & 0xE0) == 0xC0 ? 2
                          : (lead & 0xF0) == 0xE0 ? 3
                          : (lead & 0xF8) == 0xF0 ? 4
                                                  : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      const uint8_t next = uint8_t(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // Overlong forms, surrogates and codes past Unicode are not UTF-8.
    static constexpr uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return false;
    if (length > 1) beyond_ascii = true;
    codes->push_back(code);
    i += length;
  }
  return beyond_ascii;
}

// The first `bytes` of `text`, or fewer so as not to end inside a UTF-8
// sequence.
std::string_view CutAtCharacter(std::string_view text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t cut = bytes;
  while (cut > 0 && bytes - cut < 3 && (uint8_t(text[cut]) & 0xC0) == 0x80) --cut;
  return text.substr(0, (uint8_t(text[cut]) & 0xC0) == 0x80 ? bytes : cut);
}

// A session between its start line and its end.
struct OpenSession {
  uint64_t order = 0;
  int64_t start_day = 0;
  uint32_t start_second = 0;
  bool outbound = false;
  char time[5];
  std::string sys;  // the first SYS line's text, cut to kSysBytes
  std::vector<FidoAddress> akas;  // of the addr: lines, in order
  std::string first_aka;          // the first one as shown
  // The bytes of the files the log shows as sent and received whole.
  uint64_t sent = 0;
  uint64_t received = 0;
};

// The count N of "(N, " in a sent: or rcvd: line, after the file's name.
bool FileBytes(std::string_view text, uint64_t* bytes) {
  size_t open = text.rfind(" (");
  if (open == std::string_view::npos) return false;
  text.remove_prefix(open + 2);
  return TakeNumber(&text, 20, bytes) && text.starts_with(", "sv);
}

// The sessions of a day's lines, put together line by line.
class SessionCollector {
 public:
  SessionCollector(int64_t day, const SystemNameFunction& lookup, BinkdLogSummary* summary)
      : day_(day), lookup_(lookup), summary_(summary) {}

  // Whether a line's text may be of a session: most lines are none of its
  // start, SYS, addr:, file counts, signals and done.
  static bool MayTake(std::string_view text) {
    if (text.empty()) return false;
    const char first = text[0];
    return first == 'i' || first == 'o' || first == 'S' || first == 'a' || first == 's' || first == 'r' ||
           first == 'p' || first == 'g' || first == 'd';
  }

  // Takes a line of the day `line_day` whose text MayTake; `raw` is the
  // whole line.
  Status Take(std::string_view raw, const BinkdLine& line, int64_t line_day) {
    std::string_view text = line.text;
    // What the line is, by its first character first: most lines are none
    // of these, and cost no look for their session.
    enum class Kind { kSys, kAddress, kSent, kReceived, kSignal, kDone } kind;
    switch (text[0]) {
      case 'i':
      case 'o': {
        const bool incoming = text.starts_with("incoming session with"sv);
        if (incoming || text.starts_with("outgoing session with"sv)) Start(raw, line, line_day, incoming);
        return Status::Ok();
      }
      case 'p': {
        // The server's word that a session's process was killed.
        if (!text.starts_with("process "sv)) return Status::Ok();
        std::string_view rest = text.substr(8);
        uint64_t id = 0;
        if (TakeNumber(&rest, 20, &id) && rest.starts_with(" exited by signal"sv)) return Killed(id, line, line_day);
        return Status::Ok();
      }
      case 'S':
        if (!TakePrefix(&text, "SYS "sv)) return Status::Ok();
        kind = Kind::kSys;
        break;
      case 'a':
        if (!TakePrefix(&text, "addr: "sv)) return Status::Ok();
        kind = Kind::kAddress;
        break;
      case 's':
        if (!TakePrefix(&text, "sent: "sv)) return Status::Ok();
        kind = Kind::kSent;
        break;
      case 'r':
        if (!TakePrefix(&text, "rcvd: "sv)) return Status::Ok();
        kind = Kind::kReceived;
        break;
      case 'g':
        if (!text.starts_with("got signal"sv)) return Status::Ok();
        kind = Kind::kSignal;
        break;
      case 'd':
        if (!text.starts_with("done ("sv)) return Status::Ok();
        kind = Kind::kDone;
        break;
      default:
        return Status::Ok();
    }
    auto it = open_.find(line.id);
    if (it == open_.end()) return Status::Ok();
    OpenSession& session = it->second;
    switch (kind) {
      case Kind::kSys:
        if (session.sys.empty()) session.sys.assign(CutAtCharacter(text, kSysBytes));
        break;
      case Kind::kAddress: {
        FidoAddress address;
        std::string shown;
        if (ParseAddress(text.substr(0, text.find(' ')), &address, &shown) &&
            std::find(session.akas.begin(), session.akas.end(), address) == session.akas.end()) {
          if (session.akas.empty()) session.first_aka = shown;
          session.akas.push_back(address);
        }
        break;
      }
      case Kind::kSent:
      case Kind::kReceived: {
        uint64_t bytes = 0;
        if (FileBytes(text, &bytes)) (kind == Kind::kSent ? session.sent : session.received) += bytes;
        break;
      }
      case Kind::kSignal:
        return Killed(line.id, line, line_day);
      case Kind::kDone: {
        OpenSession ended = std::move(session);
        open_.erase(it);
        BinkdDone done;
        if (!ParseBinkdDone(line.text, &done)) return Status::Ok();
        return Add(ended, line_day, line.second, done.outbound, done.address, done.address_text, done.sent,
                   done.received);
      }
    }
    return Status::Ok();
  }


  // A session's start: one of another day ends what its id had open.
  void Start(std::string_view raw, const BinkdLine& line, int64_t line_day, bool incoming) {
    if (line_day != day_) {
      open_.erase(line.id);
      return;
    }
    if (open_.size() >= kBinkdOpenSessions) DropOldest();
    OpenSession& session = open_[line.id];
    session = OpenSession();
    session.order = next_order_++;
    session.start_day = line_day;
    session.start_second = line.second;
    session.outbound = !incoming;
    std::memcpy(session.time, raw.data() + 9, 5);
  }

  // No session of the day is waiting for its end.
  bool Idle() const { return open_.empty(); }

  // The sessions listed, each direction in order of start: by time, at
  // equal times in the stream's order.
  // The own names of the entries with own_name go in the same order.
  void Finish(std::vector<MailSessionEntry>* outbound, std::vector<MailSessionEntry>* inbound,
              OwnNames* outbound_names, OwnNames* inbound_names) {
    std::sort(own_index_.begin(), own_index_.end());
    for (auto* list : {&outbound_, &inbound_}) {
      std::stable_sort(list->begin(), list->end(), [](const auto& a, const auto& b) {
        return a.second.start_second != b.second.start_second ? a.second.start_second < b.second.start_second
                                                                : a.first < b.first;
      });
      OwnNames* names = list == &outbound_ ? outbound_names : inbound_names;
      for (auto& item : *list) {
        (list == &outbound_ ? outbound : inbound)->push_back(item.second);
        if (!item.second.own_name || names == nullptr) continue;
        auto own = std::lower_bound(own_index_.begin(), own_index_.end(), std::pair<uint64_t, uint32_t>(item.first, 0));
        names->Add(own_texts_[own->second]);
      }
    }
  }

 private:
  // A session whose process ended by a signal: listed as a failed one with
  // its first addr: line's address and the bytes of the files it moved
  // whole; without an address line it is left out.
  Status Killed(uint64_t id, const BinkdLine& line, int64_t line_day) {
    auto it = open_.find(id);
    if (it == open_.end()) return Status::Ok();
    OpenSession ended = std::move(it->second);
    open_.erase(it);
    if (ended.akas.empty()) return Status::Ok();
    ++summary_->killed;
    FidoAddress address = ended.akas.front();
    std::string shown = ended.first_aka;
    return Add(ended, line_day, line.second, ended.outbound, address, shown, ended.sent, ended.received);
  }

  // The name shown for a session: the nodelist's for its address, else for
  // another of its addresses in order, else the SYS name, else the unknown
  // name.
  Status NameOf(const OpenSession& session, const FidoAddress& address, SystemName* name, bool* named,
                std::string* own) {
    *named = false;
    own->clear();
    if (Status s = lookup_(address, name); !s.ok()) return s;
    if (name->view() != kUnknownNode) {
      *named = true;
      return Status::Ok();
    }
    for (const FidoAddress& aka : session.akas) {
      if (aka == address) continue;
      if (Status s = lookup_(aka, name); !s.ok()) return s;
      if (name->view() != kUnknownNode) {
        *named = true;
        return Status::Ok();
      }
    }
    SetSys(session.sys, name, own);
    return Status::Ok();
  }

  // The SYS name as the bulletin's field, blank-padded: UTF-8 made code
  // page 437 character by character ('?' where the code page has none),
  // else the bytes as they are; control characters blanked. A blank name
  // leaves the unknown name. Of a UTF-8 name whose field holds a character
  // beyond ASCII, *own is the field's characters as UTF-8 (the C1 controls
  // '?', as in the field) without the blanks after them; else it is left
  // empty.
  void SetSys(std::string_view text, SystemName* sys, std::string* own) {
    char name[kSystemNameWidth];
    size_t length = 0;
    if (DecodeUtf8(text, &codes_)) {
      size_t at = 0;  // the character's bytes in `text`
      for (uint32_t code : codes_) {
        if (length == kSystemNameWidth) break;
        const size_t bytes = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (code < 0x80) {
          name[length++] = BlankControl(char(code));
          own->push_back(name[length - 1]);
        } else {
          const uint8_t byte = Cp437Of(code);
          name[length++] = byte == 0 ? '?' : char(byte);
          if (code < 0xA0) own->push_back('?');
          else own->append(text.substr(at, bytes));
        }
        at += bytes;
      }
      own->erase(own->find_last_not_of(' ') + 1);
      if (std::all_of(own->begin(), own->end(), [](char c) { return uint8_t(c) < 0x80; })) own->clear();
    } else {
      for (; length < kSystemNameWidth && length < text.size(); ++length)
        name[length] = BlankControl(text[length]);
    }
    bool blank = true;
    for (size_t i = 0; i < kSystemNameWidth; ++i) {
      if (i >= length) name[i] = ' ';
      if (name[i] != ' ') blank = false;
    }
    if (!blank) sys->Assign(std::string_view(name, kSystemNameWidth));
    else own->clear();
  }

  Status Add(const OpenSession& session, int64_t end_day, uint32_t end_second, bool outbound,
             const FidoAddress& address, std::string_view address_text, uint64_t sent, uint64_t received) {
    MailSessionEntry entry;
    static const MailerNumber kMailer = NumberMailer(BinkdLogSource::kName);
    entry.mailer = kMailer;
    entry.time = std::string_view(session.time, 5);
    entry.start_second = session.start_second;
    const int64_t seconds =
        (end_day - session.start_day) * 86400 + int64_t(end_second) - int64_t(session.start_second);
    entry.seconds = seconds > 0 ? int32_t(std::min<int64_t>(seconds, INT32_MAX)) : 0;
    entry.sent_bytes = int64_t(sent);
    entry.received_bytes = int64_t(received);
    SetPaddedRight(address_text, &entry.address);
    SetDuration(entry.seconds, &entry.duration);
    char digits[24];
    SetPaddedLeft(CountText(received, digits), &entry.received);
    SetPaddedLeft(CountText(sent, digits), &entry.sent);
    SystemName name;
    bool named = false;
    if (Status s = NameOf(session, address, &name, &named, &own_); !s.ok()) return s;
    if (named) ++summary_->named;
    entry.remote_system = name.view();
    if (!own_.empty()) {
      entry.own_name = true;
      own_index_.emplace_back(session.order, uint32_t(own_texts_.size()));
      own_texts_.Add(own_);
    }
    if (outbound) {
      outbound_.emplace_back(session.order, entry);
      ++summary_->outbound;
    } else {
      inbound_.emplace_back(session.order, entry);
      ++summary_->inbound;
    }
    return Status::Ok();
  }

  // Keeps the later half of the open sessions: the others are sessions
  // whose end never came.
  void DropOldest() {
    uint64_t keep_from = next_order_ - kBinkdOpenSessions / 2;
    std::erase_if(open_, [keep_from](const auto& item) { return item.second.order < keep_from; });
  }

  const int64_t day_;
  const SystemNameFunction& lookup_;
  BinkdLogSummary* summary_;
  std::unordered_map<uint64_t, OpenSession> open_;
  uint64_t next_order_ = 0;
  std::vector<std::pair<uint64_t, MailSessionEntry>> outbound_, inbound_;
  // The own names of the listed sessions that have one, as listed, and
  // each one's session order with its place there.
  OwnNames own_texts_;
  std::vector<std::pair<uint64_t, uint32_t>> own_index_;
  std::vector<uint32_t> codes_;
  std::string own_;
};

// How binkd's lines are dated.
DayPartSearch BinkdSearch() {
  DayPartSearch search;
  search.prefix_bytes = kPrefixBytes;
  search.order_window = kBinkdOrderWindow;
  search.stamp_of = [](std::string_view prefix, LogStamp* stamp) {
    BinkdLine line;
    if (!ParseBinkdLine(prefix, &line)) return false;
    *stamp = LogStamp{line.month, line.day, line.second};
    return true;
  };
  return search;
}

// Opens the log at `path`; false, with *problem, for one that is not
// there, not a file or not readable.
bool OpenLog(const Platform& platform, const std::string& path, std::unique_ptr<InputFile>* file,
             BinkdLogProblem* problem) {
  problem->path = path;
  FileState state = platform.files.IsFile(path);
  if (state.failed() || state.denied()) {
    problem->kind = BinkdLogProblem::Kind::kUnreadable;
    problem->reason = state.status().message();
    return false;
  }
  if (state.absent()) {
    // A directory is no file to the look: the open says what it is.
    std::unique_ptr<InputFile> probe;
    Status open = platform.files.OpenInput(path, ShareMode::kDenyNone, &probe);
    problem->kind = open.refused_kind() == FileKind::kDirectory ? BinkdLogProblem::Kind::kDirectory
                                                                : BinkdLogProblem::Kind::kAbsent;
    return false;
  }
  if (state.what() != FileKind::kRegular) {
    // A pipe or a device is refused at once, without the attempts.
    problem->kind = BinkdLogProblem::Kind::kNotAFile;
    problem->what = state.what();
    return false;
  }
  if (Status s = OpenTextLog(platform, path, file); !s.ok()) {
    const FileKind refused = s.refused_kind();
    problem->kind = refused == FileKind::kRegular     ? BinkdLogProblem::Kind::kUnreadable
                    : refused == FileKind::kDirectory ? BinkdLogProblem::Kind::kDirectory
                                                      : BinkdLogProblem::Kind::kNotAFile;
    problem->what = refused;
    problem->reason = s.cause_message();
    return false;
  }
  return true;
}

// One log of the stream.
struct StreamLog {
  std::string path;
  std::unique_ptr<InputFile> file;
  uint64_t size = 0;
  int64_t last_day = INT64_MIN;  // of its last dated line
  uint32_t last_second = 0;
  std::unique_ptr<LogYears> years;
  DayPart part;
};

}  // namespace

bool ParseBinkdLine(std::string_view line, BinkdLine* parsed) {
  if (!ParseHeader(line, &parsed->day, &parsed->month, &parsed->second)) return false;
  // The id: 1 to 20 digits, then "] ".
  size_t at = kHeaderBytes, end = std::min(line.size(), kHeaderBytes + 21);
  uint64_t id = 0;
  while (at < end && IsDigit(line[at])) id = id * 10 + uint64_t(line[at++] - '0');
  if (at == kHeaderBytes || at - kHeaderBytes > 20 || line.size() < at + 2 || line[at] != ']' || line[at + 1] != ' ')
    return false;
  parsed->id = id;
  parsed->text = line.substr(at + 2);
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
  if (!text.starts_with(", "sv) || counts == std::string_view::npos) return false;
  text.remove_prefix(counts + kCounts.size());
  uint64_t files;
  return TakeNumber(&text, 10, &files) && TakePrefix(&text, "/") && TakeNumber(&text, 10, &files) &&
         TakePrefix(&text, " (") && TakeNumber(&text, 20, &done->sent) && TakePrefix(&text, "/") &&
         TakeNumber(&text, 20, &done->received) && TakePrefix(&text, " bytes))");
}

Status ReadBinkdSessions(const Platform& platform, std::span<const std::string> paths, const BinkdDay& day,
                         const SystemNameFunction& lookup, std::vector<MailSessionEntry>* outbound,
                         std::vector<MailSessionEntry>* inbound, BinkdLogSummary* summary,
                         OwnNames* outbound_names, OwnNames* inbound_names) {
  *summary = BinkdLogSummary();
  const DayPartSearch search = BinkdSearch();
  const int64_t wanted = DayNumber(day.day);
  // The logs that are there, each file once however often it is named.
  std::vector<StreamLog> logs;
  std::vector<std::string> identities;
  std::vector<std::string> identity_paths;
  for (const std::string& path : paths) {
    StreamLog log;
    log.path = path;
    BinkdLogProblem problem;
    if (!OpenLog(platform, path, &log.file, &problem)) {
      summary->problems.push_back(std::move(problem));
      continue;
    }
    summary->found = true;
    std::string identity = log.file->Identity();
    if (!identity.empty()) {
      auto same = std::find(identities.begin(), identities.end(), identity);
      if (same != identities.end()) {
        summary->files.push_back({path, log.file->Size(), identity_paths[size_t(same - identities.begin())]});
        continue;
      }
      identities.push_back(std::move(identity));
      identity_paths.push_back(path);
    }
    log.size = log.file->Size();
    summary->files.push_back({path, log.size, ""});
    LogStamp last;
    bool dated = false;
    if (Status s = FindLastStamp(*log.file, log.size, search, &last, &dated); !s.ok()) return s;
    if (dated) {
      CivilDate date{day.now.year, last.month, last.day};
      if (last.month > day.now.month || (last.month == day.now.month && last.day > day.now.day)) --date.year;
      log.last_day = DayNumber(date);
      log.last_second = last.second;
    }
    logs.push_back(std::move(log));
  }
  // In time order, by their last lines; at equal times as they are named.
  std::stable_sort(logs.begin(), logs.end(), [](const StreamLog& a, const StreamLog& b) {
    return a.last_day != b.last_day ? a.last_day < b.last_day : a.last_second < b.last_second;
  });

  // The day's part, from the end of the latest log back: each earlier log
  // is searched where the later one holds no line before the day.
  size_t first = 0;
  CivilDate latest = day.now;
  for (size_t i = logs.size(); i-- > 0;) {
    StreamLog& log = logs[i];
    log.years = std::make_unique<LogYears>(latest);
    if (Status s = FindDayStart(*log.file, log.size, search, day.day, log.years.get(), &log.part); !s.ok())
      return s;
    if (log.part.dated) latest = log.part.first;
    first = i;
    if (log.part.bounded) break;
  }
  if (!logs.empty()) {
    const StreamLog& earliest = logs[first];
    summary->start_offset = earliest.part.start;
    if (!earliest.part.bounded && earliest.part.dated && DayNumber(earliest.part.first) > wanted) {
      summary->reaches_day = false;
      summary->earliest = earliest.part.first;
    }
  }

  // The lines from there on as one stream: the sessions that start on the
  // day, with their ends, which may come on the day after.
  SessionCollector sessions(wanted, lookup, summary);
  // The stream's last line of the day, as the search from the end found
  // it: past it, with no session of the day waiting for its end, a line of
  // the day after ends the reading. A line of the day after among the
  // day's own, however far from the part's start, is read past.
  bool has_day = false;
  uint64_t last_of_day = 0;
  for (size_t i = first, at = 0; i < logs.size(); at += logs[i].size, ++i) {
    if (!logs[i].part.has_day) continue;
    has_day = true;
    last_of_day = at + logs[i].part.last_of_day;
  }
  uint64_t position = 0;
  bool past = false;
  for (size_t i = first; i < logs.size() && !past; ++i) {
    StreamLog& log = logs[i];
    const uint64_t start = i == first ? log.part.start : 0;
    TextLogLines lines(*log.file, start, log.size);
    if (Status s = lines.Start(); !s.ok()) return s;
    int cached_month = 0, cached_day = 0, cached_year = 0;
    int64_t line_day = 0;
    for (;;) {
      std::string_view line;
      bool done = false;
      if (Status s = lines.Next(&line, &done); !s.ok()) return s;
      if (done) break;
      BinkdLine parsed;
      if (!ParseBinkdLine(line, &parsed)) continue;
      const int year = log.years->YearAt(lines.LineOffset());
      if (parsed.month != cached_month || parsed.day != cached_day || year != cached_year) {
        cached_month = parsed.month;
        cached_day = parsed.day;
        cached_year = year;
        line_day = DayNumber(CivilDate{year, parsed.month, parsed.day});
      }
      if (line_day > wanted) {
        // Past the day: on only while a session of the day waits for its
        // end, and not past the day after.
        const uint64_t at = position + lines.LineOffset();
        if (line_day > wanted + 1 || (sessions.Idle() && (!has_day || at > last_of_day))) {
          past = true;
          break;
        }
      }
      if (!SessionCollector::MayTake(parsed.text)) continue;
      if (Status s = sessions.Take(line, parsed, line_day); !s.ok()) return s;
    }
    position += log.size;
  }
  sessions.Finish(outbound, inbound, outbound_names, inbound_names);
  return Status::Ok();
}

Status ReadTodaysBinkdSessions(const Platform& platform, std::string_view path,
                               const SystemNameFunction& lookup,
                               std::vector<MailSessionEntry>* outbound,
                               std::vector<MailSessionEntry>* inbound, BinkdLogSummary* summary,
                               OwnNames* outbound_names, OwnNames* inbound_names) {
  const std::string paths[] = {std::string(path)};
  return ReadBinkdSessions(platform, paths, BinkdDay{platform.clock.Today(), platform.clock.HostToday()}, lookup,
                           outbound, inbound, summary, outbound_names, inbound_names);
}

Finding BinkdLogFinding(const BinkdLogProblem& problem, std::string_view where, std::string_view lack) {
  const std::string costs = ": the mail pages " + std::string(lack) + " its sessions";
  constexpr char kNameTheLog[] = "name the file that the log keyword of binkd's configuration names";
  switch (problem.kind) {
    case BinkdLogProblem::Kind::kAbsent:
      return {"no binkd log at " + std::string(where) + costs, kNameTheLog, ';'};
    case BinkdLogProblem::Kind::kDirectory:
      return {"the binkd log " + std::string(where) + " is a directory" + costs,
              "name the log file in it that the log keyword of binkd's configuration names", ';'};
    case BinkdLogProblem::Kind::kNotAFile:
      return {"the binkd log " + std::string(where) + " is " + std::string(FileKindText(problem.what)) +
                  ", not a log file" + costs,
              kNameTheLog, ';'};
    case BinkdLogProblem::Kind::kUnreadable:
      break;
  }
  return {"the binkd log " + std::string(where) + " did not open in " + std::to_string(kOpenAttempts) +
              " attempts (" + problem.reason + ")" + costs,
          "let the user of the run read it", ';'};
}

Status BinkdLogHasSessionLines(const Platform& platform, std::string_view path, bool* has) {
  *has = false;
  std::unique_ptr<InputFile> file;
  if (Status s = OpenTextLog(platform, path, &file); !s.ok()) return s;
  TextLogLines lines(*file, 0, file->Size());
  if (Status s = lines.Start(); !s.ok()) return s;
  for (;;) {
    std::string_view line;
    bool done = false;
    if (Status s = lines.Next(&line, &done); !s.ok()) return s;
    if (done) return Status::Ok();
    BinkdLine parsed;
    if (ParseBinkdLine(line, &parsed) &&
        (parsed.text.starts_with("incoming session with"sv) || parsed.text.starts_with("outgoing session with"sv) ||
         parsed.text.starts_with("done ("sv))) {
      *has = true;
      return Status::Ok();
    }
  }
}

Status BinkdLogSource::ReadToday(const Platform& platform, const SystemNameFunction& lookup,
                                 MailSessionLists* outbound, MailSessionLists* inbound) {
  BinkdDay day;
  day.day = platform.clock.Today();
  day.now = platform.clock.HostToday();
  std::vector<MailSessionEntry> made, received;
  BinkdLogSummary summary;
  OwnNames made_names, received_names;
  if (Status s = ReadBinkdSessions(platform, paths_, day, lookup, &made, &received, &summary, &made_names,
                                   &received_names);
      !s.ok())
    return s;
  // A log that gives nothing costs its own sessions alone.
  for (const BinkdLogProblem& problem : summary.problems)
    Warn(platform, BinkdLogFinding(problem, problem.path, "lack").Text());
  if (!summary.reaches_day)
    Warn(platform, "the binkd logs reach back to " + IsoDate(summary.earliest) + " only: the mail pages lack the "
                   "binkd sessions of " + IsoDate(day.day) + "; name the older logs too (--binkd-log or " +
                   "LOGTALLY_BINKD_LOG)");
  for (const MailSessionEntry& entry : made) outbound->Add(entry);
  for (const MailSessionEntry& entry : received) inbound->Add(entry);
  outbound->own_names = std::move(made_names);
  inbound->own_names = std::move(received_names);
  return Status::Ok();
}

void BinkdLogSource::Check(const Platform& platform, const SystemNameFunction& lookup, StageReport& report) {
  std::vector<MailSessionEntry> made, received;
  BinkdLogSummary summary;
  const BinkdDay day{platform.clock.Today(), platform.clock.HostToday()};
  Status read = ReadBinkdSessions(platform, paths_, day, lookup, &made, &received, &summary);
  // A host path: shown as it is given.
  auto where = [&](const std::string& path) {
    return path + " (host path " + report.HostOf(path) + ", from " + from_ + ")";
  };
  for (auto given = paths_.begin(); given != paths_.end(); ++given) {
    const std::string& path = *given;
    // A path given again was told of at its first place, as the run warns
    // of it once.
    if (std::find(paths_.begin(), given, path) != given) continue;
    for (const BinkdLogProblem& problem : summary.problems)
      if (problem.path == path) {
        report.Problem(BinkdLogFinding(problem, where(path), "would lack"));
        break;
      }
    for (const BinkdLogSummary::File& file : summary.files) {
      if (file.path != path) continue;
      std::string line = "binkd log: " + where(path) + ", " + Plural(file.size, "byte", "bytes");
      if (!file.same_as.empty()) line += ": the same file as " + file.same_as + ", read once";
      if (summary.files.size() == 1 && read.ok())
        line += ", " + Plural(summary.outbound, "session", "sessions") + " made and " +
                std::to_string(summary.inbound) + " received today, " + std::to_string(summary.named) +
                " of their addresses named by the nodelist";
      report.Summary(line);
      if (bool has = true; file.same_as.empty() && BinkdLogHasSessionLines(platform, path, &has).ok() && !has)
        report.Problem({"the binkd log " + where(path) + " holds no session lines at all (no dated line of a "
                            "session's start or end): its sessions would be missing",
                        "set binkd's loglevel to 2 or more, and name the file of the log keyword of binkd's "
                        "configuration, not binkd's console output",
                        ';'});
    }
  }
  if (!read.ok()) {
    report.Problem({read.message(), "a run stops there"});
    report.Stop(read.error_number());
    return;
  }
  if (summary.files.size() > 1)
    report.Summary("binkd logs, read as one: " + Plural(summary.outbound, "session", "sessions") + " made and " +
                   std::to_string(summary.inbound) + " received today, " + std::to_string(summary.named) +
                   " of their addresses named by the nodelist");
  if (!summary.reaches_day)
    report.Problem({"the binkd logs reach back to " + IsoDate(summary.earliest) + " only: the mail pages would "
                        "lack the binkd sessions of " + IsoDate(day.day),
                    "name the older logs too (--binkd-log or LOGTALLY_BINKD_LOG)"});
}

}  // namespace logtally
