#include "nodelist/nodelist_index.h"

#include <memory>

#include "base/bbs_file_names.h"
#include "base/record_codec.h"
#include "platform/record_reader.h"
#include "platform/steady_read.h"
#include "base/exit_code.h"
#include "platform/open_with_retries.h"

namespace logtally {

void NodelistFileTable::Add(std::string_view name) {
  std::string entry = "\\";
  entry += name;
  entries_[size_t(position_ - 1)] = entry;  // keeps the first 13 characters
  position_ = position_ == kEntries ? 1 : position_ + 1;
}

std::string_view NodeIncName(std::span<const uint8_t> record) {
  return DecodeText(record, 0, kNodeIncNameBytes);
}

NodeIndexEntry DecodeNodeIndexEntry(std::span<const uint8_t> record) {
  NodeIndexEntry entry;
  entry.entry_type = DecodeU8(record, 0);
  entry.number = DecodeU16(record, 1);
  entry.unused = DecodeU16(record, 3);
  entry.file_number = DecodeU8(record, 5);
  entry.line_offset = DecodeI32(record, 6);
  return entry;
}

Status ParseNodelistFileTable(std::span<const uint8_t> bytes, NodelistFileTable* table) {
  *table = NodelistFileTable();
  size_t at = 0;
  for (; at + kNodeIncRecordSize <= bytes.size(); at += kNodeIncRecordSize)
    table->Add(NodeIncName(bytes.subspan(at, kNodeIncRecordSize)));
  if (at != bytes.size()) return Status::ShortRecord(kNodeIncName);
  return Status::Ok();
}

Status ParseNodeIndex(std::span<const uint8_t> bytes, std::vector<NodeIndexEntry>* entries) {
  entries->clear();
  size_t at = 0;
  for (; at + kNodeIdxRecordSize <= bytes.size(); at += kNodeIdxRecordSize)
    entries->push_back(DecodeNodeIndexEntry(bytes.subspan(at, kNodeIdxRecordSize)));
  entries->push_back(NodeIndexEntry{});
  if (at != bytes.size()) return Status::ShortRecord(kNodeIdxName);
  return Status::Ok();
}

namespace {

// Reads NODEINC.RA, testing each listed file before storing its name.
Status LoadFileTable(const Platform& platform, std::string_view dir, NodelistFileTable* table) {
  std::string path = std::string(dir) + "\\" + std::string(kNodeIncName);
  FileState state = platform.files.IsFile(path);
  if (state.failed()) return state.status();
  if (state.absent()) return Status::Fatal(kExitNoNodeInc, path);
  *table = NodelistFileTable();
  std::unique_ptr<InputFile> file;
  Status status = OpenWithRetries(platform, path, kIndexWaitMs, kExitNodeIncUnusable, &file);
  if (!status.ok()) return status;
  // The index of one moment: RANODE.EXE may be writing it.
  return ReadSteadily(
      &file,
      [&](std::unique_ptr<InputFile>* again) {
        return OpenWithRetries(platform, path, kIndexWaitMs, kExitNodeIncUnusable, again);
      },
      [&](InputFile& steady) {
        *table = NodelistFileTable();
        RecordReader reader(steady, kNodeIncRecordSize);
        for (;;) {
          std::span<const uint8_t> record;
          if (Status s = reader.Next(&record); !s.ok()) return s;
          if (record.empty()) return Status::Ok();
          std::string_view name = NodeIncName(record);
          std::string listed = std::string(dir) + "\\";
          listed += name;
          FileState listed_state = platform.files.IsFile(listed);
          if (listed_state.absent()) return Status::Fatal(kExitMissingNodelist, std::string(name));
          if (!listed_state.is_file()) return listed_state.status();
          table->Add(name);
        }
      });
}

Status LoadEntries(const Platform& platform, std::string_view dir,
                   std::vector<NodeIndexEntry>* entries) {
  std::string path = std::string(dir) + "\\" + std::string(kNodeIdxName);
  FileState state = platform.files.IsFile(path);
  if (state.failed()) return state.status();
  if (state.absent()) return Status::Fatal(kExitNoNodeIdx, path);
  std::unique_ptr<InputFile> file;
  Status status = OpenWithRetries(platform, path, kIndexWaitMs, kExitNodeIdxUnusable, &file);
  if (!status.ok()) return status;
  Status read = ReadSteadily(
      &file,
      [&](std::unique_ptr<InputFile>* again) {
        return OpenWithRetries(platform, path, kIndexWaitMs, kExitNodeIdxUnusable, again);
      },
      [&](InputFile& steady) {
        entries->clear();
        entries->reserve(size_t(steady.Size() / kNodeIdxRecordSize) + 1);
        RecordReader reader(steady, kNodeIdxRecordSize);
        for (;;) {
          std::span<const uint8_t> record;
          if (Status s = reader.Next(&record); !s.ok()) return s;
          if (record.empty()) return Status::Ok();
          entries->push_back(DecodeNodeIndexEntry(record));
        }
      });
  if (!read.ok()) return read;
  if (entries->empty())
    Warn(platform, EmptyIndexFinding(" at " + file->Name(), "shows").Text());
  entries->push_back(NodeIndexEntry{});  // the terminator
  return Status::Ok();
}

}  // namespace

Finding EmptyIndexFinding(std::string_view at, std::string_view shows) {
  return {"NODEIDX.RA" + std::string(at) + " holds no entry: every system " + std::string(shows) +
              " as \"* Unknown Node *\"",
          "run RANODE.EXE to index the nodelists", ';'};
}

Status LoadNodelistIndex(const Platform& platform, std::string_view nodelist_path,
                         NodelistIndex* index) {
  index->nodelist_path = std::string(nodelist_path);
  if (Status s = LoadFileTable(platform, nodelist_path, &index->files); !s.ok()) return s;
  return LoadEntries(platform, nodelist_path, &index->entries);
}

}  // namespace logtally
