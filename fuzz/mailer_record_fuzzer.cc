// The D'Bridge logs: one record to a session entry, and both logs read
// through the in-memory platform with a recording name lookup.
//
// Input: byte 0 bit 0 the single record is inbound, bit 1 no DBRIDGE.DL1,
// bit 2 no DBRIDGE.DL2, bit 3 a scratch file LOGTALLY.$1$ (which the
// reader leaves to the run); bytes 1-2 the
// length of DBRIDGE.DL1 (little-endian), its bytes, then DBRIDGE.DL2's.
// The single record is the first 36 bytes of DBRIDGE.DL1, zeros after a
// short one.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "activity/dbridge_log.h"
#include "fuzz_check.h"
#include "support/fake_platform.h"

using namespace logtally;

namespace {

int16_t I16(const uint8_t* r, size_t at) { return int16_t(uint16_t(r[at] | (r[at + 1] << 8))); }
int32_t I32(const uint8_t* r, size_t at) {
  return int32_t(uint32_t(r[at]) | uint32_t(r[at + 1]) << 8 | uint32_t(r[at + 2]) << 16 |
                 uint32_t(r[at + 3]) << 24);
}
std::string Text(const uint8_t* r, size_t at, size_t capacity) {
  return std::string(reinterpret_cast<const char*>(r + at + 1), std::min<size_t>(r[at], capacity));
}

// The address and duration texts as the log's readers write them.
std::string ReferenceAddress(const uint8_t* r, bool outbound) {
  auto number = [&](size_t at, bool absolute) {
    int value = I16(r, at);
    return std::to_string(absolute ? std::abs(value) : value);
  };
  std::string text = number(12, outbound) + ":" + number(14, outbound) + "/" + number(16, outbound);
  if (I16(r, 18) != 0) text += "." + number(18, false);
  return text;
}

std::string TwoDigits(unsigned value) {
  std::string text = std::to_string(value);
  return value < 10 ? "0" + text : text;
}

std::string ReferenceDuration(int32_t s) {
  unsigned minutes = uint16_t(uint32_t(s / 60) & 0xFFFF);
  unsigned seconds = uint16_t(uint32_t(s % 60) & 0xFFFF);
  return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60) + "." + TwoDigits(seconds);
}

std::string PadLeft10(int32_t value) {
  std::string text = std::to_string(value);
  if (text.size() < 10) text.insert(0, 10 - text.size(), ' ');
  return text.substr(0, 10);
}

void CheckEntry(const MailSessionEntry& e, const uint8_t* r, bool outbound) {
  std::string address = ReferenceAddress(r, outbound);
  address.resize(14, ' ');
  FUZZ_CHECK(e.address == address.substr(0, 14));
  FUZZ_CHECK(e.duration == ReferenceDuration(I32(r, 28)).substr(0, 8));
  // The time as hh:mm, shorter for a shorter text, control bytes blanked
  // (the text is shown to callers).
  std::string time = Text(r, 7, 4);
  time = time.substr(0, 2) + ":" + (time.size() > 2 ? time.substr(2, 2) : "");
  for (char& c : time)
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) c = ' ';
  FUZZ_CHECK(e.time == time);
  FUZZ_CHECK(e.sent == PadLeft10(I32(r, 20)));
  FUZZ_CHECK(e.received == PadLeft10(I32(r, 24)));
}


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  uint8_t flags = data[0];
  size_t dl1_size = std::min<size_t>(size_t(data[1]) | size_t(data[2]) << 8, size - 3);
  std::string dl1(reinterpret_cast<const char*>(data + 3), dl1_size);
  std::string dl2(reinterpret_cast<const char*>(data + 3 + dl1_size), size - 3 - dl1_size);

  // One record alone.
  std::vector<uint8_t> record(36, 0);
  std::copy_n(dl1.begin(), std::min<size_t>(dl1.size(), 36), record.begin());
  bool inbound = flags & 1;
  MailLogRecord decoded = DecodeMailLogRecord(
      std::span<const uint8_t>(record.data(), inbound ? kInboundRecordSize : kOutboundRecordSize));
  FUZZ_CHECK(decoded.date == Text(record.data(), 0, 6) && decoded.time == Text(record.data(), 7, 4));
  MailSessionEntry single;
  FormatMailSession(decoded, !inbound, &single);
  CheckEntry(single, record.data(), !inbound);

  // Both logs, read.
  FakePlatform fake;
  fake.files.drives['C'] = "/bbs";
  fake.files.AddDir("/bbs/DB");
  bool have_dl1 = !(flags & 2), have_dl2 = !(flags & 4);
  if (have_dl1) fake.files.AddFile("/bbs/DB/DBRIDGE.DL1", dl1);
  if (have_dl2) fake.files.AddFile("/bbs/DB/DBRIDGE.DL2", dl2);
  if (flags & 8) fake.files.AddFile("/cwd/LOGTALLY.$1$", "scratch");
  std::vector<FidoAddress> calls;
  SystemNameFunction lookup = [&](const FidoAddress& address, SystemName* name) {
    calls.push_back(address);
    *name = "System " + std::to_string(calls.size());
    return Status::Ok();
  };
  ActivityLists lists;
  Status status = ReadTodaysMailSessions(fake.platform(), "C:\\DB\\", lookup, &lists);

  // What the logs hold: records after the first, dated today, in order; a
  // log that ends in a piece of a record is a read failure at that point.
  const std::string today = "261222";
  std::vector<FidoAddress> expected_calls;
  bool failed = false;
  struct Totals {
    uint32_t count = 0;
    uint32_t seconds = 0, sent = 0, received = 0;
  } totals[2];
  std::vector<const uint8_t*> kept[2];
  for (int direction = 0; direction < 2 && !failed; ++direction) {
    const std::string& log = direction == 0 ? dl1 : dl2;
    bool present = direction == 0 ? have_dl1 : have_dl2;
    size_t record_size = direction == 0 ? kOutboundRecordSize : kInboundRecordSize;
    if (!present || log.size() < record_size) continue;
    const auto* bytes = reinterpret_cast<const uint8_t*>(log.data());
    for (size_t at = record_size; at + record_size <= log.size(); at += record_size) {
      const uint8_t* r = bytes + at;
      if (Text(r, 0, 6) != today) continue;
      expected_calls.push_back({I16(r, 12), I16(r, 14), I16(r, 16), I16(r, 18)});
      kept[direction].push_back(r);
      Totals& t = totals[direction];
      ++t.count;
      t.seconds += uint32_t(I32(r, 28));
      t.sent += uint32_t(I32(r, 20));
      t.received += uint32_t(I32(r, 24));
    }
    if (log.size() % record_size != 0) failed = true;
  }
  if (failed) {
    FUZZ_CHECK(!status.ok() && !status.is_fatal() && status.error_number() == 100);
  } else {
    FUZZ_CHECK(status.ok());
    FUZZ_CHECK(lists.outbound.count == totals[0].count && lists.inbound.count == totals[1].count);
    FUZZ_CHECK(lists.outbound.sessions.size() == totals[0].count);
    FUZZ_CHECK(lists.inbound.sessions.size() == totals[1].count);
    FUZZ_CHECK(uint32_t(lists.outbound.seconds) == totals[0].seconds);
    FUZZ_CHECK(uint32_t(lists.outbound.sent) == totals[0].sent);
    FUZZ_CHECK(uint32_t(lists.outbound.received) == totals[0].received);
    FUZZ_CHECK(uint32_t(lists.inbound.seconds) == totals[1].seconds);
    FUZZ_CHECK(uint32_t(lists.inbound.sent) == totals[1].sent);
    FUZZ_CHECK(uint32_t(lists.inbound.received) == totals[1].received);
    FUZZ_CHECK(fake.files.Exists("/cwd/LOGTALLY.$1$") == ((flags & 8) != 0));
    for (int direction = 0; direction < 2; ++direction) {
      const auto& list = direction == 0 ? lists.outbound.sessions : lists.inbound.sessions;
      for (size_t i = 0; i < kept[direction].size(); ++i) {
        CheckEntry(list[i], kept[direction][i], direction == 0);
        FUZZ_CHECK(list[i].remote_system.view().substr(0, 7) == "System ");
      }
    }
    // Every session kept was looked up once, in file order, as stored.
    FUZZ_CHECK(calls.size() == expected_calls.size());
    for (size_t i = 0; i < calls.size(); ++i)
      FUZZ_CHECK(calls[i] == expected_calls[i]);
  }
  FUZZ_CHECK(fake.files.open_files == 0);
  if (have_dl1) FUZZ_CHECK(fake.files.Bytes("/bbs/DB/DBRIDGE.DL1") == dl1);
  if (have_dl2) FUZZ_CHECK(fake.files.Bytes("/bbs/DB/DBRIDGE.DL2") == dl2);
  return 0;
}
