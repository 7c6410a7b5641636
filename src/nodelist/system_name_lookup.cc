#include "nodelist/system_name_lookup.h"

#include <algorithm>

#include "base/text_helpers.h"
#include "base/warnings.h"
#include "platform/case_twins.h"
#include "platform/steady_read.h"

namespace logtally {

struct SystemNameLookup::NodelistFile {
  std::string path;
  std::string host_name;  // for messages
  bool opened = false;
  bool whole = false;  // read whole: its nets are in net_lines_
  // What its opening found to warn of, told at the file's first use.
  Warnings warnings;
  bool told = false;
  // An index entry was found not to fit it (told once).
  bool mismatched = false;
};

namespace {

uint32_t AddressKey(uint16_t zone, uint16_t net) { return uint32_t(zone) << 16 | net; }

bool IsLineEnd(uint8_t byte) { return byte == '\r' || byte == '\n'; }

// A nodelist file that does not open because it is not there or may not be
// read gives the not-found name; any other failure is the run's.
bool PassedOver(const Status& opened) {
  int error = opened.error_number();
  return error == kDosFileNotFound || error == kDosPathNotFound || error == kDosAccessDenied;
}

// Reads the indexed line and then the node lines of its net. `on_net` gets
// the indexed line's converted number field and its name field; `on_node`
// gets each node line's number and name field; either returns false to end
// the reading.
template <typename OnNet, typename OnNode>
Status ScanNet(NodelistLineReader& reader, OnNet on_net, OnNode on_node) {
  std::string_view line;
  bool got = false;
  if (Status s = reader.ReadLine(&line, &got); !s.ok()) return s;
  std::string_view rest = AfterFirstComma(line);
  ParsedInteger number = NodelistNumber(TakeField(&rest));
  if (!on_net(number, TakeField(&rest))) return Status::Ok();
  for (;;) {
    if (Status s = reader.ReadLine(&line, &got); !s.ok()) return s;
    if (!got) return Status::Ok();
    if (IsCommentLine(line)) continue;
    if (StartsNet(line)) return Status::Ok();
    rest = AfterFirstComma(line);
    ParsedInteger node = NodelistNumber(TakeField(&rest));
    if (!node.ok) continue;
    if (!on_node(node.value, TakeField(&rest))) return Status::Ok();
  }
}

}  // namespace

std::unordered_map<uint32_t, uint32_t> FirstMatches(std::span<const NodeIndexEntry> listed) {
  std::unordered_map<uint32_t, uint32_t> first;
  first.reserve(listed.size());
  uint16_t zone = 0;
  for (size_t i = 0; i < listed.size(); ++i) {
    const NodeIndexEntry& entry = listed[i];
    if (entry.entry_type == 0) zone = entry.number;
    first.emplace(AddressKey(zone, entry.number), uint32_t(i));
  }
  return first;
}

SystemNameLookup::SystemNameLookup(const Platform& platform, const NodelistIndex& index,
                                   uint64_t whole_file_limit)
    : platform_(platform),
      index_(index),
      whole_file_limit_(whole_file_limit),
      net_of_entry_(index.Listed().size(), kNoNet),
      no_nodes_(index.Listed().size(), false) {
  std::unordered_map<uint32_t, uint32_t> first = FirstMatches(index.Listed());
  size_t slots = 16;
  first_match_shift_ = 60;
  while (slots < first.size() * 2) {
    slots *= 2;
    --first_match_shift_;
  }
  first_match_.assign(slots, 0);
  for (const auto& [key, position] : first) {
    size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> first_match_shift_);
    while (first_match_[slot] != 0) slot = (slot + 1) & (slots - 1);
    first_match_[slot] = uint64_t(key) << 32 | (uint64_t(position) + 1);
  }
}

int64_t SystemNameLookup::FirstMatch(uint16_t zone, uint16_t net) const {
  uint32_t key = AddressKey(zone, net);
  size_t mask = first_match_.size() - 1;
  for (size_t slot = size_t((key * 0x9E3779B97F4A7C15ull) >> first_match_shift_);;
       slot = (slot + 1) & mask) {
    uint64_t held = first_match_[slot];
    if (held == 0) return -1;
    if (uint32_t(held >> 32) == key) return int64_t(uint32_t(held)) - 1;
  }
}

SystemNameLookup::~SystemNameLookup() = default;

namespace {

std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
  return text;
}

}  // namespace

std::string SystemNameLookup::Path(int file_number) const {
  return index_.nodelist_path + std::string(index_.files.Entry(file_number));
}

Status SystemNameLookup::FileOf(int file_number, NodelistFile** nodelist) {
  if (Status s = Load(file_number, nodelist); !s.ok()) return s;
  if (!(*nodelist)->told) {
    (*nodelist)->told = true;
    for (const std::string& line : (*nodelist)->warnings.lines()) Warn(platform_, line);
  }
  return Status::Ok();
}

Status SystemNameLookup::Load(int file_number, NodelistFile** nodelist) {
  if (by_number_[size_t(file_number)] != nullptr) {
    *nodelist = by_number_[size_t(file_number)];
    return Status::Ok();
  }
  std::string path = Path(file_number);
  std::string key = UpperCase(path);
  auto found = files_.find(key);
  if (found != files_.end()) {
    *nodelist = by_number_[size_t(file_number)] = found->second.get();
    return Status::Ok();
  }
  auto made = std::make_unique<NodelistFile>();
  made->path = path;
  const Platform noting{platform_.env, platform_.files, platform_.clock, platform_.console, &made->warnings};
  std::unique_ptr<InputFile> file;
  Status opened = platform_.files.OpenInput(path, ShareMode::kDenyNone, &file);
  if (!opened.ok() && !PassedOver(opened)) return opened;
  if (!opened.ok()) {
    Warn(noting, UnreadableNodelistFinding(opened, "show").Text());
  } else {
    WarnOfCaseTwins(noting, path, file->Name());
    made->opened = true;
    made->host_name = file->Name();
    if (file->Size() <= whole_file_limit_) {
      made->whole = true;
      // The file of one moment: an unzip of the new week's nodelist over
      // it may be writing it now.
      std::vector<uint8_t> bytes;
      Status read = ReadSteadily(
          &file,
          [&](std::unique_ptr<InputFile>* again) {
            return platform_.files.OpenInput(path, ShareMode::kDenyNone, again);
          },
          [&](InputFile& steady) {
            bytes.assign(static_cast<size_t>(steady.Size()), 0);
            size_t have = 0;
            while (have < bytes.size()) {
              size_t got = 0;
              if (Status s = steady.Read(bytes.data() + have, bytes.size() - have, &got); !s.ok()) return s;
              if (got == 0) break;
              have += got;
            }
            bytes.resize(have);
            return Status::Ok();
          });
      if (!read.ok()) return read;
      file.reset();
      ScanNets(key, bytes);
    }
  }
  *nodelist = by_number_[size_t(file_number)] = made.get();
  files_.emplace(std::move(key), std::move(made));
  return Status::Ok();
}

bool SystemNameLookup::PrepareForThreads() {
  if (prepared_) return true;
  std::span<const NodeIndexEntry> listed = index_.Listed();
  std::array<bool, NodelistFileTable::kEntries + 1> seen{};
  for (uint64_t held : first_match_) {
    if (held == 0) continue;
    const NodeIndexEntry& entry = listed[size_t(uint32_t(held) - 1)];
    if (entry.file_number == 0 || entry.line_offset < 0 || seen[entry.file_number]) continue;
    seen[entry.file_number] = true;
    NodelistFile* nodelist = nullptr;
    // A file that fails, or that would be read for each address or warned
    // of, is left to the lookups of the one thread, which meet it in order.
    if (!Load(entry.file_number, &nodelist).ok() || !nodelist->whole ||
        !nodelist->warnings.lines().empty())
      return false;
    nodelist->told = true;  // nothing to tell: the lookups then only read
  }
  // An entry that does not fit its file is warned of at its first lookup.
  for (uint64_t held : first_match_) {
    if (held == 0) continue;
    size_t position = size_t(uint32_t(held) - 1);
    if (listed[position].file_number != 0 && !FitsWholeFile(position)) return false;
  }
  prepared_ = true;
  return true;
}

void SystemNameLookup::ScanNets(const std::string& key, const std::vector<uint8_t>& bytes) {
  // Which file numbers name this file.
  std::array<bool, NodelistFileTable::kEntries + 1> same{};
  for (int k = 1; k <= NodelistFileTable::kEntries; ++k)
    same[size_t(k)] = !index_.files.Entry(k).empty() && UpperCase(Path(k)) == key;
  std::span<const NodeIndexEntry> listed = index_.Listed();
  // The nets to read: one for each line that entries of this file lead
  // to; entries at the same line share it.
  std::unordered_map<int32_t, int32_t> by_offset;
  std::vector<int32_t> offsets;
  for (uint64_t held : first_match_) {
    if (held == 0) continue;
    size_t position = size_t(uint32_t(held) - 1);
    const NodeIndexEntry& entry = listed[position];
    if (!same[entry.file_number] || entry.line_offset < 0 || net_of_entry_[position] != kNoNet)
      continue;
    auto [shared, added] = by_offset.emplace(entry.line_offset, int32_t(net_lines_.size() + offsets.size()));
    if (added) offsets.push_back(entry.line_offset);
    net_of_entry_[position] = shared->second;
  }
  // Each net's line and node lines, each net's nodes sorted in their place.
  using NodeLine = std::pair<uint16_t, SystemName>;
  std::vector<NodeLine> nodes;
  for (int32_t line_offset : offsets) {
    size_t offset = size_t(line_offset);
    NetLines lines;
    size_t begin = nodes.size();
    if (offset < bytes.size()) {
      lines.in_file = true;
      lines.line_start = offset == 0 || IsLineEnd(bytes[offset - 1]);
      NodelistLineReader reader(std::span<const uint8_t>(bytes).subspan(offset));
      // Reading bytes in memory cannot fail.
      (void)ScanNet(
          reader,
          [&](ParsedInteger number, std::string_view name) {
            lines.net_ok = number.ok;
            lines.net = number.value;
            lines.net_name = FinishSystemName(name);
            return true;
          },
          [&](int16_t number, std::string_view name) {
            nodes.emplace_back(uint16_t(number), FinishSystemName(name));
            return true;
          });
      // A net's nodes are nearly always listed in order already.
      auto first = nodes.begin() + std::ptrdiff_t(begin), last = nodes.end();
      auto by_number = [](const NodeLine& a, const NodeLine& b) { return a.first < b.first; };
      if (!std::is_sorted(first, last, by_number)) std::stable_sort(first, last, by_number);
    }
    lines.first_node = uint32_t(node_numbers_.size());
    for (size_t n = begin; n < nodes.size(); ++n) {
      if (lines.node_count != 0 && node_numbers_.back() == nodes[n].first) continue;
      node_numbers_.push_back(nodes[n].first);
      node_names_.push_back(nodes[n].second);
      ++lines.node_count;
    }
    net_lines_.push_back(lines);
  }
  node_numbers_.shrink_to_fit();
  node_names_.shrink_to_fit();
}

Status SystemNameLookup::SearchFile(size_t position, NodelistFile& nodelist, int16_t net,
                                    int16_t node, SystemName* name) {
  const NodeIndexEntry& entry = index_.entries[position];
  std::unique_ptr<InputFile> file;
  if (Status opened = platform_.files.OpenInput(nodelist.path, ShareMode::kDenyNone, &file); !opened.ok())
    return PassedOver(opened) ? Status::Ok() : opened;
  bool past_end = false, fits = true, any_node = false;
  Status status = ReadSteadily(
      &file,
      [&](std::unique_ptr<InputFile>* again) {
        return platform_.files.OpenInput(nodelist.path, ShareMode::kDenyNone, again);
      },
      [&](InputFile& steady) {
        *name = kUnknownNode;
        fits = true;
        any_node = false;
        past_end = uint64_t(entry.line_offset) >= steady.Size();
        if (past_end) return Status::Ok();
        bool line_start = true;
        if (Status s = SeekToLine(steady, uint64_t(entry.line_offset), &line_start); !s.ok()) return s;
        NodelistLineReader reader(steady, kNodelistBufferBytes);
        return ScanNet(
            reader,
            [&](ParsedInteger number, std::string_view field) {
              fits = line_start && number.ok && uint16_t(number.value) == entry.number;
              if (node != 0) return true;
              if (number.ok && number.value == net) *name = FinishSystemName(field);
              return false;
            },
            [&](int16_t number, std::string_view field) {
              any_node = true;
              if (number != node) return true;
              *name = FinishSystemName(field);
              return false;
            });
      });
  if (!status.ok()) return status;
  if (past_end || !fits) NoteMismatch(nodelist);
  // A net without a single node line answers every later node at once.
  if (!past_end && node != 0 && !any_node) no_nodes_[position] = true;
  return Status::Ok();
}

Status SystemNameLookup::Locate(const FidoAddress& address, SystemName* name, uint32_t* node_name) {
  const int16_t zone = address.zone, net = address.net, node = address.node;
  *node_name = kNoNodeName;
  *name = kUnknownNode;
  int64_t position = FirstMatch(uint16_t(zone), uint16_t(net));
  if (position < 0) return Status::Ok();
  const NodeIndexEntry& entry = index_.entries[size_t(position)];
  if (entry.file_number == 0) return Status::Ok();
  NodelistFile* nodelist = nullptr;
  if (Status s = FileOf(entry.file_number, &nodelist); !s.ok()) return s;
  if (!nodelist->opened) return Status::Ok();
  if (entry.line_offset < 0) {
    NoteMismatch(*nodelist);
    return Status::Ok();
  }

  if (!nodelist->whole) {
    uint64_t key = uint64_t(uint16_t(zone)) << 32 | uint64_t(uint16_t(net)) << 16 | uint16_t(node);
    auto searched = searched_.find(key);
    if (searched != searched_.end()) {
      *name = searched->second;
      return Status::Ok();
    }
    if (node != 0 && no_nodes_[size_t(position)]) return Status::Ok();
    if (Status s = SearchFile(size_t(position), *nodelist, net, node, name); !s.ok()) return s;
    searched_.emplace(key, *name);
    return Status::Ok();
  }

  int32_t net_number = net_of_entry_[size_t(position)];
  if (net_number == kNoNet) return Status::Ok();
  if (!FitsWholeFile(size_t(position))) NoteMismatch(*nodelist);
  const NetLines& lines = net_lines_[size_t(net_number)];
  if (node == 0) {
    if (lines.net_ok && lines.net == net) *name = lines.net_name;
    return Status::Ok();
  }
  // A search without branches on the numbers: the addresses of a day come
  // in no order a branch could learn.
  const uint16_t* base = node_numbers_.data() + lines.first_node;
  size_t count = lines.node_count;
  if (count == 0) return Status::Ok();
  while (count > 1) {
    size_t half = count / 2;
    base += size_t(base[half - 1] < uint16_t(node)) * half;
    count -= half;
  }
  if (*base == uint16_t(node)) *node_name = uint32_t(base - node_numbers_.data());
  return Status::Ok();
}

bool SystemNameLookup::FitsWholeFile(size_t position) const {
  const NodeIndexEntry& entry = index_.entries[position];
  if (entry.line_offset < 0) return false;
  int32_t net_number = net_of_entry_[position];
  if (net_number == kNoNet) return true;  // not in a file read whole
  const NetLines& lines = net_lines_[size_t(net_number)];
  return lines.in_file && lines.line_start && lines.net_ok && uint16_t(lines.net) == entry.number;
}

Status SystemNameLookup::SeekToLine(InputFile& file, uint64_t offset, bool* line_start) {
  *line_start = true;
  if (offset == 0) return file.Seek(0);
  if (Status s = file.Seek(offset - 1); !s.ok()) return s;
  uint8_t before = 0;
  size_t got = 0;
  if (Status s = file.Read(&before, 1, &got); !s.ok()) return s;
  *line_start = got == 1 && IsLineEnd(before);
  return Status::Ok();
}

std::string NodelistMismatchWarning(std::string_view nodelist) {
  return std::string(nodelist) +
         " no longer matches the nodelist index: NODEIDX.RA points at lines of it that are not the nets it "
         "names, or past its end (a new nodelist put in place, or the file cut, since the index was "
         "compiled), so its systems show as \"* Unknown Node *\" or by wrong names; run RANODE.EXE to "
         "compile the nodelist index again";
}

void SystemNameLookup::NoteMismatch(NodelistFile& nodelist) {
  if (nodelist.mismatched) return;
  nodelist.mismatched = true;
  Warn(platform_, NodelistMismatchWarning(nodelist.host_name));
}

Status SystemNameLookup::FindMismatches(std::vector<std::string>* files) {
  files->clear();
  std::vector<size_t> positions;
  for (uint64_t held : first_match_)
    if (held != 0) positions.push_back(size_t(uint32_t(held) - 1));
  std::sort(positions.begin(), positions.end());
  for (size_t position : positions) {
    const NodeIndexEntry& entry = index_.entries[position];
    if (entry.file_number == 0) continue;
    NodelistFile* nodelist = nullptr;
    if (Status s = Load(entry.file_number, &nodelist); !s.ok()) return s;
    if (!nodelist->opened || nodelist->mismatched) continue;
    bool fits = FitsWholeFile(position);
    if (fits && !nodelist->whole) {
      std::unique_ptr<InputFile> file;
      if (Status opened = platform_.files.OpenInput(nodelist->path, ShareMode::kDenyNone, &file); !opened.ok()) {
        if (PassedOver(opened)) continue;
        return opened;
      }
      bool line_start = true;
      if (uint64_t(entry.line_offset) >= file->Size()) {
        fits = false;
      } else {
        if (Status s = SeekToLine(*file, uint64_t(entry.line_offset), &line_start); !s.ok()) return s;
        NodelistLineReader reader(*file, kNodelistBufferBytes);
        fits = false;
        Status scanned = ScanNet(
            reader,
            [&](ParsedInteger number, std::string_view) {
              fits = line_start && number.ok && uint16_t(number.value) == entry.number;
              return false;
            },
            [](int16_t, std::string_view) { return false; });
        if (!scanned.ok()) return scanned;
      }
    }
    if (!fits) {
      nodelist->mismatched = true;
      files->push_back(nodelist->host_name);
    }
  }
  return Status::Ok();
}

Status SystemNameLookup::LookupSystemName(const FidoAddress& address, SystemName* name) {
  uint32_t node_name = kNoNodeName;
  Status status = Locate(address, name, &node_name);
  if (node_name != kNoNodeName) *name = node_names_[node_name];
  return status;
}

Status SystemNameLookup::LookupSystemNames(std::span<const FidoAddress> addresses,
                                           std::span<SystemName> names) {
  // The names of a large nodelist are far apart in memory: all of a
  // batch's are found first and fetched side by side, then copied.
  constexpr size_t kBatch = 256;
  std::array<uint32_t, kBatch> node_name;
  for (size_t done = 0; done < addresses.size(); done += kBatch) {
    size_t batch = std::min(kBatch, addresses.size() - done);
    Status status;
    size_t found = 0;
    for (; found < batch; ++found) {
      status = Locate(addresses[done + found], &names[done + found], &node_name[found]);
      if (node_name[found] != kNoNodeName) __builtin_prefetch(&node_names_[node_name[found]]);
      if (!status.ok()) break;
    }
    for (size_t i = 0; i < found; ++i)
      if (node_name[i] != kNoNodeName) names[done + i] = node_names_[node_name[i]];
    if (!status.ok()) return status;
  }
  return Status::Ok();
}

Finding UnreadableNodelistFinding(const Status& opened, std::string_view show) {
  // A name that is no file: no permission would help.
  if (opened.refused_kind() != FileKind::kRegular)
    return {opened.file() + " is " + std::string(FileKindText(opened.refused_kind())) + ", not a file: its systems " +
                std::string(show) + " as \"* Unknown Node *\"",
            "put the nodelist itself in its place", ';'};
  return {opened.message() + ": its systems " + std::string(show) + " as \"* Unknown Node *\"",
          "let the user of the run read it", ';'};
}

}  // namespace logtally
