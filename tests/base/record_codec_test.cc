// The records as DOS wrote them: little-endian fields at odd offsets. The
// bytes here are literal, never made by this host's integers, so every
// build (x86-64, Windows, arm64, armhf) decodes them to the same values,
// whatever its byte order and however it treats unaligned reads.

#include "base/record_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "activity/caller_log.h"
#include "activity/dbridge_log.h"
#include "nodelist/nodelist_index.h"

namespace logtally {
namespace {

using namespace std::string_literals;

// A record of `size` zero bytes with the given bytes placed at their
// offsets.
std::vector<uint8_t> Record(size_t size,
                            std::initializer_list<std::pair<size_t, std::string>> fields) {
  std::vector<uint8_t> record(size, 0);
  for (const auto& [at, bytes] : fields)
    for (size_t i = 0; i < bytes.size(); ++i) record.at(at + i) = uint8_t(bytes[i]);
  return record;
}

// A length-prefixed text field.
std::string Text(std::string_view text) { return char(text.size()) + std::string(text); }

// Each field read at every offset of a buffer, aligned or not.
TEST(RecordCodecTest, FieldsAreLittleEndianAtEveryOffset) {
  struct Case {
    std::vector<uint8_t> bytes;
    uint16_t u16;
    int16_t i16;
    uint32_t u32;
    int32_t i32;
  };
  const Case cases[] = {
      {{0x01, 0x02, 0x03, 0x04}, 0x0201, 0x0201, 0x04030201u, 0x04030201},
      {{0xFE, 0xFF, 0xFF, 0xFF}, 0xFFFE, -2, 0xFFFFFFFEu, -2},
      {{0x00, 0x80, 0x00, 0x80}, 0x8000, -32768, 0x80008000u, int32_t(0x80008000u)},
      {{0xFF, 0x7F, 0xFF, 0x7F}, 0x7FFF, 32767, 0x7FFF7FFFu, 0x7FFF7FFF},
  };
  for (const Case& c : cases) {
    for (size_t at = 0; at < 8; ++at) {
      std::vector<uint8_t> buffer(16, 0xAA);
      std::copy(c.bytes.begin(), c.bytes.end(), buffer.begin() + long(at));
      std::span<const uint8_t> r(buffer);
      SCOPED_TRACE(testing::Message() << "offset " << at << ", first byte " << int(c.bytes[0]));
      EXPECT_EQ(DecodeU8(r, at), c.bytes[0]);
      EXPECT_EQ(DecodeU16(r, at), c.u16);
      EXPECT_EQ(DecodeI16(r, at), c.i16);
      EXPECT_EQ(DecodeU32(r, at), c.u32);
      EXPECT_EQ(DecodeI32(r, at), c.i32);
    }
  }
}

// The readers' decoders on whole records: each numeric field holds bytes of
// different values, and the signed ones have their top bit set.
TEST(RecordCodecTest, EveryRecordDecodesToTheSameValues) {
  std::vector<uint8_t> mail = Record(kOutboundRecordSize, {{0, Text("931231")},
                                                           {7, Text("2359")},
                                                           {12, "\x02\x00"s},
                                                           {14, "\xFE\xFF"s},
                                                           {16, "\x00\x80"s},
                                                           {18, "\x34\x12"s},
                                                           {20, "\x78\x56\x34\x12"s},
                                                           {24, "\xFF\xFF\xFF\xFF"s},
                                                           {28, "\x00\x00\x01\x00"s}});
  MailLogRecord m = DecodeMailLogRecord(mail);
  EXPECT_EQ(m.date, "931231");
  EXPECT_EQ(m.time, "2359");
  EXPECT_EQ(m.address, (FidoAddress{2, -2, -32768, 0x1234}));
  EXPECT_EQ(m.sent, 0x12345678);
  EXPECT_EQ(m.received, -1);
  EXPECT_EQ(m.seconds, 65536);

  // The number at offset 1 and the line's offset at 6: neither aligned.
  std::vector<uint8_t> index =
      Record(10, {{0, "\x02"s}, {1, "\xE8\xFD"s}, {3, "\x34\x12"s}, {5, "\x03"s},
                  {6, "\x01\x00\x00\x80"s}});
  EXPECT_EQ(DecodeNodeIndexEntry(index),
            (NodeIndexEntry{2, 65000, 0x1234, 3, int32_t(0x80000001u)}));

  // The speed at offset 99 and the number of calls at 101, both odd.
  std::vector<uint8_t> call = Record(kLastCallRecordSize, {{0, "\x07"s},
                                                           {1, Text("Ann Smith")},
                                                           {73, Text("Amsterdam")},
                                                           {99, "\x00\xE1"s},
                                                           {101, "\xD2\x04\x00\x00"s},
                                                           {105, Text("10:00")},
                                                           {111, Text("10:15")}});
  std::optional<CallerEntry> caller = CallerFromRecord(call, "The Sysop", 0);
  ASSERT_TRUE(caller.has_value());
  EXPECT_EQ(caller->line, "7  ");
  EXPECT_EQ(caller->baud_rate, "57600 ");
  EXPECT_EQ(caller->times, "1234");
  EXPECT_EQ(caller->name, "Ann Smith            ");
  EXPECT_EQ(caller->log_off, "10:15");
}

}  // namespace
}  // namespace logtally
