#include "activity/caller_log.h"

#include <memory>
#include <string>

#include "platform/record_codec.h"
#include "platform/record_reader.h"
#include "report/text_helpers.h"
#include "run/open_with_retries.h"

namespace logtally {

namespace {

// Offsets and capacities of the fields read from a record.
constexpr size_t kLineAt = 0;
constexpr size_t kNameAt = 1;
constexpr size_t kNameCapacity = 35;
constexpr size_t kLocationAt = 73;
constexpr size_t kLocationCapacity = 25;
constexpr size_t kSpeedAt = 99;
constexpr size_t kTimesAt = 101;
constexpr size_t kLogOnAt = 105;
constexpr size_t kLogOffAt = 111;
constexpr size_t kTimeCapacity = 5;
constexpr size_t kAttributeAt = 117;
constexpr uint8_t kHiddenCaller = 0x01;

// The text with every control byte (0x00 to 0x1F, 0x7F) made a blank.
std::string Displayable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return out;
}

}  // namespace

std::optional<CallerEntry> CallerFromRecord(std::span<const uint8_t> record,
                                            std::string_view sysop_name, uint8_t exclude_sysop) {
  if (record.size() < kLastCallRecordSize) return std::nullopt;
  if (DecodeU8(record, kAttributeAt) & kHiddenCaller) return std::nullopt;

  std::string_view name = DecodeText(record, kNameAt, kNameCapacity);
  if (exclude_sysop == 1 && name == sysop_name) return std::nullopt;
  if (exclude_sysop != 0 && exclude_sysop != 1) return std::nullopt;

  CallerEntry entry;
  entry.Line = PadRight(LongToText(DecodeU8(record, kLineAt)), 3);
  entry.Name = PadRight(Displayable(name), 21);
  entry.Location = PadRight(Displayable(DecodeText(record, kLocationAt, kLocationCapacity)), 21);
  uint16_t speed = DecodeU16(record, kSpeedAt);
  entry.BaudRate = speed == 0 ? std::string("Local  ") : PadRight(LongToText(speed), 6);
  entry.Times = PadRight(LongToText(DecodeI32(record, kTimesAt)), 4);
  entry.LogOn = Displayable(DecodeText(record, kLogOnAt, kTimeCapacity));
  entry.LogOff = Displayable(DecodeText(record, kLogOffAt, kTimeCapacity));
  return entry;
}

Status ReadTodaysCallers(const Platform& platform, std::string_view last_call_path,
                         std::string_view sysop_name, uint8_t exclude_sysop, ActivityLists* lists) {
  lists->Callers.StartList();
  lists->CallerCount = 0;

  std::string path(last_call_path);
  path += '\\';
  path += kLastCallName;
  if (!platform.files.IsFile(path)) return Status::Ok();

  std::unique_ptr<InputFile> file;
  if (Status s = OpenWithRetries(platform, path, kLastCallWaitMs, kLastCallFatal, &file); !s.ok())
    return s;

  RecordReader reader(*file, kLastCallRecordSize);
  for (;;) {
    std::span<const uint8_t> record;
    if (Status s = reader.Next(&record); !s.ok()) return s;
    if (record.empty()) break;
    std::optional<CallerEntry> entry = CallerFromRecord(record, sysop_name, exclude_sysop);
    if (!entry) continue;
    lists->Callers.AppendEntry() = *entry;
    ++lists->CallerCount;
  }
  lists->Callers.FinishList();
  return Status::Ok();
}

}  // namespace logtally
