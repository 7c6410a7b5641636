#ifndef LOGTALLY_NODELIST_NODELIST_INDEX_H_
#define LOGTALLY_NODELIST_NODELIST_INDEX_H_

// RemoteAccess's index of its nodelists, held in memory for the run:
// NODEINC.RA names the nodelist files (17-byte records), NODEIDX.RA points at
// lines of them (10-byte records). Both lie in the nodelist directory.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_code.h"
#include "platform/platform.h"
#include "platform/stage_report.h"
#include "base/short_string.h"

namespace logtally {

constexpr size_t kNodeIncRecordSize = 17;
constexpr size_t kNodeIdxRecordSize = 10;
// The name bytes of a NODEINC.RA record.
constexpr size_t kNodeIncNameBytes = 16;

// The wait after each failed attempt to open an index file.
constexpr int kIndexWaitMs = 50;

// The nodelist files by number, 1 to 256. Entry k is "\" followed by the
// k-th name of NODEINC.RA, cut to 13 characters; entries with no name are
// empty. Names past the 256th wrap round to entry 1.
class NodelistFileTable {
 public:
  static constexpr int kEntries = 256;

  // Entry k (1 to 256); any other number gives the empty text.
  std::string_view Entry(int k) const {
    if (k < 1 || k > kEntries) return {};
    return entries_[size_t(k - 1)].view();
  }
  // Stores the next name of NODEINC.RA at the current position and moves on.
  void Add(std::string_view name);

 private:
  std::array<ShortString<13>, kEntries> entries_{};
  int position_ = 1;
};

// One NODEIDX.RA record.
struct NodeIndexEntry {
  uint8_t entry_type = 0;   // 0: a zone entry
  uint16_t number = 0;      // zone number of a zone entry; else a net number
  uint16_t unused = 0;      // bytes 3 and 4, never read
  uint8_t file_number = 0;  // nodelist file, 1-based in NODEINC.RA order
  int32_t line_offset = 0;  // byte offset of the entry's line in that file

  bool operator==(const NodeIndexEntry&) const = default;
};

struct NodelistIndex {
  std::string nodelist_path;  // the directory as stored in CONFIG.RA
  NodelistFileTable files;
  // The node index list: one entry per NODEIDX.RA record in file order, then
  // the terminator, whose fields are all zero. The walk ends at the last
  // entry without testing it.
  std::vector<NodeIndexEntry> entries{NodeIndexEntry{}};

  // The entries that the walk tests: all but the terminator.
  std::span<const NodeIndexEntry> Listed() const {
    return std::span<const NodeIndexEntry>(entries.data(), entries.size() - 1);
  }
};

// The name of a NODEINC.RA record: its first n name bytes, n being the
// length byte; a length byte above 16 takes all 16.
std::string_view NodeIncName(std::span<const uint8_t> record);
// A NODEIDX.RA record field by field.
NodeIndexEntry DecodeNodeIndexEntry(std::span<const uint8_t> record);

// Whole-file parsers, with no existence tests: the table from NODEINC.RA's
// bytes and the list (with its terminator) from NODEIDX.RA's bytes. A
// trailing piece shorter than one record gives error 100; what came before
// it is kept.
Status ParseNodelistFileTable(std::span<const uint8_t> bytes, NodelistFileTable* table);
Status ParseNodeIndex(std::span<const uint8_t> bytes, std::vector<NodeIndexEntry>* entries);

// Loads both index files from `nodelist_path` in this fixed order: NODEINC.RA
// found (else Fatal 245), opened (else Fatal 247) and read, each listed
// nodelist file tested as it is read (the first missing one gives
// Fatal(10, its name) and nothing more is read); then NODEIDX.RA found (else
// Fatal 246), opened (else Fatal 248) and read. A read failure, a trailing
// piece shorter than a record included, is an unchecked failure, and so is
// a look for a file that the host cannot answer (EIO, EMFILE...), which
// is never taken for a missing file; a nodelist file the run may not reach
// (access denied on the way, a link it does not follow) stops it with that
// refusal. An empty NODEIDX.RA is warned of.
// The finding of a NODEIDX.RA without entries: `at` where it lies (" at
// PATH", or empty), and how every system `shows` ("shows", "would show").
Finding EmptyIndexFinding(std::string_view at, std::string_view shows);

Status LoadNodelistIndex(const Platform& platform, std::string_view nodelist_path,
                         NodelistIndex* index);

}  // namespace logtally

#endif  // LOGTALLY_NODELIST_NODELIST_INDEX_H_
