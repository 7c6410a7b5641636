// LASTCALL.BBS: one record to a caller entry, and the whole file read
// through the in-memory platform.
//
// Input: byte 0 exclude_sysop, byte 1 the sysop name's length n, then n
// bytes of name, then the file's bytes (any length); the first record is
// also given to CallerFromRecord alone, whole or cut short.

#include <cstdint>
#include <string>

#include "activity/caller_log.h"
#include "fuzz_check.h"
#include "support/fake_platform.h"

using namespace logtally;

namespace {

bool Displayable(std::string_view text) {
  for (char c : text)
    if (uint8_t(c) < 0x20 || uint8_t(c) == 0x7F) return false;
  return true;
}

std::string_view Trimmed(std::string_view text) {
  size_t end = text.find_last_not_of(' ');
  return text.substr(0, end == std::string_view::npos ? 0 : end + 1);
}

void CheckEntry(const CallerEntry& e, const uint8_t* r) {
  // Every column its width, whatever the record held.
  FUZZ_CHECK(e.line.size() == 3 && e.name.size() == 21 && e.location.size() == 21);
  FUZZ_CHECK(e.baud_rate.size() == 6 && e.times.size() == 4);
  FUZZ_CHECK(e.log_on.size() <= 5 && e.log_off.size() <= 5);
  FUZZ_CHECK(e.log_on.size() == std::min<size_t>(r[105], 5));
  FUZZ_CHECK(e.log_off.size() == std::min<size_t>(r[111], 5));
  for (std::string_view text : {e.line.view(), e.name.view(), e.location.view(), e.baud_rate.view(),
                                e.times.view(), e.log_on.view(), e.log_off.view()})
    FUZZ_CHECK(Displayable(text));
  FUZZ_CHECK(Trimmed(e.line) == std::to_string(r[0]));
  uint16_t speed = uint16_t(r[99] | (r[100] << 8));
  if (speed == 0) FUZZ_CHECK(e.baud_rate == "Local ");
  else FUZZ_CHECK(Trimmed(e.baud_rate) == std::to_string(speed));
  int32_t times = int32_t(uint32_t(r[101]) | uint32_t(r[102]) << 8 | uint32_t(r[103]) << 16 |
                          uint32_t(r[104]) << 24);
  FUZZ_CHECK(std::to_string(times).compare(0, 4, Trimmed(e.times)) == 0);
  // The name's bytes, from inside its field only.
  size_t length = std::min<size_t>(r[1], 35);
  for (size_t i = 0; i < 21; ++i) {
    char expected = i < length ? char(r[2 + i]) : ' ';
    if (uint8_t(expected) < 0x20 || uint8_t(expected) == 0x7F) expected = ' ';
    FUZZ_CHECK(e.name.view()[i] == expected);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  uint8_t exclude = data[0];
  size_t sysop_length = std::min<size_t>(data[1], size - 2);
  std::string sysop(reinterpret_cast<const char*>(data + 2), sysop_length);
  std::string file(reinterpret_cast<const char*>(data + 2 + sysop_length), size - 2 - sysop_length);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());

  size_t kept_expected = 0;
  for (size_t at = 0; at + kLastCallRecordSize <= file.size(); at += kLastCallRecordSize) {
    std::span<const uint8_t> record(bytes + at, kLastCallRecordSize);
    std::optional<CallerEntry> entry = CallerFromRecord(record, sysop, exclude);
    // A short piece is never a record.
    FUZZ_CHECK(!CallerFromRecord(record.first(kLastCallRecordSize - 1), sysop, exclude));
    std::string_view name(reinterpret_cast<const char*>(bytes + at + 2),
                          std::min<size_t>(bytes[at + 1], 35));
    bool hidden = bytes[at + 117] & 1;
    bool keep = !hidden && (exclude == 0 || (exclude == 1 && name != sysop));
    FUZZ_CHECK(entry.has_value() == keep);
    if (entry) {
      CheckEntry(*entry, bytes + at);
      ++kept_expected;
    }
  }

  FakePlatform fake;
  fake.files.drives['C'] = "/bbs";
  fake.files.AddFile("/bbs/RA/LASTCALL.BBS", file);
  ActivityLists lists;
  Status status = ReadTodaysCallers(fake.platform(), "C:\\RA", sysop, exclude, &lists);
  if (file.size() % kLastCallRecordSize == 0) {
    FUZZ_CHECK(status.ok());
    FUZZ_CHECK(lists.caller_count == kept_expected && lists.callers.size() == kept_expected);
  } else {
    FUZZ_CHECK(!status.ok() && !status.is_fatal() && status.error_number() == 100);
    FUZZ_CHECK(lists.caller_count == kept_expected);
  }
  FUZZ_CHECK(fake.files.open_files == 0);
  FUZZ_CHECK(fake.files.Bytes("/bbs/RA/LASTCALL.BBS") == file);
  return 0;
}
