// make_hub_day: writes the files of a mail hub's day for the benchmark.
//
//   make_hub_day OUT [--nodelist FILE] [--index-factor N] [--today N] [--records N] [--callers N]
//
// OUT/RA/CONFIG.RA, OUT/RA/LASTCALL.BBS (--callers callers, 20,000), OUT/RA/NODELIST/
// with a nodelist and its NODEINC.RA and NODEIDX.RA, OUT/RA/TXT/ for the
// reports, and OUT/DB/ with DBRIDGE.DL1 and DBRIDGE.DL2 of --records records
// each (1,000,000), the last --today of them (50,000) dated today, to nodes
// of the nodelist picked at random, a tenth of them to nodes and a
// twentieth to nets the nodelist does not know. The nodelist is FILE (a
// real one, indexed as RANODE lays it out: an entry for every Zone, Region
// and Host line) or, without --nodelist, one made up of 30,000 node lines in
// 1,500 nets across 4 zones. --index-factor 2 doubles the index entries
// with zones no session calls. Run logtally with LOGTALLY_DRIVE_C=OUT,
// LOGTALLY=C:\RA and DB=C:\DB.

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <ctime>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bbs_records.h"

namespace {

using namespace logtally::records;

constexpr int kZones = 4;
constexpr int kNetsPerZone = 375;
constexpr int kNodesPerNet = 20;

void Write(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::perror(path.c_str());
    std::exit(1);
  }
}

struct Address {
  int16_t zone, net, node;
};

// A nodelist, its index entries and the addresses of its lines.
struct Nodelist {
  std::string text;
  std::vector<NodeIdx> entries;
  std::vector<Address> known;
};

Nodelist MadeUpNodelist() {
  Nodelist n;
  std::string& nodelist = n.text;
  nodelist = ";A Hub day nodelist for the LOGTALLY benchmark\r\n;A\r\n";
  for (int z = 1; z <= kZones; ++z) {
    n.entries.push_back({0, uint16_t(z), 0, 1, int32_t(nodelist.size())});
    nodelist += "Zone," + std::to_string(z) + ",Zone_" + std::to_string(z) +
                "_Coordinator,Somewhere,Zone_Sysop,1-555-000-0000,9600,CM,XA,V34\r\n";
    for (int i = 0; i < kNetsPerZone; ++i) {
      int net = 100 + i * 7;
      n.entries.push_back({2, uint16_t(net), 0, 1, int32_t(nodelist.size())});
      nodelist += "Host," + std::to_string(net) + ",Net_" + std::to_string(net) + "_Host_System,City_" +
                  std::to_string(net) + ",Host_Sysop,1-555-" + std::to_string(net) + "-0000,9600,CM,XA\r\n";
      n.known.push_back({int16_t(z), int16_t(net), 0});
      for (int k = 1; k <= kNodesPerNet; ++k) {
        int node = k * 3;
        if (k == kNodesPerNet / 2) nodelist += ";E Duplicate Node number -- \"" + std::to_string(node) + "\"\r\n";
        nodelist += std::string(k % 5 == 0 ? "Pvt" : k % 7 == 0 ? "Hub" : "") + "," + std::to_string(node) +
                    ",The_" + std::to_string(z) + "_" + std::to_string(net) + "_" + std::to_string(node) +
                    "_BBS,Town_Of_Node,Sysop_Name_" + std::to_string(k) + ",1-555-123-" +
                    std::to_string(1000 + k) + ",9600,CM,XA,V32B,V42B\r\n";
        n.known.push_back({int16_t(z), int16_t(net), int16_t(node)});
      }
    }
  }
  nodelist += "\x1A";
  return n;
}

// A real nodelist, indexed as RANODE does; every line of a node is a known
// address.
Nodelist RealNodelist(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  Nodelist n;
  n.text = bytes.str();
  if (!in || n.text.empty()) {
    std::fprintf(stderr, "%s: cannot read the nodelist\n", path.c_str());
    std::exit(1);
  }
  n.entries = IndexNodelist(n.text, 1);
  int16_t zone = 0, net = 0;
  for (size_t at = 0; at < n.text.size();) {
    size_t end = n.text.find('\n', at);
    if (end == std::string::npos) end = n.text.size();
    std::string_view line(n.text.data() + at, end - at);
    size_t comma = line.find(',');
    if (!line.empty() && line[0] != ';' && line[0] != '\x1A' && comma != std::string_view::npos) {
      std::string_view keyword = line.substr(0, comma);
      int16_t number = int16_t(std::atoi(std::string(line.substr(comma + 1)).c_str()));
      if (keyword == "Zone") zone = number;
      bool net_line = keyword == "Zone" || keyword == "Region" || keyword == "Host";
      if (net_line) net = number;
      n.known.push_back({zone, net, net_line ? int16_t(0) : number});
    }
    at = end + 1;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_hub_day OUT [--nodelist FILE] [--index-factor N] [--today N] [--records N] "
                 "[--callers N]\n");
    return 2;
  }
  std::string out = argv[1];
  std::string nodelist_file;
  int index_factor = 1;
  long today_count = 50000;
  long record_count = 1000000;
  long caller_count = 20000;
  for (int i = 2; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    long value = std::atol(argv[i + 1]);
    if (option == "--nodelist") nodelist_file = argv[i + 1];
    else if (option == "--index-factor") index_factor = int(value);
    else if (option == "--today") today_count = value;
    else if (option == "--records") record_count = value;
    else if (option == "--callers") caller_count = value;
  }
  for (const char* dir : {"", "/RA", "/RA/NODELIST", "/RA/TXT", "/DB"}) ::mkdir((out + dir).c_str(), 0777);

  std::time_t now = std::time(nullptr);
  std::tm local = *std::localtime(&now);
  const std::string today = DateText(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  std::mt19937 rng(362);

  // The nodelist and its index.
  Nodelist made = nodelist_file.empty() ? MadeUpNodelist() : RealNodelist(nodelist_file);
  const std::string& nodelist = made.text;
  std::vector<NodeIdx>& entries = made.entries;
  const std::vector<Address>& known = made.known;
  std::string idx;
  // Doubling: the same nets again, ahead of the others, under zones that no
  // session calls, so that a walk from the head passes over them all.
  std::vector<NodeIdx> copies;
  for (int f = 1; f < index_factor; ++f)
    for (NodeIdx copy : entries) {
      if (copy.entry_type == 0) copy.number = uint16_t(copy.number + 100 * f);
      copies.push_back(copy);
    }
  entries.insert(entries.begin(), copies.begin(), copies.end());
  for (const NodeIdx& e : entries) idx += Encode(e);
  Write(out + "/RA/NODELIST/NODELIST.HUB", nodelist);
  Write(out + "/RA/NODELIST/NODEINC.RA", EncodeNodeInc("NODELIST.HUB"));
  Write(out + "/RA/NODELIST/NODEIDX.RA", idx);

  Write(out + "/RA/CONFIG.RA", Encode(StandardConfig("The Hub Day BBS", "Hub Sysop")));

  std::string lastcall;
  lastcall.reserve(size_t(caller_count) * kLastCallSize);
  for (long i = 0; i < caller_count; ++i) {
    LastCall c;
    c.line = uint8_t(1 + i % 4);
    c.name = "Caller Number " + std::to_string(i);
    c.location = "Somewhere, Earth";
    c.speed = 2400;
    c.times = int32_t(i);
    lastcall += Encode(c);
  }
  Write(out + "/RA/LASTCALL.BBS", lastcall);

  // The logs: older days first, today's sessions at the end.
  for (bool inbound : {false, true}) {
    std::string log;
    log.reserve(size_t(record_count) * (inbound ? kDl2Size : kDl1Size));
    std::uniform_int_distribution<size_t> pick(0, known.size() - 1);
    for (long r = 0; r < record_count; ++r) {
      MailLog m;
      bool is_today = r >= record_count - today_count;
      m.date = is_today ? today : DateText(local.tm_year + 1899, 1 + int(r % 12), 1 + int(r % 28));
      Address a = known[pick(rng)];
      // Nodes above and nets above any a nodelist of 1996 numbers.
      if (is_today && r % 10 == 0) a.node = int16_t(30001 + r % 700);  // unknown node
      if (is_today && r % 20 == 0) a.net = int16_t(8000 + r % 100);    // unknown net
      m.zone = a.zone;
      m.net = a.net;
      m.node = a.node;
      m.point = int16_t(r % 13 == 0 ? r % 5 : 0);
      m.time = "1234";
      m.sent = int32_t(rng() % 5000000);
      m.received = int32_t(rng() % 5000000);
      m.seconds = int32_t(rng() % 4000);
      log += Encode(m, inbound);
    }
    Write(out + (inbound ? "/DB/DBRIDGE.DL2" : "/DB/DBRIDGE.DL1"), log);
  }
  std::printf("%s: %zu index entries, %zu nodelist bytes, %ld log records, %ld today\n", out.c_str(),
              entries.size(), nodelist.size(), record_count, today_count);
  return 0;
}
