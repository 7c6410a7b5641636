#include "activity/mailer_log.h"

#include "activity/mail_stage.h"

#include <cstring>
#include <memory>

#include "activity/session_fields.h"
#include "base/bbs_file_names.h"
#include "base/record_codec.h"
#include "platform/record_reader.h"
#include "base/decimal_text.h"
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

Status ReadLog(const Platform& platform, std::string_view directory, const Direction& d,
               const SystemNameFunction& lookup) {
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
  std::unique_ptr<InputFile> file;
  if (Status s = OpenWithRetries(platform, path, kMailLogWaitMs, kExitActivityUnusable, &file); !s.ok())
    return s;
  RecordReader reader(*file, d.record_size);
  std::span<const uint8_t> record;
  if (Status s = reader.Next(&record); !s.ok()) {
    // Too short to hold one record: no sessions.
    if (file->Size() < d.record_size) return Status::Ok();
    return s;
  }
  if (record.empty()) return Status::Ok();
  const RecordDate today(FormatToday("yymmdd", platform.clock.Today()));
  for (;;) {
    std::span<const uint8_t> block;
    if (Status s = reader.NextRecords(&block); !s.ok()) return s;
    if (block.empty()) break;
    const size_t size = d.record_size;
    for (size_t at = today.Next(block, 0, size); at < block.size();
         at = today.Next(block, at + size, size)) {
      MailLogRecord fields = DecodeMailLogRecord(block.subspan(at, size));
      MailSessionEntry& entry = d.lists->sessions.emplace_back();
      FormatMailSession(fields, d.outbound, &entry);
      SystemName name;
      if (Status s = lookup(fields.address, &name); !s.ok())
        return s;
      entry.remote_system = name.view();
      d.lists->Count(entry);
    }
  }
  return Status::Ok();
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
  if (Status s = ReadLog(platform, directory_, made, lookup); !s.ok()) return s;
  const Direction received = {kInboundLogName, "DBRIDGE.DL2", "the page of mail calls received",
                              kInboundRecordSize, false, inbound};
  return ReadLog(platform, directory_, received, lookup);
}

Status ReadTodaysMailSessions(const Platform& platform, std::string_view dbridge_directory,
                              const SystemNameFunction& lookup, ActivityLists* lists) {
  DbridgeLogSource source(dbridge_directory);
  MailSource* sources[] = {&source};
  return ReadTodaysMail(platform, sources, lookup, lists);
}

}  // namespace logtally
