// Writes the seed inputs of the fuzz targets: `seed_writer OUT` writes the
// small hand-made seeds kept in fuzz/corpus/ into OUT/<target>/;
// `seed_writer OUT --realdata DIR` instead writes seeds made at run time
// from the real nodelists under DIR (slices with an index built over them),
// which are never kept in the repository.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "bbs_records.h"
#include "bbs_tree.h"
#include "sample_bbs.h"

namespace fs = std::filesystem;
using namespace logtally;
using namespace logtally::records;

namespace {

std::string Section(int slot, int fill, std::string_view bytes) {
  if (bytes.size() > 0xFFFF) bytes = bytes.substr(0, 0xFFFF);
  std::string out;
  out += char(slot | (fill << 4));
  out += char(bytes.size() & 0xFF);
  out += char(bytes.size() >> 8);
  out += bytes;
  return out;
}

void Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string Today() { return DateText(2026, 12, 22); }

// The sample's CONFIG.RA with its report directory moved to the tree's.
std::string ConfigFromSample(std::string record) {
  std::string report = "C:\\RA\\REPORT";
  PutText(record, 812, 80, report);
  return record;
}

// A NODEIDX.RA over a nodelist text, as RANODE makes it.
std::string IndexNodelist(std::string_view text, uint8_t file_number, size_t max_entries) {
  return Encode(records::IndexNodelist(text, file_number, max_entries));
}

const char kNodelist[] =
    ";A Fuzz Nodelist\r\n"
    "Zone,2,Zone_Two,Somewhere,Coordinator,-Unpublished-,300,XA\r\n"
    "Host,254,Net_Host_Name,Town,Host,49-1,2400,CM\r\n"
    ",1,First_Node,Town,Someone,49-2,9600,CM,XA\r\n"
    "Pvt,18,Private_Board,Town,Other,-Unpublished-,2400\r\n"
    "Host,255,Next_Net,City,Third,49-3,2400\r\n"
    ";S comment\r\n"
    ",7,After_Comment,City,Fourth,49-4,2400\r\n"
    "\x1A";

// The nodelist's index: zone 2 at line 2, net 254 at line 3, net 255.
std::string SampleIndex() {
  std::string text = kNodelist;
  return IndexNodelist(text, 1, 100);
}

// A lookup_fuzzer input: addresses taken from the index entries in turn,
// each with the nodes given, over one nodelist (the second one empty).
std::string LookupSeed(uint8_t flags, const std::string& list, const std::string& index,
                       std::initializer_list<int> nodes) {
  size_t entries = index.size() / kNodeIdxSize;
  std::string addresses;
  int count = 0;
  for (size_t e = 0; e < entries && count < 250; ++e)
    for (int node : nodes) {
      if (count == 250) break;
      addresses += std::string{char(1), char(e), 0, 0, 0, 0, char(node & 0xFF), char(node >> 8)};
      ++count;
    }
  std::string seed(1, char(flags));
  seed += char(count);
  seed += addresses;
  std::string idx = index.substr(0, 0xFFFF - 0xFFFF % kNodeIdxSize);
  seed += char(idx.size() & 0xFF);
  seed += char(idx.size() >> 8);
  seed += idx;
  std::string text = list.substr(0, 0xFFFF);
  seed += char(text.size() & 0xFF);
  seed += char(text.size() >> 8);
  seed += text;
  return seed;
}

std::string SampleTree(uint8_t exclude, uint8_t run_flags) {
  std::string fields;
  fields += char(exclude);
  fields += std::string("C:\\RA\\REPORT") + '\0' + "C:\\RA\\NODELIST" + '\0' + "C:\\RA" + '\0' +
            "Fuzz BBS" + '\0' + "Sysop Name";
  std::string out = Section(fuzz::kRunSlot, 0, std::string("\0", 1) + char(run_flags) + '\0');
  out += Section(fuzz::kConfigSlot, 4, fields);

  LastCall a;
  a.name = "Sysop Name";
  a.location = "Here";
  LastCall b;
  b.name = "A Caller With A Long Name Indeed";
  b.location = "Elsewhere";
  b.speed = 2400;
  b.times = 12345;
  LastCall c;
  c.name = "sysop name";
  c.line = 255;
  out += Section(fuzz::kLastCallSlot, 0, Encode(a) + Encode(b) + Encode(c));

  MailLog first{Today()};
  MailLog today1{Today(), "0930", 2, 254, 18, 0, 1234, 5678, 3725};
  MailLog today2{Today(), "2359", 2, -254, 255, 7, -1, 2147483647, 360000};
  MailLog old{DateText(2026, 12, 21), "1000", 2, 254, 1, 0, 1, 1, 1};
  MailLog unknown{Today(), "12", 300, 999, 1, 0, 0, 0, 0};
  out += Section(fuzz::kDl1Slot, 0,
                 Encode(first, false) + Encode(today1, false) + Encode(old, false) +
                     Encode(today2, false));
  out += Section(fuzz::kDl2Slot, 0,
                 Encode(first, true) + Encode(today1, true) + Encode(unknown, true));
  out += Section(fuzz::kNodeIncSlot, 0, EncodeNodeInc("NODELIST.001"));
  out += Section(fuzz::kNodeIdxSlot, 0, SampleIndex());
  out += Section(fuzz::kNodelistSlot, 0, kNodelist);
  return out;
}

void HandMadeSeeds(const fs::path& out) {
  // CONFIG.RA: flags, size, bytes.
  std::string record = Encode(fuzz::TreeConfig());
  auto sized = [&](uint8_t flags, size_t size) {
    return std::string(1, char(flags)) + char(size & 0xFF) + char(size >> 8) + record;
  };
  fs::path ra = out / "ra_config_fuzzer";
  Write(ra, "whole", sized(0, 6331));
  Write(ra, "short", sized(0, 6330));
  Write(ra, "long-locked-twice", sized(2, 6400));
  Write(ra, "locked-out", sized(3, 6331));
  Write(ra, "directory", sized(8, 6331));
  Write(ra, "lower-case-name", sized(16, 6331));

  fs::path text = out / "text_helpers_fuzzer";
  std::string head = std::string("\x0a*") + std::string("\x01\x00\x00\x80", 4) +
                     std::string("\x00\x00\x01\x00\x03\x00", 6);
  int n = 0;
  for (const char* s : {"123  ", "  17", "12x", "", "   ", "$1F", "-5", "70000", "yymmdd",
                        "-2147483648", "2147483648", "$FFFFFFFF", "$100000000", "+$-1"})
    Write(text, "text-" + std::to_string(n++), head + s);

  fs::path dos = out / "dos_path_fuzzer";
  auto path_seed = [](uint8_t drives, std::vector<std::string> tree, std::string dos_path) {
    std::string s(1, char(drives));
    for (const std::string& t : tree) s += t + '\0';
    return s + dos_path;
  };
  Write(dos, "drive-c", path_seed(1, {"/drivec/RA/CONFIG.RA"}, "C:\\ra\\config.ra"));
  Write(dos, "relative", path_seed(0, {"RA/Config.Ra", "ra/x"}, "RA\\CONFIG.RA"));
  Write(dos, "root-drive", path_seed(2, {"/bbs/ra", "/BBS/RA/LASTCALL.BBS"}, "D:\\BBS\\RA\\"));
  Write(dos, "unmapped", path_seed(0, {}, "Z:\\X"));
  Write(dos, "drive-only", path_seed(8, {}, "F:NAME"));

  fs::path callers = out / "caller_record_fuzzer";
  {
    LastCall a{1, "Sam Sysop", "Home", 0, 812, "08:00", "08:20"};
    LastCall b{2, "Carla Caller", "Hamburg", 2400, 12345, "09:05", "09:30"};
    LastCall hidden{3, "Quiet", "Somewhere", 9600, -7, "10:00", "10:10", 1};
    std::string file = Encode(a) + Encode(b) + Encode(hidden);
    std::string sysop = "Sam Sysop";
    for (uint8_t exclude : {0, 1, 2})
      Write(callers, "exclude-" + std::to_string(exclude),
            std::string(1, char(exclude)) + char(sysop.size()) + sysop + file);
    Write(callers, "trailing-piece", std::string("\x01\x00", 2) + file + "xyz");
    LastCall full{255, std::string(35, 'N'), std::string(25, 'L'), 65535, 2147483647,
                  "\x1b[2J", "\x07\x07"};
    std::string damaged = Encode(full);
    damaged[1] = char(255);
    Write(callers, "full-fields", std::string("\x00\x00", 2) + damaged);
  }

  fs::path mail = out / "mailer_record_fuzzer";
  {
    MailLog first{Today()};
    MailLog a{Today(), "0930", 2, 254, 18, 0, 1234, 5678, 3725};
    MailLog b{Today(), "2359", -2, -254, -255, -7, -1, 2147483647, -360000};
    MailLog old{DateText(2026, 12, 21), "1000", 2, 254, 1, 0, 1, 1, 1};
    MailLog odd{Today(), "1\x1b", 32767, -32768, 0, 1, int32_t(0x80000000), 10, 360000};
    std::string dl1 = Encode(first, false) + Encode(a, false) + Encode(old, false) + Encode(b, false);
    std::string dl2 = Encode(first, true) + Encode(odd, true) + Encode(a, true);
    auto seed = [](uint8_t flags, const std::string& one, const std::string& two) {
      return std::string(1, char(flags)) + char(one.size() & 0xFF) + char(one.size() >> 8) + one + two;
    };
    Write(mail, "both-logs", seed(0, dl1, dl2));
    Write(mail, "inbound-record-scratch", seed(1 | 8, dl2, dl1));
    Write(mail, "no-outbound", seed(2, dl1, dl2));
    Write(mail, "one-record-each", seed(0, Encode(a, false), Encode(a, true)));
    Write(mail, "trailing-piece", seed(0, dl1 + "x", dl2));
  }

  fs::path binkd = out / "binkd_log_fuzzer";
  {
    // Sessions as binkd 1.1 logs them, dated the fake clock's today.
    const std::string sessions =
        "\n  22 Dec 01:14:55 [28162] BEGIN, binkd/1.1a-115/Linux -s binkd.cfg\n"
        "+ 22 Dec 01:14:56 [28188] incoming session with 127.0.0.1\n"
        "- 22 Dec 01:14:56 [28188] SYS Beta Board\n"
        "+ 22 Dec 01:14:56 [28188] addr: 2:280/2@fidonet\n"
        "+ 22 Dec 01:14:58 [28188] done (from 2:280/2@fidonet, OK, S/R: 1/1 (5000/777 bytes))\n"
        "+ 22 Dec 01:14:58 [28239] incoming session with 127.0.0.1\n"
        "+ 22 Dec 01:14:58 [28239] done (?, failed, S/R: 0/0 (0/0 bytes))\n"
        "+ 22 Dec 02:00:00 [28291] outgoing session with 127.0.0.1:36753\n"
        "- 22 Dec 02:00:00 [28291] SYS Alpha\x01" "BBS\n"
        "? 22 Dec 02:00:00 [28291] rerror: Bad password\n"
        "+ 22 Dec 02:00:01 [28291] done (to 2:280/1.5@fidonet, failed, S/R: 0/0 (0/0 bytes))\n";
    const std::string yesterday =
        "+ 21 Dec 23:59:00 [100] outgoing session with 10.0.0.1\n"
        "+ 21 Dec 23:59:30 [100] done (to 1:2/3@fidonet, OK, S/R: 1/0 (1/0 bytes))\n";
    auto seed = [](uint8_t filler, size_t at, const std::string& log) {
      return std::string(1, char(filler)) + char(at & 0xFF) + char(at >> 8) + log;
    };
    Write(binkd, "sessions", seed(0, 0, sessions));
    std::string crlf;
    for (char c : sessions) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Write(binkd, "crlf", seed(0, 0, crlf));
    Write(binkd, "yesterday-filler", seed(uint8_t(20 << 2 | 1), yesterday.size(), yesterday + sessions));
    Write(binkd, "today-filler", seed(uint8_t(20 << 2 | 2), 200, sessions));
    Write(binkd, "long-line", seed(uint8_t(30 << 2 | 3), 300, sessions));
    Write(binkd, "tomorrow-in-between",
          seed(0, 0, sessions + "- 23 Dec 00:00:00 [1] x\n" + sessions.substr(sessions.find('+'))));
  }

  fs::path index = out / "nodelist_index_fuzzer";
  {
    std::string inc = EncodeNodeInc("NODELIST.001") + EncodeNodeInc("NODELIST.002");
    std::string idx = SampleIndex();
    auto seed = [](uint8_t flags, uint8_t missing, const std::string& a, const std::string& b) {
      return std::string(1, char(flags)) + char(missing) + char(a.size() & 0xFF) +
             char(a.size() >> 8) + a + b;
    };
    Write(index, "both", seed(0, 0, inc, idx));
    Write(index, "second-missing", seed(0, 2, inc, idx));
    Write(index, "no-nodeidx", seed(2, 0, inc, idx));
    Write(index, "locked", seed(4, 0, inc, idx));
    std::string long_name = EncodeNodeInc("ABCDEFGHIJKLMNOP");
    long_name[0] = char(200);
    Write(index, "long-name-short-piece", seed(0, 0, inc + long_name, idx + "xyz"));
    std::string many;
    for (int i = 0; i < 257; ++i) many += EncodeNodeInc("N" + std::to_string(i));
    Write(index, "257-names", seed(0, 0, many, ""));
  }

  fs::path lookup = out / "lookup_fuzzer";
  {
    std::string list = kNodelist;
    Write(lookup, "sample", LookupSeed(0, list, SampleIndex(), {0, 1, 18, 255, 7, 3}));
    Write(lookup, "sample-from-file", LookupSeed(1, list, SampleIndex(), {0, 1, 18, 255, 7}));
    std::string bare_lf = list;
    for (size_t at; (at = bare_lf.find("\r\n")) != std::string::npos;) bare_lf.erase(at, 1);
    Write(lookup, "bare-lf", LookupSeed(0, bare_lf, IndexNodelist(bare_lf, 1, 100), {0, 18}));
  }

  fs::path run = out / "whole_run_fuzzer";
  Write(run, "valid", SampleTree(0, 0));
  {
    // The bundled sample BBS, its files in their slots.
    std::string sample = Section(fuzz::kRunSlot, 0, std::string(3, '\0'));
    const std::pair<const char*, int> slots[] = {
        {"RA/CONFIG.RA", fuzz::kConfigSlot},         {"RA/LASTCALL.BBS", fuzz::kLastCallSlot},
        {"DB/DBRIDGE.DL1", fuzz::kDl1Slot},          {"DB/DBRIDGE.DL2", fuzz::kDl2Slot},
        {"RA/NODELIST/NODEINC.RA", fuzz::kNodeIncSlot}, {"RA/NODELIST/NODEIDX.RA", fuzz::kNodeIdxSlot},
        {"RA/NODELIST/NODELIST.001", fuzz::kNodelistSlot}};
    for (const SampleFile& file : SampleBbs(2026, 12, 22))
      for (const auto& [path, slot] : slots)
        if (file.path == path) {
          std::string bytes = file.bytes;
          // The sample's reports go to C:\RA\TXT; the tree's to C:\RA\REPORT.
          if (slot == fuzz::kConfigSlot) bytes = ConfigFromSample(bytes);
          sample += Section(slot, 0, bytes);
        }
    Write(run, "sample-bbs", sample);
  }
  Write(run, "exclude-sysop-286", SampleTree(1, 1));
  Write(run, "exclude-everyone-no-report-dir", SampleTree(2, 2));
  std::string tree = SampleTree(0, 0);
  Write(run, "lastcall-locked", tree + Section(fuzz::kLastCallSlot, 2, std::string("\x03") + "x"));
  Write(run, "nodeidx-missing-dl1-dir",
        tree + Section(fuzz::kNodeIdxSlot, 1, "") + Section(fuzz::kDl1Slot, 1, ""));
  Write(run, "short-dl2", tree + Section(fuzz::kDl2Slot, 0, std::string(37, '\x01')));
  Write(run, "report-disk-full", tree + Section(fuzz::kReportAnsSlot, 2, "\x10\x01"));
  Write(run, "path-env", Section(fuzz::kRunSlot, 0, "\x02") + tree.substr(6));
  Write(run, "raw-config", Section(fuzz::kConfigSlot, 0, std::string(6331, '\xFF')));
}

// Slices of the real nodelists, each with an index over it.
void RealDataSeeds(const fs::path& out, const fs::path& realdata) {
  fs::path run = out / "whole_run_fuzzer";
  int n = 0;
  for (const auto& entry : fs::recursive_directory_iterator(realdata)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t start : {size_t(0), text.size() / 3, text.size() / 2}) {
      size_t from = start == 0 ? 0 : text.find('\n', start);
      if (from == std::string::npos) continue;
      if (start != 0) ++from;
      std::string slice = text.substr(from, 32768);
      std::string seed = SampleTree(0, 0);
      seed += Section(fuzz::kNodeIdxSlot, 0, IndexNodelist(slice, 1, 2000));
      seed += Section(fuzz::kNodelistSlot, 0, slice);
      Write(run, "real-" + std::to_string(n), seed);
      Write(out / "lookup_fuzzer", "real-" + std::to_string(n),
            LookupSeed(uint8_t(n % 2), slice, IndexNodelist(slice, 1, 2000), {0, 1, 2, 100}));
      ++n;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::string_view(argv[2]) == "--realdata")) {
    std::fprintf(stderr, "usage: seed_writer OUT [--realdata DIR]\n");
    return 2;
  }
  if (argc == 4) RealDataSeeds(argv[1], argv[3]);
  else HandMadeSeeds(argv[1]);
  return 0;
}
