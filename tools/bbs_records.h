#ifndef LOGTALLY_TOOLS_BBS_RECORDS_H_
#define LOGTALLY_TOOLS_BBS_RECORDS_H_

// Writers of the BBS's record files, field by field, for the tests, the
// sample BBS and the benchmark. Each gives the record's bytes.

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace logtally::records {

inline void PutU8(std::string& r, size_t at, uint8_t v) { r[at] = char(v); }
inline void PutU16(std::string& r, size_t at, uint16_t v) {
  r[at] = char(v & 0xFF);
  r[at + 1] = char(v >> 8);
}
inline void PutU32(std::string& r, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) r[at + i] = char((v >> (8 * i)) & 0xFF);
}
// A length-prefixed text of `capacity` bytes; longer text is cut. The length
// byte can be forced to any value (for damaged records).
inline void PutText(std::string& r, size_t at, size_t capacity, std::string_view text,
                    int length_byte = -1) {
  size_t n = text.size() < capacity ? text.size() : capacity;
  r[at] = char(length_byte >= 0 ? length_byte : int(n));
  for (size_t i = 0; i < n; ++i) r[at + 1 + i] = text[i];
}

constexpr size_t kConfigSize = 6331;
constexpr size_t kLastCallSize = 118;
constexpr size_t kDl1Size = 32;
constexpr size_t kDl2Size = 36;
constexpr size_t kNodeIncSize = 17;
constexpr size_t kNodeIdxSize = 10;

struct Config {
  std::string report_path;
  std::string nodelist_path;
  std::string lastcall_path;
  std::string system_name;
  std::string sysop_name;
  uint8_t exclude_sysop = 0;
  size_t size = kConfigSize;  // bytes written
};

// The CONFIG.RA of the standard tree: the reports in C:\RA\TXT, the
// nodelist index and files in C:\RA\NODELIST, LASTCALL.BBS beside CONFIG.RA
// in C:\RA.
inline Config StandardConfig(std::string system_name, std::string sysop_name,
                             uint8_t exclude_sysop = 0) {
  Config c;
  c.report_path = "C:\\RA\\TXT";
  c.nodelist_path = "C:\\RA\\NODELIST";
  c.lastcall_path = "C:\\RA";
  c.system_name = std::move(system_name);
  c.sysop_name = std::move(sysop_name);
  c.exclude_sysop = exclude_sysop;
  return c;
}

inline std::string Encode(const Config& c) {
  std::string r(c.size > kConfigSize ? c.size : kConfigSize, '\0');
  PutText(r, 812, 80, c.report_path);
  PutText(r, 934, 80, c.nodelist_path);
  PutText(r, 1056, 80, c.lastcall_path);
  PutText(r, 1258, 80, c.system_name);
  PutText(r, 1374, 35, c.sysop_name);
  PutU8(r, 1490, c.exclude_sysop);
  r.resize(c.size);
  return r;
}

struct LastCall {
  uint8_t line = 1;
  std::string name;
  std::string location;
  uint16_t speed = 0;
  int32_t times = 1;
  std::string log_on = "10:00";
  std::string log_off = "10:15";
  uint8_t attribute = 0;  // bit 0: hidden from last-caller lists
};

inline std::string Encode(const LastCall& c) {
  std::string r(kLastCallSize, '\0');
  PutU8(r, 0, c.line);
  PutText(r, 1, 35, c.name);
  PutText(r, 73, 25, c.location);
  PutU16(r, 99, c.speed);
  PutU32(r, 101, uint32_t(c.times));
  PutText(r, 105, 5, c.log_on);
  PutText(r, 111, 5, c.log_off);
  PutU8(r, 117, c.attribute);
  return r;
}

struct MailLog {
  std::string date;  // "yymmdd"
  std::string time = "1200";
  int16_t zone = 2, net = 254, node = 100, point = 0;
  int32_t sent = 0, received = 0, seconds = 0;
};

// A DBRIDGE.DL1 record (32 bytes) or, with `inbound`, a DBRIDGE.DL2 one (36).
inline std::string Encode(const MailLog& m, bool inbound) {
  std::string r(inbound ? kDl2Size : kDl1Size, '\0');
  PutText(r, 0, 6, m.date);
  PutText(r, 7, 4, m.time);
  PutU16(r, 12, uint16_t(m.zone));
  PutU16(r, 14, uint16_t(m.net));
  PutU16(r, 16, uint16_t(m.node));
  PutU16(r, 18, uint16_t(m.point));
  PutU32(r, 20, uint32_t(m.sent));
  PutU32(r, 24, uint32_t(m.received));
  PutU32(r, 28, uint32_t(m.seconds));
  return r;
}

inline std::string EncodeNodeInc(std::string_view name) {
  std::string r(kNodeIncSize, '\0');
  PutText(r, 0, 16, name);
  return r;
}

struct NodeIdx {
  uint8_t entry_type = 1;  // 0: zone entry
  uint16_t number = 0;
  uint16_t unused = 0;
  uint8_t file_number = 1;
  int32_t line_offset = 0;
};

inline std::string Encode(const NodeIdx& e) {
  std::string r(kNodeIdxSize, '\0');
  PutU8(r, 0, e.entry_type);
  PutU16(r, 1, e.number);
  PutU16(r, 3, e.unused);
  PutU8(r, 5, e.file_number);
  PutU32(r, 6, uint32_t(e.line_offset));
  return r;
}

// The entries RANODE makes for a nodelist text: a zone entry for each Zone
// line and a net entry for each Region and Host line (types 0, 1 and 2),
// with the number the line's second field starts with and the line's
// offset, at most `max_entries` of them.
inline std::vector<NodeIdx> IndexNodelist(std::string_view text, uint8_t file_number,
                                          size_t max_entries = SIZE_MAX) {
  std::vector<NodeIdx> entries;
  for (size_t at = 0; at < text.size() && entries.size() < max_entries;) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    for (auto [keyword, type] : {std::pair<std::string_view, uint8_t>{"Zone,", 0}, {"Region,", 1}, {"Host,", 2}}) {
      if (line.substr(0, keyword.size()) != keyword) continue;
      int number = 0;
      std::from_chars(line.data() + keyword.size(), line.data() + line.size(), number);
      entries.push_back(NodeIdx{type, uint16_t(number), 0, file_number, int32_t(at)});
    }
    at = end + 1;
  }
  return entries;
}

inline std::string Encode(const std::vector<NodeIdx>& entries) {
  std::string r;
  for (const NodeIdx& e : entries) r += Encode(e);
  return r;
}

// "yymmdd" of a date.
inline std::string DateText(int year, int month, int day) {
  char text[7];
  text[0] = char('0' + (year / 10) % 10);
  text[1] = char('0' + year % 10);
  text[2] = char('0' + month / 10);
  text[3] = char('0' + month % 10);
  text[4] = char('0' + day / 10);
  text[5] = char('0' + day % 10);
  text[6] = 0;
  return text;
}

}  // namespace logtally::records

#endif  // LOGTALLY_TOOLS_BBS_RECORDS_H_
