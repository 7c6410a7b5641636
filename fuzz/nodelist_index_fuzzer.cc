// NODEINC.RA and NODEIDX.RA: the whole-file parsers over any bytes, and the
// load through the in-memory platform, with each listed nodelist file there
// or not, and each index file present, absent or locked.
//
// Input: byte 0 bit 0 no NODEINC.RA, bit 1 no NODEIDX.RA, bit 2 NODEINC.RA
// locked out, bit 3 NODEIDX.RA locked out; byte 1 which of the first eight
// listed names have no file (bit i for the i-th); bytes 2-3 the length of
// NODEINC.RA, its bytes, then NODEIDX.RA's.

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "nodelist/nodelist_index.h"
#include "support/fake_platform.h"

using namespace logtally;

namespace {

constexpr const char* kDir = "/bbs/RA/NODELIST";

std::string_view Name(const uint8_t* r) {
  return std::string_view(reinterpret_cast<const char*>(r + 1), std::min<size_t>(r[0], 16));
}

// A name the fake file system can hold as one file in the directory.
bool Plain(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find_first_of(std::string_view("/\\:\0", 4)) == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  uint8_t flags = data[0], missing_names = data[1];
  size_t inc_size = std::min<size_t>(size_t(data[2]) | size_t(data[3]) << 8, size - 4);
  std::string inc(reinterpret_cast<const char*>(data + 4), inc_size);
  std::string idx(reinterpret_cast<const char*>(data + 4 + inc_size), size - 4 - inc_size);
  const auto* inc_bytes = reinterpret_cast<const uint8_t*>(inc.data());
  const auto* idx_bytes = reinterpret_cast<const uint8_t*>(idx.data());

  // The parsers alone.
  std::vector<NodeIndexEntry> entries;
  Status parsed = ParseNodeIndex(std::span<const uint8_t>(idx_bytes, idx.size()), &entries);
  size_t records = idx.size() / kNodeIdxRecordSize;
  FUZZ_CHECK(parsed.ok() == (idx.size() % kNodeIdxRecordSize == 0));
  FUZZ_CHECK(entries.size() == records + 1);
  FUZZ_CHECK(entries.back() == NodeIndexEntry{});
  for (size_t i = 0; i < records; ++i) {
    const uint8_t* r = idx_bytes + i * kNodeIdxRecordSize;
    const NodeIndexEntry& e = entries[i];
    FUZZ_CHECK(e.entry_type == r[0] && e.number == uint16_t(r[1] | r[2] << 8));
    FUZZ_CHECK(e.unused == uint16_t(r[3] | r[4] << 8) && e.file_number == r[5]);
    FUZZ_CHECK(uint32_t(e.line_offset) == (uint32_t(r[6]) | uint32_t(r[7]) << 8 |
                                          uint32_t(r[8]) << 16 | uint32_t(r[9]) << 24));
  }
  NodelistFileTable table;
  Status table_parsed =
      ParseNodelistFileTable(std::span<const uint8_t>(inc_bytes, inc.size()), &table);
  size_t names = inc.size() / kNodeIncRecordSize;
  FUZZ_CHECK(table_parsed.ok() == (inc.size() % kNodeIncRecordSize == 0));
  std::vector<std::string> expected_table(257);
  for (size_t i = 0; i < names; ++i)
    expected_table[i % 256 + 1] = ("\\" + std::string(Name(inc_bytes + i * kNodeIncRecordSize))).substr(0, 13);
  for (int k = 0; k <= 257; ++k)
    FUZZ_CHECK(table.Entry(k) == (k >= 1 && k <= 256 ? expected_table[size_t(k)] : ""));

  // The load.
  FakePlatform fake;
  fake.files.drives['C'] = "/bbs";
  fake.files.AddDir(kDir);
  bool have_inc = !(flags & 1), have_idx = !(flags & 2);
  std::string inc_path = std::string(kDir) + "/NODEINC.RA";
  std::string idx_path = std::string(kDir) + "/NODEIDX.RA";
  if (have_inc) {
    fake.files.AddFile(inc_path, inc);
    if (flags & 4) fake.files.Find(inc_path)->locked_for_attempts = 3;
  }
  if (have_idx) {
    fake.files.AddFile(idx_path, idx);
    if (flags & 8) fake.files.Find(idx_path)->locked_for_attempts = 3;
  }
  for (size_t i = 0; i < names; ++i) {
    std::string_view name = Name(inc_bytes + i * kNodeIncRecordSize);
    bool wanted = i >= 8 || !(missing_names & (1 << i));
    std::string path = std::string(kDir) + "/" + std::string(name);
    if (wanted && Plain(name) && !fake.files.Exists(path)) fake.files.AddFile(path, "list");
  }
  // The first listed name that is not a file, as the file system sees it.
  std::optional<std::string> first_missing;
  for (size_t i = 0; i < names && !first_missing; ++i) {
    std::string name(Name(inc_bytes + i * kNodeIncRecordSize));
    if (!fake.files.IsFile("C:\\RA\\NODELIST\\" + name).is_file()) first_missing = name;
  }

  NodelistIndex index;
  Status status = LoadNodelistIndex(fake.platform(), "C:\\RA\\NODELIST", &index);

  auto fatal = [&](int code) { return status.is_fatal() && status.error_number() == code; };
  if (!have_inc) {
    FUZZ_CHECK(fatal(245));
  } else if (flags & 4) {
    FUZZ_CHECK(fatal(247));
  } else if (first_missing) {
    FUZZ_CHECK(fatal(10) && status.file() == *first_missing);
  } else if (!table_parsed.ok()) {
    FUZZ_CHECK(!status.ok() && !status.is_fatal() && status.error_number() == 100);
  } else if (!have_idx) {
    FUZZ_CHECK(fatal(246));
  } else if (flags & 8) {
    FUZZ_CHECK(fatal(248));
  } else if (!parsed.ok()) {
    FUZZ_CHECK(!status.ok() && !status.is_fatal() && status.error_number() == 100);
  } else {
    FUZZ_CHECK(status.ok());
    FUZZ_CHECK(index.entries == entries);
    for (int k = 1; k <= 256; ++k) FUZZ_CHECK(index.files.Entry(k) == table.Entry(k));
  }
  FUZZ_CHECK(fake.files.open_files == 0);
  if (have_inc) FUZZ_CHECK(fake.files.Bytes(inc_path) == inc);
  if (have_idx) FUZZ_CHECK(fake.files.Bytes(idx_path) == idx);
  return 0;
}
