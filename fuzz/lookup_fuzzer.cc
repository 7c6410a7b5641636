// LookupSystemName over any node index and any nodelist bytes, compared
// with the plain walk (tests/support/literal_lookup.h) address by address,
// with the nodelists held whole and read from the disk.
//
// Input: byte 0 bit 0 nodelists always read from the file (no whole-file
// copy), bit 1 NODELIST.002 removed after the index is loaded; byte 1 the
// number of addresses, then 8 bytes each: a mode byte (bit 0: zone and net
// from index entry number byte 1, the point the mode's upper bits), the
// entry number, zone, net and node (16-bit little-endian; zone and net
// ignored in mode 1); then NODEIDX.RA's length (16-bit) and bytes, then
// NODELIST.001's length and bytes, then NODELIST.002's bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "bbs_records.h"
#include "fuzz_check.h"
#include "nodelist/nodelist_index.h"
#include "nodelist/system_name_lookup.h"
#include "support/fake_platform.h"
#include "support/literal_lookup.h"

using namespace logtally;

namespace {

struct Reader {
  const uint8_t* data;
  size_t size;
  size_t pos = 0;
  uint8_t Byte() { return pos < size ? data[pos++] : 0; }
  uint16_t U16() {
    uint16_t low = Byte();
    return uint16_t(low | Byte() << 8);
  }
  std::string Bytes(size_t n) {
    n = std::min(n, size - pos);
    std::string out(reinterpret_cast<const char*>(data + pos), n);
    pos += n;
    return out;
  }
};


}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Reader in{data, size};
  uint8_t flags = in.Byte();
  size_t count = in.Byte();
  std::vector<std::array<uint8_t, 8>> raw(count);
  for (auto& a : raw)
    for (uint8_t& b : a) b = in.Byte();
  std::string idx = in.Bytes(in.U16());
  std::string list1 = in.Bytes(in.U16());
  std::string list2 = in.Bytes(size);
  idx.resize(idx.size() - idx.size() % records::kNodeIdxSize);

  FakePlatform fake;
  fake.files.drives['C'] = "/bbs";
  fake.files.AddFile("/bbs/NL/NODEINC.RA",
                     records::EncodeNodeInc("NODELIST.001") + records::EncodeNodeInc("nodelist.002"));
  fake.files.AddFile("/bbs/NL/NODEIDX.RA", idx);
  fake.files.AddFile("/bbs/NL/NODELIST.001", list1);
  fake.files.AddFile("/bbs/NL/NODELIST.002", list2);
  NodelistIndex index;
  Status loaded = LoadNodelistIndex(fake.platform(), "C:\\NL", &index);
  FUZZ_CHECK(loaded.ok());
  if (flags & 2) FUZZ_CHECK(fake.files.Remove("C:\\NL\\NODELIST.002").ok());

  // Addresses, many of them taken from the index so that the walk matches.
  std::vector<FidoAddress> addresses;
  std::span<const NodeIndexEntry> listed = index.Listed();
  for (const auto& a : raw) {
    FidoAddress address{int16_t(a[2] | a[3] << 8), int16_t(a[4] | a[5] << 8), int16_t(a[6] | a[7] << 8),
                    int16_t(a[0] >> 1)};
    if ((a[0] & 1) && !listed.empty()) {
      size_t entry = a[1] % listed.size();
      uint16_t zone = 0;
      for (size_t i = 0; i < entry; ++i)
        if (listed[i].entry_type == 0) zone = listed[i].number;
      address.zone = int16_t(zone);
      address.net = int16_t(listed[entry].number);
    }
    addresses.push_back(address);
  }

  {
    SystemNameLookup lookup(fake.platform(), index, (flags & 1) ? 0 : kWholeFileLimit);
    for (const FidoAddress& a : addresses) {
      SystemName name;
      Status status = lookup.LookupSystemName(a, &name);
      Status literal_status;
      std::string literal =
          LiteralLookupSystemName(fake.platform(), index, a,
                                  &literal_status);
      if (name.view() != literal) {
        std::fprintf(stderr, "%d:%d/%d.%d: \"%s\" against \"%s\"\n", a.zone, a.net, a.node,
                     a.point, name.str().c_str(), literal.c_str());
      }
      FUZZ_CHECK(name.view() == literal);
      FUZZ_CHECK(status.ok() == literal_status.ok());
      FUZZ_CHECK(name.size() == kSystemNameWidth);
      // A nodelist is open only inside one lookup.
      FUZZ_CHECK(fake.files.open_files == 0);
      for (char c : name.view()) FUZZ_CHECK(uint8_t(c) >= 0x20 && uint8_t(c) != 0x7F);
    }
  }
  FUZZ_CHECK(fake.files.open_files == 0);
  FUZZ_CHECK(fake.files.Bytes("/bbs/NL/NODELIST.001") == list1);
  return 0;
}
