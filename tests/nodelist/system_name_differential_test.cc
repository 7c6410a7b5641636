// The fast lookup against the plain walk of the index and the nodelist, on
// randomly made indexes and nodelists.

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "nodelist/system_name_lookup.h"
#include "support/fake_platform.h"
#include "support/literal_lookup.h"

namespace logtally {
namespace {

struct Made {
  std::vector<std::string> texts;
  std::vector<NodeIndexEntry> entries;  // with the terminator
  std::set<int> zones, nets, nodes;
};

class Maker {
 public:
  explicit Maker(uint32_t seed) : rng_(seed) {}

  int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  bool Chance(int percent) { return Pick(1, 100) <= percent; }

  std::string NumberText(int value) {
    switch (Pick(0, 9)) {
      case 0: return " " + std::to_string(value) + " ";
      case 1: return "$" + [&] { char b[16]; snprintf(b, sizeof b, "%X", unsigned(value) & 0xFFFF); return std::string(b); }();
      case 2: return "";
      case 3: return "x" + std::to_string(value);
      default: return std::to_string(value);
    }
  }
  std::string LineEnd() {
    switch (Pick(0, 5)) {
      case 0: return "\n";
      case 1: return "\r";
      default: return "\r\n";
    }
  }
  std::string Name() {
    std::string name = "Sys";
    int length = Pick(0, 30);
    for (int i = 0; i < length; ++i) name.push_back("ab_Z 9\x01\x7F"[Pick(0, 8)]);
    return name;
  }

  // One nodelist text; the offsets of its net lines go into the index.
  void MakeText(Made* made, uint8_t file_number) {
    std::string text;
    int lines = Pick(5, 60);
    for (int i = 0; i < lines; ++i) {
      size_t at = text.size();
      int kind = Pick(0, 19);
      std::string line;
      if (kind == 0) {
        int zone = Chance(30) ? Pick(256, 2000) : Pick(0, 8);
        made->zones.insert(zone);
        line = (Chance(50) ? "Zone," : " zone ,") + NumberText(zone) + "," + Name() + ",X";
        made->entries.push_back({0, uint16_t(zone), 0, file_number, int32_t(at)});
      } else if (kind <= 3) {
        int net = Chance(10) ? Pick(-300, -1) : Pick(1, 30);
        made->nets.insert(net);
        line = std::string(kind == 1 ? "Region," : kind == 2 ? "Host," : "HOST,") + NumberText(net) + "," +
               Name() + ",X";
        made->entries.push_back({uint8_t(Pick(1, 2)), uint16_t(net), 0, file_number, int32_t(at)});
      } else if (kind <= 5) {
        line = ";E " + Name();
      } else {
        int node = Chance(5) ? Pick(-40, -1) : Pick(0, 25);
        made->nodes.insert(node);
        const char* keywords[] = {"", "Pvt", "Hub", "Hold", "Down", " "};
        line = std::string(keywords[Pick(0, 5)]) + "," + NumberText(node) + "," + Name();
        if (Chance(85)) line += ",City";
        if (Chance(3)) line += std::string(Pick(200, 400), 'L');
      }
      text += line + LineEnd();
      if (Chance(2)) text += "\x1A";
    }
    made->texts.push_back(text);
  }

  Made Make() {
    Made made;
    int files = Pick(1, 2);
    // A few entries ahead of the first zone entry.
    for (int i = Pick(0, 2); i > 0; --i) made.entries.push_back({1, uint16_t(Pick(1, 30)), 0, 1, 0});
    for (int f = 1; f <= files; ++f) MakeText(&made, uint8_t(f));
    // Odd entries: repeated nets, odd offsets, file numbers with no file.
    for (int i = made.entries.empty() ? 0 : Pick(0, 6); i > 0; --i) {
      NodeIndexEntry entry = made.entries[size_t(Pick(0, int(made.entries.size()) - 1))];
      switch (Pick(0, 4)) {
        case 0: entry.line_offset = Pick(-5, int(made.texts[0].size()) + 20); break;
        case 1: entry.file_number = uint8_t(Pick(0, 4)); break;
        case 2: entry.entry_type = 0; break;
        default: break;
      }
      made.entries.insert(made.entries.begin() + Pick(0, int(made.entries.size())), entry);
    }
    made.entries.push_back(NodeIndexEntry{});
    return made;
  }

 private:
  std::mt19937 rng_;
};

TEST(SystemNameDifferentialTest, FastLookupAgreesWithThePlainWalk) {
  int compared = 0;
  int found = 0;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    Maker maker(seed);
    Made made = maker.Make();
    FakePlatform fake;
    fake.files.drives['C'] = "/c";
    NodelistIndex index;
    index.nodelist_path = "C:\\NL";
    for (size_t f = 0; f < made.texts.size(); ++f) {
      std::string name = "NL" + std::to_string(f + 1) + ".TXT";
      fake.files.AddFile("/c/NL/" + name, made.texts[f]);
      index.files.Add(name);
    }
    index.files.Add("MISSING.TXT");  // file 3 is listed but gone
    index.entries = made.entries;

    std::vector<int> zones(made.zones.begin(), made.zones.end());
    for (int z : {0, 1, -1, 300, 44}) zones.push_back(z);
    std::vector<int> nets(made.nets.begin(), made.nets.end());
    for (int z : made.zones) nets.push_back(z);
    nets.push_back(31);
    std::vector<int> nodes(made.nodes.begin(), made.nodes.end());
    for (int n : {0, 1, 26}) nodes.push_back(n);

    SystemNameLookup whole(fake.platform(), index, kWholeFileLimit);
    SystemNameLookup per_address(fake.platform(), index, 0);
    for (int round = 0; round < 2; ++round) {
      for (int zone : zones)
        for (int net : nets)
          for (int node : nodes) {
            Status literal_status;
            const FidoAddress address{int16_t(zone), int16_t(net), int16_t(node), 0};
            std::string expected =
                LiteralLookupSystemName(fake.platform(), index, address, &literal_status);
            ASSERT_TRUE(literal_status.ok());
            SystemName a, b;
            ASSERT_TRUE(whole.LookupSystemName(address, &a).ok());
            ASSERT_TRUE(per_address.LookupSystemName(address, &b).ok());
            ASSERT_EQ(a.str(), expected) << "seed " << seed << " " << zone << ":" << net << "/" << node;
            ASSERT_EQ(b.str(), expected) << "seed " << seed << " " << zone << ":" << net << "/" << node;
            ++compared;
            if (expected != "* Unknown Node *      ") ++found;
          }
    }
  }
  // The addresses made must include many names found, not only the
  // not-found one.
  EXPECT_GT(compared, 10000);
  EXPECT_GT(found, 2000) << found << " of " << compared;
}

}  // namespace
}  // namespace logtally
