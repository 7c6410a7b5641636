// CONFIG.RA: the record parser over any record, and the whole read through
// the in-memory platform with a file of any size, locked for a few attempts
// or replaced by a directory.
//
// Input: byte 0 bits 0-2 the attempts for which the file is locked (0 to 7),
// bit 3 a directory in the file's place, bit 4 the lower-case name
// "config.ra"; bytes 1-2 the file size (little-endian, up to 65535); the rest
// the file's bytes, repeated to fill the size.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "run/ra_config.h"
#include "support/fake_platform.h"

using namespace logtally;

namespace {

// The field as the record holds it: the length byte, at most 255.
std::string Field(const std::vector<uint8_t>& record, size_t at) {
  return std::string(reinterpret_cast<const char*>(record.data() + at + 1), record[at]);
}

void CheckParse(const std::vector<uint8_t>& record) {
  RaConfig config = ParseConfigRecord(record);
  FUZZ_CHECK(config.report_path == Field(record, 812));
  FUZZ_CHECK(config.nodelist_path == Field(record, 934));
  FUZZ_CHECK(config.last_call_path == Field(record, 1056));
  FUZZ_CHECK(config.system_name == Field(record, 1258));
  FUZZ_CHECK(config.sysop_name == Field(record, 1374));
  FUZZ_CHECK(config.exclude_sysop == record[1490]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  int locked = data[0] & 7;
  bool directory = (data[0] & 8) != 0;
  bool lower_case = (data[0] & 16) != 0;
  size_t file_size = size_t(data[1]) | (size_t(data[2]) << 8);
  std::string bytes;
  if (size > 3) {
    bytes.reserve(file_size);
    while (bytes.size() < file_size)
      bytes.append(reinterpret_cast<const char*>(data + 3),
                   std::min(size - 3, file_size - bytes.size()));
  } else {
    bytes.assign(file_size, '\0');
  }

  // The parser alone, on the file's first record (zeros after a short file).
  std::vector<uint8_t> record(kConfigRecordSize, 0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), record.size()), record.begin());
  CheckParse(record);

  FakePlatform fake;
  fake.files.drives['C'] = "/bbs";
  std::string host = lower_case ? "/bbs/RA/config.ra" : "/bbs/RA/CONFIG.RA";
  if (directory) {
    fake.files.AddDir(host);
  } else {
    fake.files.AddFile(host, bytes);
    fake.files.Find(host)->locked_for_attempts = locked;
  }

  RaConfig config;
  Status status = ReadConfiguration(fake.platform(), "C:\\RA\\", &config);

  bool opens = !directory && locked < 3;
  bool whole = bytes.size() >= kConfigRecordSize;
  if (opens && whole) {
    FUZZ_CHECK(status.ok());
    RaConfig expected = ParseConfigRecord(record);
    FUZZ_CHECK(config.report_path == expected.report_path);
    FUZZ_CHECK(config.nodelist_path == expected.nodelist_path);
    FUZZ_CHECK(config.sysop_name == expected.sysop_name);
    FUZZ_CHECK(fake.clock.sleeps_ms.size() == size_t(locked));
  } else {
    FUZZ_CHECK(status.is_fatal() && status.error_number() == 244);
    // A short file costs no wait; a file that never opens costs three.
    FUZZ_CHECK(fake.clock.sleeps_ms.size() == (opens ? size_t(locked) : 3u));
  }
  for (int ms : fake.clock.sleeps_ms) FUZZ_CHECK(ms == 250);
  FUZZ_CHECK(fake.files.open_files == 0);
  if (!directory) FUZZ_CHECK(fake.files.Bytes(host) == bytes);
  FUZZ_CHECK(fake.files.created.empty() && fake.files.removed.empty());
  return 0;
}
