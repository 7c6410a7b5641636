#include "nodelist/nodelist_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbs_records.h"
#include "run/fatal_error.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

constexpr char kDir[] = "C:\\NL";

class NodelistIndexTest : public ::testing::Test {
 protected:
  NodelistIndexTest() { fake_.files.drives['C'] = "/c"; }

  // NODEINC.RA naming the files, each of which is made unless listed in
  // `missing`.
  void ListFiles(const std::vector<std::string>& names, const std::vector<std::string>& missing = {}) {
    std::string inc;
    for (const std::string& name : names) {
      inc += records::EncodeNodeInc(name);
      if (std::find(missing.begin(), missing.end(), name) == missing.end())
        fake_.files.AddFile("/c/NL/" + name, "Zone,1,Z\r\n");
    }
    fake_.files.AddFile("/c/NL/NODEINC.RA", inc);
  }
  void Index(const std::vector<records::NodeIdx>& entries, std::string tail = "") {
    std::string idx;
    for (const auto& e : entries) idx += records::Encode(e);
    fake_.files.AddFile("/c/NL/NODEIDX.RA", idx + tail);
  }
  Status Load() { return LoadNodelistIndex(fake_.platform(), kDir, &index_); }
  bool Opened(const std::string& host_path) const {
    for (const auto& [path, share] : fake_.files.opened)
      if (path == host_path) return true;
    return false;
  }

  FakePlatform fake_;
  NodelistIndex index_;
};

TEST_F(NodelistIndexTest, TwoFilesAndThreeEntriesInFileOrderThenTheTerminator) {
  ListFiles({"NODELIST.362", "TQWNET.233"});
  Index({{0, 1, 0x0102, 1, 0}, {1, 254, 0, 1, 1234}, {2, 1337, 7, 2, -1}});
  Status status = Load();
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(index_.files.Entry(1), "\\NODELIST.362");
  EXPECT_EQ(index_.files.Entry(2), "\\TQWNET.233");
  for (int k = 3; k <= 256; ++k) EXPECT_EQ(index_.files.Entry(k), "") << k;
  ASSERT_EQ(index_.entries.size(), 4u);
  EXPECT_EQ(index_.entries[0], (NodeIndexEntry{0, 1, 0x0102, 1, 0}));
  EXPECT_EQ(index_.entries[1], (NodeIndexEntry{1, 254, 0, 1, 1234}));
  EXPECT_EQ(index_.entries[2], (NodeIndexEntry{2, 1337, 7, 2, -1}));
  EXPECT_EQ(index_.entries[3], NodeIndexEntry{});
  EXPECT_EQ(index_.Listed().size(), 3u);
  EXPECT_EQ(index_.nodelist_path, kDir);
  // Both index files are read with deny-write sharing and closed again.
  for (const auto& [path, share] : fake_.files.opened) EXPECT_EQ(share, ShareMode::kDenyWrite) << path;
  EXPECT_EQ(fake_.files.open_files, 0);
}

TEST_F(NodelistIndexTest, EmptyIndexFilesGiveAnEmptyTableAndOnlyTheTerminator) {
  ListFiles({});
  Index({});
  ASSERT_TRUE(Load().ok());
  EXPECT_EQ(index_.files.Entry(1), "");
  ASSERT_EQ(index_.entries.size(), 1u);
  EXPECT_TRUE(index_.Listed().empty());
}

TEST_F(NodelistIndexTest, TheFirstMissingListedFileStopsBeforeNodeIdxIsLookedFor) {
  // NODEIDX.RA is missing too: the missing nodelist file is reported.
  ListFiles({"NODELIST.362", "NODELIST.003", "THIRD.TXT"}, {"NODELIST.003", "THIRD.TXT"});
  Status status = Load();
  EXPECT_TRUE(status.is_fatal());
  EXPECT_EQ(status.error_number(), kExitMissingNodelist);
  EXPECT_EQ(status.file(), "NODELIST.003");
  EXPECT_FALSE(Opened("/c/NL/NODEIDX.RA"));
}

TEST_F(NodelistIndexTest, AListedNameThatIsADirectoryCountsAsMissing) {
  ListFiles({"NODELIST"}, {"NODELIST"});
  fake_.files.AddDir("/c/NL/NODELIST");
  Index({});
  Status status = Load();
  EXPECT_EQ(status.error_number(), kExitMissingNodelist);
  EXPECT_EQ(status.file(), "NODELIST");
}

TEST_F(NodelistIndexTest, LongNamesAreTestedWholeAndStoredCut) {
  // 16 characters, and a record whose length byte says 200.
  std::string inc = records::EncodeNodeInc("ABCDEFGHIJKL.MNO");
  std::string bad = records::EncodeNodeInc("PQRSTUVWXYZ12345");
  bad[0] = char(200);
  fake_.files.AddFile("/c/NL/NODEINC.RA", inc + bad);
  fake_.files.AddFile("/c/NL/ABCDEFGHIJKL.MNO", "");
  fake_.files.AddFile("/c/NL/PQRSTUVWXYZ12345", "");
  Index({});
  Status status = Load();
  ASSERT_TRUE(status.ok()) << status.message();
  EXPECT_EQ(index_.files.Entry(1), "\\ABCDEFGHIJKL");
  EXPECT_EQ(index_.files.Entry(2), "\\PQRSTUVWXYZ1");
  // Only the 16-character name satisfies the test: a cut one would not.
  ASSERT_TRUE(fake_.files.Remove("C:\\NL\\PQRSTUVWXYZ12345").ok());
  fake_.files.AddFile("/c/NL/PQRSTUVWXYZ1", "");
  status = Load();
  EXPECT_EQ(status.error_number(), kExitMissingNodelist);
  EXPECT_EQ(status.file(), "PQRSTUVWXYZ12345");
}

TEST_F(NodelistIndexTest, TheTwoHundredFiftySeventhNameReplacesTheFirst) {
  std::vector<std::string> names;
  for (int i = 1; i <= 257; ++i) names.push_back("NL" + std::to_string(i) + ".TXT");
  ListFiles(names);
  Index({});
  ASSERT_TRUE(Load().ok());
  EXPECT_EQ(index_.files.Entry(1), "\\NL257.TXT");
  EXPECT_EQ(index_.files.Entry(2), "\\NL2.TXT");
  EXPECT_EQ(index_.files.Entry(256), "\\NL256.TXT");
  // Every name is still tested, the 257th included.
  ASSERT_TRUE(fake_.files.Remove("C:\\NL\\NL257.TXT").ok());
  Status status = Load();
  EXPECT_EQ(status.error_number(), kExitMissingNodelist);
  EXPECT_EQ(status.file(), "NL257.TXT");
}

TEST_F(NodelistIndexTest, FatalCodesOfTheIndexFiles) {
  struct Case {
    const char* what;
    bool inc_present, idx_present;
    int inc_locked, idx_locked;
    int code;
    std::vector<int> sleeps;
  } cases[] = {
      {"NODEINC.RA missing", false, true, 0, 0, kExitNoNodeInc, {}},
      {"NODEIDX.RA missing", true, false, 0, 0, kExitNoNodeIdx, {}},
      {"NODEINC.RA locked", true, true, 3, 0, kExitNodeIncUnusable, {50, 50, 50}},
      {"NODEIDX.RA locked", true, true, 0, 3, kExitNodeIdxUnusable, {50, 50, 50}},
      {"locked for two attempts", true, true, 2, 0, 0, {50, 50}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    fake.files.drives['C'] = "/c";
    if (c.inc_present) fake.files.AddFile("/c/NL/NODEINC.RA", "");
    if (c.idx_present) fake.files.AddFile("/c/NL/NODEIDX.RA", "");
    if (c.inc_present) fake.files.Find("/c/NL/NODEINC.RA")->locked_for_attempts = c.inc_locked;
    if (c.idx_present) fake.files.Find("/c/NL/NODEIDX.RA")->locked_for_attempts = c.idx_locked;
    NodelistIndex index;
    Status status = LoadNodelistIndex(fake.platform(), kDir, &index);
    EXPECT_EQ(status.error_number(), c.code) << c.what;
    EXPECT_EQ(status.is_fatal(), c.code != 0) << c.what;
    EXPECT_EQ(fake.clock.sleeps_ms, c.sleeps) << c.what;
  }
}

TEST_F(NodelistIndexTest, ATrailingPartialRecordIsAnUncheckedReadFailure) {
  ListFiles({"NODELIST.362"});
  Index({{0, 1, 0, 1, 0}}, "12345");
  Status status = Load();
  EXPECT_FALSE(status.is_fatal());
  EXPECT_EQ(status.error_number(), kDosReadError);

  fake_.files.AddFile("/c/NL/NODEINC.RA", records::EncodeNodeInc("NODELIST.362") + "NODE");
  status = Load();
  EXPECT_FALSE(status.is_fatal());
  EXPECT_EQ(status.error_number(), kDosReadError);
}

TEST(NodelistIndexParseTest, WholeFileParsersKeepWhatCameBeforeAPartialRecord) {
  std::string inc = records::EncodeNodeInc("A.TXT") + records::EncodeNodeInc("B.TXT");
  NodelistFileTable table;
  std::span<const uint8_t> inc_bytes(reinterpret_cast<const uint8_t*>(inc.data()), inc.size());
  EXPECT_TRUE(ParseNodelistFileTable(inc_bytes, &table).ok());
  EXPECT_EQ(table.Entry(2), "\\B.TXT");
  EXPECT_EQ(ParseNodelistFileTable(inc_bytes.first(20), &table).error_number(), kDosReadError);
  EXPECT_EQ(table.Entry(1), "\\A.TXT");
  EXPECT_EQ(table.Entry(2), "");

  std::string idx = records::Encode(records::NodeIdx{0, 2, 0, 1, 77}) + "xyz";
  std::vector<NodeIndexEntry> entries;
  std::span<const uint8_t> idx_bytes(reinterpret_cast<const uint8_t*>(idx.data()), idx.size());
  EXPECT_EQ(ParseNodeIndex(idx_bytes, &entries).error_number(), kDosReadError);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], (NodeIndexEntry{0, 2, 0, 1, 77}));
  EXPECT_EQ(entries[1], NodeIndexEntry{});
}

}  // namespace
}  // namespace logtally
