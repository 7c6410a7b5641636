#include "nodelist/nodelist_stage.h"

#include <memory>
#include <string>
#include <vector>

#include "base/bbs_file_names.h"
#include "base/cp437.h"
#include "nodelist/system_name_lookup.h"
#include "platform/open_with_retries.h"
#include "platform/record_reader.h"

namespace logtally {

namespace {

const char kRebuildIndex[] = "run RANODE.EXE to build the nodelist index again";

// The problem of a missing index file of the nodelist directory.
void NoIndexFile(StageReport& report, std::string_view name, const std::string& path) {
  report.Problem({"no " + std::string(name) + " at " + report.Where(path),
                  "run RANODE.EXE, or set NodelistPath in CONFIG.RA to the directory of the nodelist index"});
}

// Opens the index file `name` of the nodelist directory as a run opens
// it, or reports why a run would stop there (`absent_code` when it is
// missing, `unusable_code` when it does not open) and gives false.
bool OpenIndexFile(const Platform& platform, StageReport& report, const std::string& directory,
                   std::string_view name, int absent_code, int unusable_code, std::string* path,
                   std::unique_ptr<InputFile>* file) {
  *path = directory + "\\" + std::string(name);
  report.CaseTwins(platform, *path);
  FileState state = platform.files.IsFile(*path);
  if (report.Unreached(state, unusable_code)) return false;
  if (!state.is_file()) {
    NoIndexFile(report, name, *path);
    report.Stop(absent_code);
    return false;
  }
  if (Status opened = OpenWithRetries(platform, *path, kIndexWaitMs, unusable_code, file); !opened.ok()) {
    report.NotOpened(name, opened);
    report.Stop(unusable_code);
    return false;
  }
  return true;
}

// NODEINC.RA and the nodelists it names.
void CheckFileTable(const Platform& platform, StageReport& report, const std::string& directory) {
  std::string inc;
  std::unique_ptr<InputFile> file;
  if (!OpenIndexFile(platform, report, directory, kNodeIncName, kExitNoNodeInc, kExitNodeIncUnusable, &inc, &file))
    return;
  report.Summary(std::string(kNodeIncName) + ": " + report.Where(inc) + ", " +
                 Plural(file->Size() / kNodeIncRecordSize, "nodelist file", "nodelist files") + " listed");
  RecordReader reader(*file, kNodeIncRecordSize);
  for (;;) {
    std::span<const uint8_t> record;
    if (Status s = reader.Next(&record); !s.ok()) {
      report.Problem({s.message(), kRebuildIndex});
      report.Stop(s.error_number());
      return;
    }
    if (record.empty()) return;
    std::string name(NodeIncName(record));
    std::string listed = directory + "\\" + name;
    FileState listed_state = platform.files.IsFile(listed);
    if (report.Unreached(listed_state, 0)) continue;
    if (!listed_state.is_file()) {
      report.Summary("  " + Cp437ToUtf8(name) + ": missing");
      report.Problem({Cp437ToUtf8(name) + ", named in NODEINC.RA, is not at " + report.Where(listed),
                      "put it there, or run RANODE.EXE to index the nodelists that are there"});
      report.Stop(kExitMissingNodelist);
      continue;
    }
    report.CaseTwins(platform, listed);
    std::unique_ptr<InputFile> nodelist;
    if (Status opened = platform.files.OpenInput(listed, ShareMode::kDenyNone, &nodelist); !opened.ok()) {
      report.Summary("  " + Cp437ToUtf8(name) + ": found, cannot be read");
      report.Problem(UnreadableNodelistFinding(opened, "would show"));
    } else {
      report.Summary("  " + Cp437ToUtf8(name) + ": found, " + report.Where(listed) + ", " +
                     Plural(nodelist->Size(), "byte", "bytes"));
    }
  }
}

// NODEIDX.RA.
void CheckEntries(const Platform& platform, StageReport& report, const std::string& directory) {
  std::string idx;
  std::unique_ptr<InputFile> file;
  if (!OpenIndexFile(platform, report, directory, kNodeIdxName, kExitNoNodeIdx, kExitNodeIdxUnusable, &idx, &file))
    return;
  const uint64_t size = file->Size();
  report.Summary(std::string(kNodeIdxName) + ": " + report.Where(idx) + ", " +
                 Plural(size / kNodeIdxRecordSize, "entry", "entries"));
  if (size % kNodeIdxRecordSize != 0) {
    report.Problem({"NODEIDX.RA ends inside a record (a run stops with error 100)", kRebuildIndex});
    report.Stop(kDosReadError);
  } else if (size == 0) {
    report.Problem(EmptyIndexFinding("", "would show"));
  }
}

}  // namespace

bool CheckNodelist(const Platform& platform, StageReport& report, std::string_view nodelist_path,
                   NodelistIndex* index) {
  const std::string directory(nodelist_path);
  CheckFileTable(platform, report, directory);
  CheckEntries(platform, report, directory);
  if (report.Stopped() || !LoadNodelistIndex(platform, directory, index).ok()) return false;
  // A nodelist put in place, cut or emptied since the index was compiled.
  SystemNameLookup lookup(platform, *index);
  std::vector<std::string> mismatched;
  if (lookup.FindMismatches(&mismatched).ok())
    for (const std::string& nodelist : mismatched) report.Problem(NodelistMismatchWarning(nodelist));
  return true;
}

}  // namespace logtally
