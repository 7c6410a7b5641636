#ifndef LOGTALLY_NODELIST_SYSTEM_NAME_LOOKUP_H_
#define LOGTALLY_NODELIST_SYSTEM_NAME_LOOKUP_H_

// The name of a remote system by its address, from the nodelist through the
// node index.
//
// The walk of the node index: the current zone starts at 0; each entry in
// list order, a zone entry first setting the current zone to its number
// (16 bits), is the match when its Number equals the net and the current
// zone equals the zone (as 16-bit values). The first match wins.
//
// The matched entry's line is read from its nodelist file. Node 0 asks for
// that line itself: its second field must convert to the net, and its third
// field is the name. Another node is searched in the lines after it: comment
// lines are passed over, the next Zone, Region or Host line ends the search,
// and the first line whose second field converts to the node gives the
// name. The point is not used.
//
// Every address that cannot be resolved (no match, file number 0 or an empty
// table entry, a file that is not there or may not be read, a negative or
// past-the-end offset, no matching line) gives the not-found name; a file
// that may not be read is warned of, and so is, once, a file the index no
// longer fits: an entry that points past its end, into the middle of a
// line, or at a line whose number field is not the entry's number (the
// file replaced, cut or emptied since RANODE.EXE compiled the index). Any other failure to open a nodelist
// file (EIO, too many open files), and a read or a seek that fails once it
// is open, is an unchecked failure, returned as such.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "nodelist/nodelist_index.h"
#include "nodelist/nodelist_lines.h"
#include "platform/platform.h"
#include "platform/stage_report.h"

namespace logtally {

// A nodelist file up to this size is read whole, once, at its first lookup,
// and the names of all its nets taken from it; a larger one is read from the
// net's line on for each new address.
constexpr uint64_t kWholeFileLimit = uint64_t(4) << 20;
// The read buffer for a file that is not held whole: one net's lines are
// a few kilobytes, read afresh for each new address.
constexpr size_t kNodelistBufferBytes = 8192;

class SystemNameLookup {
 public:
  // The index must outlive the lookup. The first matches of the walk are
  // worked out here, once.
  SystemNameLookup(const Platform& platform, const NodelistIndex& index,
                   uint64_t whole_file_limit = kWholeFileLimit);
  ~SystemNameLookup();

  // Sets *name to the system's name, 22 characters, or the not-found name.
  // The point is not used.
  Status LookupSystemName(const FidoAddress& address, SystemName* name);
  // Sets names[i] to the name of addresses[i], in order, as one lookup of
  // each would; a failure at an address leaves the later names as they are
  // and is returned.
  Status LookupSystemNames(std::span<const FidoAddress> addresses, std::span<SystemName> names);

  // Reads every nodelist file an address can lead to now rather than at
  // its first use, so that lookups can then be made from several threads
  // at once; true when they can: every such file opened and held whole,
  // none to be warned of. Otherwise (and until it is called) the lookups
  // are for one thread, and a file that failed here is tried again at its
  // first use.
  bool PrepareForThreads();

  // The nodelist files (host paths) that the index no longer fits: an
  // entry an address can lead to points past the file's end, into the
  // middle of a line, or at a line whose number is not the entry's. Every
  // such file is read for it; a file found here is not warned of again.
  Status FindMismatches(std::vector<std::string>* files);

 private:
  // A nodelist file as the lookup knows it: its path, whether it opened,
  // whether it was read whole.
  struct NodelistFile;
  // The indexed line of one entry and the node lines of its net, taken from
  // a file read whole, with their names ready. Its nodes are
  // node_numbers_/node_names_ [first_node, first_node + node_count), sorted
  // by number, the first line of a number only.
  struct NetLines {
    bool in_file = false;     // the entry's offset lies inside the file
    bool line_start = false;  // and a line starts there
    bool net_ok = false;      // the indexed line's number field converts
    int16_t net = 0;
    SystemName net_name;
    uint32_t first_node = 0;
    uint32_t node_count = 0;
  };
  static constexpr int32_t kNoNet = -1;
  static constexpr uint32_t kNoNodeName = UINT32_MAX;

  // Sets *name to the address's name, or *node_name to its place in
  // node_names_ (else kNoNodeName), where the name is then to be taken.
  Status Locate(const FidoAddress& address, SystemName* name, uint32_t* node_name);

  // The path of nodelist file k.
  std::string Path(int file_number) const;
  // The nodelist file of entry k of the table, read at its first use. A
  // file read whole has the nets of every entry that can match in it
  // scanned there and then, and its bytes let go.
  Status FileOf(int file_number, NodelistFile** nodelist);
  // The same without telling the file's warnings.
  Status Load(int file_number, NodelistFile** nodelist);
  void ScanNets(const std::string& key, const std::vector<uint8_t>& bytes);
  // The literal search in a file that is not held whole.
  Status SearchFile(size_t position, NodelistFile& nodelist, int16_t net, int16_t node,
                    SystemName* name);
  // Whether the entry at `position` fits its line in a file read whole
  // (true for an entry not in such a file).
  bool FitsWholeFile(size_t position) const;
  // Sets the reading position to `offset`, and *line_start to whether a
  // line starts there.
  static Status SeekToLine(InputFile& file, uint64_t offset, bool* line_start);
  // Warns, once for each file, that the index does not fit it.
  void NoteMismatch(NodelistFile& nodelist);

  Platform platform_;  // a set of references, kept by value
  const NodelistIndex& index_;
  uint64_t whole_file_limit_;
  // (zone << 16 | net) to the position of the first entry that matches, as
  // an open-addressing table: each slot holds key << 32 | position + 1, or 0.
  std::vector<uint64_t> first_match_;
  int first_match_shift_ = 64;
  // The position of the first entry that matches, or -1.
  int64_t FirstMatch(uint16_t zone, uint16_t net) const;
  // Nodelist files by upper-case path, and by file number once used.
  std::unordered_map<std::string, std::unique_ptr<NodelistFile>> files_;
  std::array<NodelistFile*, NodelistFileTable::kEntries + 1> by_number_{};
  // Every file an address can lead to loaded (PrepareForThreads).
  bool prepared_ = false;
  // Scanned nets, and for each entry position the one of its line (entries
  // at the same line share one) or kNoNet. The node lines of all nets lie
  // side by side in two arrays, so that a lookup touches little memory.
  std::vector<NetLines> net_lines_;
  std::vector<int32_t> net_of_entry_;
  std::vector<uint16_t> node_numbers_;
  std::vector<SystemName> node_names_;
  // Results for addresses in files that are not held whole, and the
  // entries found there to have no node lines at all.
  std::unordered_map<uint64_t, SystemName> searched_;
  std::vector<bool> no_nodes_;
};

// The warning for a nodelist file (its host path) that the index no longer
// fits.
std::string NodelistMismatchWarning(std::string_view nodelist);

// The finding of a nodelist that did not open (`opened`): how its systems
// `show` ("show", "would show").
Finding UnreadableNodelistFinding(const Status& opened, std::string_view show);

// The walk's first-match table of a node index: (zone << 16 | net) to the
// position of the first listed entry that matches it.
std::unordered_map<uint32_t, uint32_t> FirstMatches(std::span<const NodeIndexEntry> listed);

}  // namespace logtally

#endif  // LOGTALLY_NODELIST_SYSTEM_NAME_LOOKUP_H_
