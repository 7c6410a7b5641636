#ifndef LOGTALLY_FUZZ_BBS_TREE_H_
#define LOGTALLY_FUZZ_BBS_TREE_H_

// Turns a fuzz input into a whole BBS tree in the in-memory file system:
// drive C is /bbs, RemoteAccess in C:\RA, the nodelist in C:\RA\NODELIST,
// D'Bridge in C:\DB, the reports in C:\RA\REPORT.
//
// The input is a sequence of sections: a tag byte, a 16-bit little-endian
// length, then that many bytes (fewer at the end of the input). The tag's
// low nibble is the slot, its high nibble how the slot is filled:
//   0  a file holding the bytes
//   1  a directory in the file's place
//   2  a file locked against deny-write opens for bytes[0] % 5 attempts,
//      holding the rest of the bytes
//   3  a file that no open can open (error 5), holding the bytes
// For CONFIG.RA, fill 4 writes a record made from fields instead: byte 0
// exclude_sysop, then NUL-separated report_path, nodelist_path, last_call_path,
// system_name, sysop_name (an absent text keeps its default). With no CONFIG.RA
// section the record holds the defaults. For the two report slots the
// fills mean: 0 an old report file there, 1 a directory, 2 a disk that takes
// only bytes[0..1] (little-endian) bytes of the file, 3 not creatable. The
// run slot's bytes: [0] the environment (0 LOGTALLY and DB, 1 RA and
// DBRIDGE, 2 the PATH with Config.Ra and Dbridge.Prm, 3 RA only, 4 nothing),
// [1] bit 0 the 286 titles, bit 1 no report directory, [2] days added to
// the date of today.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "bbs_records.h"
#include "support/fake_platform.h"

namespace logtally::fuzz {

enum Slot : int {
  kConfigSlot = 0,
  kLastCallSlot = 1,
  kDl1Slot = 2,
  kDl2Slot = 3,
  kNodeIncSlot = 4,
  kNodeIdxSlot = 5,
  kNodelistSlot = 6,     // NODELIST.001
  kNodelist2Slot = 7,    // NODELIST.002
  kScratchSlot = 8,      // LOGTALLY.$1$ in the current directory
  kReportAscSlot = 9,
  kReportAnsSlot = 10,
  kRunSlot = 15,
};

inline constexpr const char* kReportDir = "/bbs/RA/REPORT";
inline constexpr const char* kReportAsc = "/bbs/RA/REPORT/LOGTALLY.ASC";
inline constexpr const char* kReportAns = "/bbs/RA/REPORT/LOGTALLY.ANS";

inline const char* SlotPath(int slot) {
  switch (slot) {
    case kConfigSlot: return "/bbs/RA/CONFIG.RA";
    case kLastCallSlot: return "/bbs/RA/LASTCALL.BBS";
    case kDl1Slot: return "/bbs/DB/DBRIDGE.DL1";
    case kDl2Slot: return "/bbs/DB/DBRIDGE.DL2";
    case kNodeIncSlot: return "/bbs/RA/NODELIST/NODEINC.RA";
    case kNodeIdxSlot: return "/bbs/RA/NODELIST/NODEIDX.RA";
    case kNodelistSlot: return "/bbs/RA/NODELIST/NODELIST.001";
    case kNodelist2Slot: return "/bbs/RA/NODELIST/NODELIST.002";
    case kScratchSlot: return "/cwd/LOGTALLY.$1$";
    case kReportAscSlot: return kReportAsc;
    case kReportAnsSlot: return kReportAns;
    default: return nullptr;
  }
}

struct BbsTree {
  // The input files placed as files, with the bytes they must still hold
  // after the run.
  std::map<std::string, std::string> inputs;
  bool titles_286 = false;
};

// The tree's CONFIG.RA: the standard one with the reports in C:\RA\REPORT.
inline records::Config TreeConfig() {
  records::Config config = records::StandardConfig("Fuzz BBS", "Sysop");
  config.report_path = "C:\\RA\\REPORT";
  return config;
}

inline std::string ConfigFromFields(std::string_view fields) {
  records::Config config = TreeConfig();
  if (!fields.empty()) {
    config.exclude_sysop = uint8_t(fields[0]);
    fields.remove_prefix(1);
  }
  std::string* texts[] = {&config.report_path, &config.nodelist_path, &config.lastcall_path,
                          &config.system_name, &config.sysop_name};
  for (std::string* text : texts) {
    if (fields.empty()) break;
    size_t end = fields.find('\0');
    *text = std::string(fields.substr(0, end));
    fields.remove_prefix(end == std::string_view::npos ? fields.size() : end + 1);
  }
  return records::Encode(config);
}

// Builds the tree in `fake` from the input.
inline BbsTree BuildTree(const uint8_t* data, size_t size, FakePlatform& fake) {
  BbsTree tree;
  MemoryFileSystem& fs = fake.files;
  fs.drives['C'] = "/bbs";
  fs.AddDir("/bbs/RA/NODELIST");
  fs.AddDir("/bbs/DB");

  std::string run = "\0\0\0";
  bool have_config = false;
  std::map<int, std::pair<int, std::string>> slots;
  size_t pos = 0;
  while (pos < size) {
    int tag = data[pos++];
    size_t length = 0;
    if (pos < size) length = data[pos++];
    if (pos < size) length |= size_t(data[pos++]) << 8;
    length = std::min(length, size - pos);
    std::string bytes(reinterpret_cast<const char*>(data + pos), length);
    pos += length;
    int slot = tag & 15;
    if (slot == kRunSlot) {
      run = bytes + std::string(3, '\0');
      continue;
    }
    if (SlotPath(slot) == nullptr) continue;
    slots[slot] = {tag >> 4, bytes};
    have_config = have_config || slot == kConfigSlot;
  }
  if (!have_config) slots[kConfigSlot] = {4, ""};

  switch (uint8_t(run[0]) % 5) {
    case 0:
      fake.env.vars["LOGTALLY"] = "C:\\RA";
      fake.env.vars["DB"] = "C:\\DB\\";
      break;
    case 1:
      fake.env.vars["RA"] = "C:\\RA";
      fake.env.vars["DBRIDGE"] = "C:\\DB";
      break;
    case 2:
      // Host directories on the PATH; CONFIG.RA is its own marker.
      fake.env.vars["PATH"] = "/usr/bin:/bbs/RA:/bbs/DB";
      fs.AddFile("/bbs/DB/DBRIDGE.PRM", "prm");
      tree.inputs["/bbs/DB/DBRIDGE.PRM"] = "prm";
      break;
    case 3:
      fake.env.vars["RA"] = "C:\\RA\\";
      break;
    default:
      break;
  }
  tree.titles_286 = (run[1] & 1) != 0;
  if ((run[1] & 2) == 0) fs.AddDir(kReportDir);
  fake.clock.today.day = 1 + (fake.clock.today.day - 1 + uint8_t(run[2])) % 28;

  for (auto& [slot, fill_and_bytes] : slots) {
    auto& [fill, bytes] = fill_and_bytes;
    std::string path = SlotPath(slot);
    bool report = slot == kReportAscSlot || slot == kReportAnsSlot;
    if (report) {
      if ((run[1] & 2) != 0) continue;
      switch (fill & 3) {
        case 0: fs.AddFile(path, bytes); break;
        case 1: fs.AddDir(path); break;
        case 2:
          fs.AddFile(path, "");
          fs.Find(path)->capacity =
              bytes.size() >= 2 ? size_t(uint8_t(bytes[0])) | size_t(uint8_t(bytes[1])) << 8 : 0;
          break;
        default:
          fs.AddFile(path, "");
          fs.Find(path)->open_error = Status::Error(kDosAccessDenied, "cannot create " + path + " (error 5)");
          break;
      }
      continue;
    }
    if (slot == kConfigSlot && fill == 4) bytes = ConfigFromFields(bytes);
    switch (fill & 3) {
      case 1:
        fs.AddDir(path);
        continue;
      case 2: {
        int attempts = bytes.empty() ? 0 : uint8_t(bytes[0]) % 5;
        if (!bytes.empty()) bytes.erase(0, 1);
        fs.AddFile(path, bytes);
        fs.Find(path)->locked_for_attempts = attempts;
        break;
      }
      case 3:
        fs.AddFile(path, bytes);
        fs.Find(path)->open_error = Status::Error(kDosAccessDenied, "cannot open " + path + " (error 5)");
        break;
      default:
        fs.AddFile(path, bytes);
        break;
    }
    if (slot != kScratchSlot) tree.inputs[path] = bytes;
  }
  return tree;
}

}  // namespace logtally::fuzz

#endif  // LOGTALLY_FUZZ_BBS_TREE_H_
