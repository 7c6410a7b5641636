#include "activity/mailer_log.h"

#include <memory>

#include "platform/record_codec.h"
#include "platform/record_reader.h"
#include "report/text_helpers.h"
#include "run/open_with_retries.h"

namespace logtally {

namespace {

// Two digits at least: "0" before a value below 10.
std::string TwoDigits(uint16_t value) {
  std::string text = LongToText(value);
  return value < 10 ? "0" + text : text;
}

// Text from a record goes to the bulletin with its control bytes as blanks.
std::string Blanked(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

int32_t Absolute(int16_t value) { return value < 0 ? -int32_t(value) : value; }

struct Direction {
  std::string_view file_name;
  size_t record_size;
  bool outbound;
  ActivityList<MailSessionEntry>* list;
  uint32_t* count;
  int32_t* seconds;
  int32_t* sent;
  int32_t* received;
};

Status ReadLog(const Platform& platform, std::string_view directory, const Direction& d,
               const SystemNameFunction& lookup) {
  d.list->StartList();
  std::string path = std::string(directory) + std::string(d.file_name);
  if (!platform.files.IsFile(path)) return Status::Ok();
  std::unique_ptr<InputFile> file;
  if (Status s = OpenWithRetries(platform, path, kMailLogWaitMs, kMailLogFatal, &file); !s.ok())
    return s;
  RecordReader reader(*file, d.record_size);
  std::span<const uint8_t> record;
  if (Status s = reader.Next(&record); !s.ok()) {
    // Too short to hold one record: no sessions.
    if (file->Size() < d.record_size) return Status::Ok();
    return s;
  }
  if (record.empty()) return Status::Ok();
  const std::string today = FormatToday("yymmdd", platform.clock.Today());
  for (;;) {
    if (Status s = reader.Next(&record); !s.ok()) return s;
    if (record.empty()) break;
    MailLogRecord fields = DecodeMailLogRecord(record);
    if (fields.date != today) continue;
    MailSessionEntry& entry = d.list->AppendEntry();
    FormatMailSession(fields, d.outbound, &entry);
    SystemName name;
    if (Status s = lookup(fields.zone, fields.net, fields.node, fields.point, &name); !s.ok())
      return s;
    entry.RemoteSystem = name.view();
    AddWrapping(*d.seconds, fields.seconds);
    AddWrapping(*d.sent, fields.sent);
    AddWrapping(*d.received, fields.received);
    ++*d.count;
  }
  d.list->FinishList();
  return Status::Ok();
}

}  // namespace

MailLogRecord DecodeMailLogRecord(std::span<const uint8_t> record) {
  MailLogRecord r;
  r.date = DecodeText(record, 0, 6);
  r.time = DecodeText(record, 7, 4);
  r.zone = DecodeI16(record, 12);
  r.net = DecodeI16(record, 14);
  r.node = DecodeI16(record, 16);
  r.point = DecodeI16(record, 18);
  r.sent = DecodeI32(record, 20);
  r.received = DecodeI32(record, 24);
  r.seconds = DecodeI32(record, 28);
  return r;
}

std::string DurationText(int32_t seconds) {
  uint16_t minutes_total = uint16_t(uint32_t(seconds / 60));
  uint16_t rest = uint16_t(uint32_t(seconds % 60));
  return TwoDigits(uint16_t(minutes_total / 60)) + ":" + TwoDigits(uint16_t(minutes_total % 60)) +
         "." + TwoDigits(rest);
}

std::string AddressText(const MailLogRecord& r, bool outbound) {
  std::string text;
  if (outbound) {
    text = LongToText(Absolute(r.zone)) + ":" + LongToText(Absolute(r.net)) + "/" +
           LongToText(Absolute(r.node));
  } else {
    text = LongToText(r.zone) + ":" + LongToText(r.net) + "/" + LongToText(r.node);
  }
  if (r.point != 0) text += "." + LongToText(r.point);
  return text;
}

void FormatMailSession(const MailLogRecord& r, bool outbound, MailSessionEntry* entry) {
  entry->Address = PadRight(AddressText(r, outbound), 14);
  std::string time(r.time.substr(0, 2));
  time += ':';
  if (r.time.size() > 2) time += r.time.substr(2, 2);
  entry->Time = Blanked(time);
  entry->Duration = DurationText(r.seconds);
  entry->Received = PadLeft(LongToText(r.received), 10);
  entry->Sent = PadLeft(LongToText(r.sent), 10);
}

Status ReadTodaysMailSessions(const Platform& platform, std::string_view dbridge_directory,
                              const SystemNameFunction& lookup, ActivityLists* lists) {
  lists->OutboundCount = 0;
  lists->InboundCount = 0;
  lists->OutboundSeconds = lists->OutboundSent = lists->OutboundReceived = 0;
  const Direction outbound = {"Dbridge.Dl1",           kOutboundRecordSize,    true,
                              &lists->OutboundSessions, &lists->OutboundCount, &lists->OutboundSeconds,
                              &lists->OutboundSent,     &lists->OutboundReceived};
  if (Status s = ReadLog(platform, dbridge_directory, outbound, lookup); !s.ok()) return s;

  lists->InboundSeconds = lists->InboundSent = lists->InboundReceived = 0;
  const Direction inbound = {"Dbridge.Dl2",          kInboundRecordSize,    false,
                             &lists->InboundSessions, &lists->InboundCount, &lists->InboundSeconds,
                             &lists->InboundSent,     &lists->InboundReceived};
  if (Status s = ReadLog(platform, dbridge_directory, inbound, lookup); !s.ok()) return s;

  if (platform.files.IsFile(kScratchFileName)) (void)platform.files.Remove(kScratchFileName);
  return Status::Ok();
}

}  // namespace logtally
