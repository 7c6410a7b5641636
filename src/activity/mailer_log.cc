#include "activity/mailer_log.h"

#include "activity/mail_stage.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "activity/session_fields.h"
#include "base/bbs_file_names.h"
#include "base/record_codec.h"
#include "platform/record_reader.h"
#include "base/decimal_text.h"
#include "base/side_by_side.h"
#include "base/text_helpers.h"
#include "platform/open_with_retries.h"

namespace logtally {

namespace {

// Today's date as a record's first bytes hold it: a length byte of 6 or
// more (above 6 taken as 6) and the six characters "yymmdd".
class RecordDate {
 public:
  // `yymmdd` is today's date as FormatToday makes it: six characters.
  explicit RecordDate(std::string_view yymmdd) { std::memcpy(date_, yymmdd.data(), 6); }
  // `record` holds at least 7 bytes.
  bool Matches(const uint8_t* record) const {
    return record[0] >= 6 && std::memcmp(record + 1, date_, 6) == 0;
  }
  // The offset of the first record dated today at `at` or after it in
  // `block` (whole records of `record_size` bytes), or the block's size.
  size_t Next(std::span<const uint8_t> block, size_t at, size_t record_size) const {
    while (at < block.size() && !Matches(block.data() + at)) at += record_size;
    return at;
  }

 private:
  char date_[6];
};

int32_t Absolute(int16_t value) { return value < 0 ? -int32_t(value) : value; }

struct Direction {
  std::string_view file_name;
  std::string_view log_name;  // for messages
  std::string_view page;      // the report page it fills, for messages
  size_t record_size;
  bool outbound;
  MailSessionLists* lists;
};

// One log from its opening to its names: the open file past its first
// record, today's date as its records hold it, and what its reading left.
struct OpenLog {
  std::unique_ptr<InputFile> file;
  std::unique_ptr<RecordReader> reader;
  std::optional<RecordDate> today;  // none: nothing to read
  // The address of each session listed, for its name, and how many of
  // them have their names.
  std::vector<FidoAddress> addresses;
  size_t named = 0;
  // How the reading of the records ended (or a lookup, where the names
  // are looked up as the records are read).
  Status read;
};

// Whether the names can be looked up in the threads that read the logs:
// not known until the lookup has read the nodelist.
class NamesInThreads {
 public:
  void Decide(bool yes) { yes_.store(yes, std::memory_order_release); }
  bool YesNow() const { return yes_.load(std::memory_order_acquire); }

 private:
  std::atomic<bool> yes_{false};
};

// Finds and opens the log and passes over its first record; today's date
// is taken then. An absent log or one shorter than a record leaves
// log->today empty.
Status OpenLogFile(const Platform& platform, std::string_view directory, const Direction& d, OpenLog* log) {
  std::string path = std::string(directory) + std::string(d.file_name);
  FileState state = platform.files.IsFile(path);
  if (state.failed()) return state.status();
  if (state.absent()) {
    HostLocation where = platform.files.Locate(path);
    if (!where.absent_directory.empty())
      Warn(platform, "the D'Bridge directory " + where.absent_directory +
                         " does not exist: the mail pages are empty; set DB to the directory of DBRIDGE.DL1 "
                         "and DBRIDGE.DL2");
    else if (!state.status().ok())
      Warn(platform, state.status().message() + ": " + std::string(d.page) +
                         " is empty unless the log is spelt " + std::string(d.file_name) +
                         "; let the user of the run read the D'Bridge directory");
    else
      Warn(platform, "no " + std::string(d.log_name) + " at " + where.host_path + ": " + std::string(d.page) +
                         " is empty; set DB to the directory of D'Bridge's logs");
    return Status::Ok();
  }
  if (Status s = OpenWithRetries(platform, path, kMailLogWaitMs, kExitActivityUnusable, &log->file); !s.ok())
    return s;
  log->reader = std::make_unique<RecordReader>(*log->file, d.record_size);
  std::span<const uint8_t> record;
  if (Status s = log->reader->Next(&record); !s.ok()) {
    // Too short to hold one record: no sessions.
    if (log->file->Size() < d.record_size) return Status::Ok();
    return s;
  }
  if (record.empty()) return Status::Ok();
  log->today.emplace(FormatToday("yymmdd", platform.clock.Today()));
  return Status::Ok();
}

// The system's name of each session listed and not yet named, in file
// order, with the counts and totals. The names are asked for a batch at a
// time.
Status NameListed(const Direction& d, OpenLog* log, const SystemNameFunction& lookup) {
  constexpr size_t kBatch = 256;
  std::array<SystemName, kBatch> names;
  std::span<const FidoAddress> addresses = log->addresses;
  auto entry = d.lists->sessions.begin() + std::ptrdiff_t(log->named);
  while (log->named < addresses.size()) {
    size_t batch = std::min(kBatch, addresses.size() - log->named);
    if (Status s = lookup(addresses.subspan(log->named, batch), std::span(names).first(batch)); !s.ok())
      return s;
    for (size_t i = 0; i < batch; ++i, ++entry) {
      entry->remote_system = names[i].view();
      d.lists->Count(*entry);
    }
    log->named += batch;
  }
  return Status::Ok();
}

// Lists every record of today with all its fields but the system's name,
// and keeps its address. Touches nothing but the log and its lists, so
// that the two logs can be read at the same time; where `in_threads` says
// yes, the names are looked up here too, each block's while its entries
// are fresh in the processor's cache.
void ScanLog(const Direction& d, OpenLog* log, const SystemNameFunction* lookup = nullptr,
             NamesInThreads* in_threads = nullptr) {
  if (!log->today) return;
  const RecordDate& today = *log->today;
  const size_t size = d.record_size;
  for (;;) {
    std::span<const uint8_t> block;
    if (Status s = log->reader->NextRecords(&block); !s.ok()) {
      log->read = s;
      break;
    }
    if (block.empty()) break;
    for (size_t at = today.Next(block, 0, size); at < block.size(); at = today.Next(block, at + size, size)) {
      MailLogRecord fields = DecodeMailLogRecord(block.subspan(at, size));
      FormatMailSession(fields, d.outbound, &d.lists->sessions.emplace_back());
      log->addresses.push_back(fields.address);
    }
    if (in_threads != nullptr && in_threads->YesNow())
      if (Status s = NameListed(d, log, *lookup); !s.ok()) {
        log->read = s;
        return;
      }
  }
  // Not known yet, the rest is left to the names after the reading.
  if (in_threads != nullptr && in_threads->YesNow())
    if (Status s = NameListed(d, log, *lookup); !s.ok()) log->read = s;
}

// The names of the sessions not yet named, then how the reading ended. A
// lookup fails only for a session before any failed read, so the first
// failure is the one the records meet in file order.
Status NameSessions(const Direction& d, OpenLog* log, const SystemNameFunction& lookup) {
  if (Status s = NameListed(d, log, lookup); !s.ok()) return s;
  log->file.reset();
  return log->read;
}

}  // namespace

MailLogRecord DecodeMailLogRecord(std::span<const uint8_t> record) {
  MailLogRecord r;
  r.date = DecodeText(record, 0, 6);
  r.time = DecodeText(record, 7, 4);
  r.address.zone = DecodeI16(record, 12);
  r.address.net = DecodeI16(record, 14);
  r.address.node = DecodeI16(record, 16);
  r.address.point = DecodeI16(record, 18);
  r.sent = DecodeI32(record, 20);
  r.received = DecodeI32(record, 24);
  r.seconds = DecodeI32(record, 28);
  return r;
}

namespace {

char* AddressDigits(char* out, const FidoAddress& a, bool outbound) {
  out = WriteDecimal(out, outbound ? Absolute(a.zone) : a.zone);
  *out++ = ':';
  out = WriteDecimal(out, outbound ? Absolute(a.net) : a.net);
  *out++ = '/';
  out = WriteDecimal(out, outbound ? Absolute(a.node) : a.node);
  if (a.point != 0) {
    *out++ = '.';
    out = WriteDecimal(out, a.point);
  }
  return out;
}

// "hhmm" as seconds after midnight; 0 for anything else.
uint32_t StartSecond(std::string_view hhmm) {
  if (hhmm.size() != 4) return 0;
  for (char c : hhmm)
    if (c < '0' || c > '9') return 0;
  uint32_t hours = uint32_t(hhmm[0] - '0') * 10 + uint32_t(hhmm[1] - '0');
  uint32_t minutes = uint32_t(hhmm[2] - '0') * 10 + uint32_t(hhmm[3] - '0');
  if (hours > 23 || minutes > 59) return 0;
  return hours * 3600 + minutes * 60;
}

}  // namespace

void FormatMailSession(const MailLogRecord& r, bool outbound, MailSessionEntry* entry) {
  // Address: padded with blanks to 14, then cut to 14.
  char address[40];
  char* end = AddressDigits(address, r.address, outbound);
  SetPaddedRight(std::string_view(address, size_t(end - address)), &entry->address);
  // Time: characters 1 and 2, ":", characters 3 and 4; control bytes blanked.
  char time[5];
  size_t n = 0;
  for (size_t i = 0; i < r.time.size() && i < 2; ++i) time[n++] = r.time[i];
  time[n++] = ':';
  for (size_t i = 2; i < r.time.size() && i < 4; ++i) time[n++] = r.time[i];
  for (size_t i = 0; i < n; ++i) time[i] = BlankControl(time[i]);
  entry->time = std::string_view(time, n);
  SetDuration(r.seconds, &entry->duration);  // cut to 8
  SetPaddedNumber(r.received, &entry->received);
  SetPaddedNumber(r.sent, &entry->sent);
  entry->start_second = StartSecond(r.time);
  entry->seconds = r.seconds;
  entry->sent_bytes = r.sent;
  entry->received_bytes = r.received;
}

Status DbridgeLogSource::ReadToday(const Platform& platform, const SystemNameFunction& lookup,
                                   MailSessionLists* outbound, MailSessionLists* inbound) {
  const Direction made = {kOutboundLogName, "DBRIDGE.DL1", "the page of mail calls made", kOutboundRecordSize,
                          true, outbound};
  const Direction received = {kInboundLogName, "DBRIDGE.DL2", "the page of mail calls received",
                              kInboundRecordSize, false, inbound};
  OpenLog made_log, received_log;
  if (Status s = OpenLogFile(platform, directory_, made, &made_log); !s.ok()) return s;
  const bool both_large = made_log.today && made_log.file->Size() >= side_by_side_bytes_;
  if (!both_large) {
    // One log after the other, as a small day's are read.
    ScanLog(made, &made_log);
    if (Status s = NameSessions(made, &made_log, lookup); !s.ok()) return s;
    if (Status s = OpenLogFile(platform, directory_, received, &received_log); !s.ok()) return s;
    ScanLog(received, &received_log);
    return NameSessions(received, &received_log, lookup);
  }
  // A large log: the other one is opened now, its warnings held back so
  // that they come after those of the first log's names, and the two are
  // read side by side when it is large too. The nodelist is read
  // meanwhile, and where every file of it is held whole, the names are
  // looked up in the reading threads as well.
  Warnings held_back;
  const Platform holding{platform.env, platform.files, platform.clock, platform.console, &held_back};
  Status received_open = OpenLogFile(holding, directory_, received, &received_log);
  const bool side_by_side = received_open.ok() && received_log.today &&
                            received_log.file->Size() >= side_by_side_bytes_;
  if (side_by_side) {
    // The second log in a thread of its own, the first in this one, once
    // the nodelist is read (its memory then taken again by the first
    // log's list).
    NamesInThreads in_threads;
    SideBySide reading(true);
    reading.Start([&] { ScanLog(received, &received_log, &lookup, &in_threads); });
    in_threads.Decide(lookup.PrepareForThreads());
    ScanLog(made, &made_log, &lookup, &in_threads);
  } else {
    ScanLog(made, &made_log);
  }
  if (Status s = NameSessions(made, &made_log, lookup); !s.ok()) return s;
  for (const std::string& line : held_back.lines()) Warn(platform, line);
  if (!received_open.ok()) return received_open;
  if (!side_by_side) ScanLog(received, &received_log);
  return NameSessions(received, &received_log, lookup);
}

Status ReadTodaysMailSessions(const Platform& platform, std::string_view dbridge_directory,
                              const SystemNameFunction& lookup, ActivityLists* lists) {
  DbridgeLogSource source(dbridge_directory);
  MailSource* sources[] = {&source};
  return ReadTodaysMail(platform, sources, lookup, lists);
}

}  // namespace logtally
