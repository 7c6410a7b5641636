// Names from the real FidoNet nodelist of 27 December 1996 and the tqwNet
// list of zone 1337, through an index built from the files at test time.

#include <gtest/gtest.h>

#include <string>

#include "bbs_records.h"
#include "nodelist/nodelist_index.h"
#include "nodelist/system_name_lookup.h"
#include "base/text_helpers.h"
#include "support/fake_platform.h"
#include "support/literal_lookup.h"
#include "support/real_data.h"

namespace logtally {
namespace {

constexpr const char kFidoNet[] = "fidonet-1996-day362/nodelist.362";
constexpr const char kTqwNet[] = "tqwnet-2026/tqwnet.233";

std::string Named(std::string text) {
  text.resize(22, ' ');
  return text;
}

class RealNodelistTest : public ::testing::Test {
 protected:
  void Build(std::string fidonet) {
    std::string tqwnet = ReadRealNodelist(kTqwNet);
    ASSERT_GT(fidonet.size(), 2000000u);
    ASSERT_GT(tqwnet.size(), 30000u);
    fake_.files.drives['C'] = "/c";
    fake_.files.AddFile("/c/NL/NODELIST.362", fidonet);
    fake_.files.AddFile("/c/NL/TQWNET.233", tqwnet);
    fake_.files.AddFile("/c/NL/NODEINC.RA",
                        records::EncodeNodeInc("NODELIST.362") + records::EncodeNodeInc("TQWNET.233"));
    std::vector<records::NodeIdx> fidonet_entries = records::IndexNodelist(fidonet, 1);
    std::vector<records::NodeIdx> tqwnet_entries = records::IndexNodelist(tqwnet, 2);
    entries_ = int(fidonet_entries.size() + tqwnet_entries.size());
    fake_.files.AddFile("/c/NL/NODEIDX.RA", records::Encode(fidonet_entries) + records::Encode(tqwnet_entries));
    Status status = LoadNodelistIndex(fake_.platform(), "C:\\NL", &index_);
    ASSERT_TRUE(status.ok()) << status.message();
  }

  void ExpectNames() {
    struct Case {
      int16_t zone, net, node;
      std::string name;
    } cases[] = {
        {1, 167, 0, Named("Ouest Quebec West")},
        {1, 167, 600, Named("FidoNet Hub 167/600")},
        {1, 167, 132, Named("Informatique Montreal")},
        // Below a ";E" comment of net 167.
        {1, 167, 173, "PitStop International "},
        {1, 167, 323, Named("Notre Quebec BBS")},
        {1, 167, 9999, Named("* Unknown Node *")},
        // Listed under the Zone line: net 1 of zone 1.
        {1, 1, 0, Named("North America")},
        {1, 1, 2, Named("Europe Gate")},
        {2, 2, 0, Named("Europe & more")},
        {2, 2, 15, Named("YoungsterNet Gate")},
        {2, 221, 0, Named("Southern Finland")},
        {2, 167, 0, Named("* Unknown Node *")},
        {1, 221, 0, Named("South Western Ontario")},
        {1337, 1337, 0, Named("tqwNet ZC WHQ")},
        {1337, 2, 0, Named("tqwNet R2 HQ")},
        {1337, 2, 101, Named("Alterant")},
        {1337, 2, 104, Named("Als Geek Lab")},
        {57, 2, 101, Named("* Unknown Node *")},
    };
    SystemNameLookup lookup(fake_.platform(), index_);
    for (const Case& c : cases) {
      SystemName name;
      ASSERT_TRUE(lookup.LookupSystemName({c.zone, c.net, c.node, 0}, &name).ok());
      EXPECT_EQ(name.str(), c.name) << c.zone << ":" << c.net << "/" << c.node;
      Status status;
      EXPECT_EQ(LiteralLookupSystemName(fake_.platform(), index_, {c.zone, c.net, c.node, 0}, &status),
                c.name);
    }
  }

  FakePlatform fake_;
  NodelistIndex index_;
  int entries_ = 0;
};

TEST_F(RealNodelistTest, NamesOfTheFidoNetAndTqwNetLists) {
  LOGTALLY_NEED_REAL_NODELIST(kFidoNet);
  LOGTALLY_NEED_REAL_NODELIST(kTqwNet);
  Build(ReadRealNodelist(kFidoNet));
  if (HasFatalFailure()) return;
  // 6 zones, 76 regions and 815 hosts; tqwNet's zone, region and 3 hosts.
  EXPECT_EQ(entries_, 6 + 76 + 815 + 5);
  EXPECT_EQ(index_.Listed().size(), size_t(entries_));
  ExpectNames();
}

TEST_F(RealNodelistTest, TheSameNamesFromTheListUnpackedWithBareLineFeeds) {
  LOGTALLY_NEED_REAL_NODELIST(kFidoNet);
  LOGTALLY_NEED_REAL_NODELIST(kTqwNet);
  std::string text = ReadRealNodelist(kFidoNet);
  std::string lf;
  lf.reserve(text.size());
  for (char c : text)
    if (c != '\r') lf.push_back(c);
  ASSERT_LT(lf.size(), text.size());
  Build(lf);
  if (HasFatalFailure()) return;
  ExpectNames();
}

}  // namespace
}  // namespace logtally
