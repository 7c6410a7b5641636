#include "nodelist/system_name_lookup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/forwarding_file_system.h"
#include "support/fake_platform.h"
#include "support/literal_lookup.h"

namespace logtally {
namespace {

constexpr char kDir[] = "C:\\NL";
constexpr char kHostDir[] = "/c/NL";

// A name as the lookup gives it: the text padded with blanks to 22.
std::string Named(std::string text) {
  text.resize(22, ' ');
  return text;
}
const std::string kUnknown = Named("* Unknown Node *");

NodeIndexEntry Zone(uint16_t zone, int32_t offset, uint8_t file = 1) {
  return NodeIndexEntry{0, zone, 0, file, offset};
}
NodeIndexEntry NetAt(uint16_t net, int32_t offset, uint8_t file = 1) {
  return NodeIndexEntry{1, net, 0, file, offset};
}

// The byte offset of the first line that starts with `start`.
int32_t OffsetOf(const std::string& text, const std::string& start) {
  size_t at = text.rfind("\n" + start);
  if (text.compare(0, start.size(), start) == 0) return 0;
  EXPECT_NE(at, std::string::npos) << start;
  return int32_t(at + 1);
}

// Both ways of reading a nodelist file: held whole, or read per address.
enum class Mode { kWhole, kPerAddress };

class LookupTest : public ::testing::TestWithParam<Mode> {
 protected:
  LookupTest() {
    fake_.files.drives['C'] = "/c";
    index_.nodelist_path = kDir;
  }

  void AddNodelist(const std::string& name, const std::string& text) {
    fake_.files.AddFile(std::string(kHostDir) + "/" + name, text);
    index_.files.Add(name);
  }
  void SetEntries(std::vector<NodeIndexEntry> entries) {
    entries.push_back(NodeIndexEntry{});
    index_.entries = std::move(entries);
  }
  SystemNameLookup& Lookup() {
    if (!lookup_)
      lookup_ = std::make_unique<SystemNameLookup>(
          Platform{fake_.env, fake_.files, fake_.clock, fake_.console, &warnings_}, index_,
          GetParam() == Mode::kWhole ? kWholeFileLimit : 0);
    return *lookup_;
  }
  std::string Name(int16_t zone, int16_t net, int16_t node, int16_t point = 0) {
    SystemName name;
    const FidoAddress address{zone, net, node, point};
    Status status = Lookup().LookupSystemName(address, &name);
    EXPECT_TRUE(status.ok()) << status.message();
    // The plain walk agrees on every case here.
    Status literal_status;
    EXPECT_EQ(LiteralLookupSystemName(fake_.platform(), index_, address, &literal_status),
              name.str())
        << zone << ":" << net << "/" << node;
    return name.str();
  }
  size_t Opens() const { return fake_.files.opened.size(); }

  FakePlatform fake_;
  Warnings warnings_;
  NodelistIndex index_;
  std::unique_ptr<SystemNameLookup> lookup_;
};

INSTANTIATE_TEST_SUITE_P(BothModes, LookupTest, ::testing::Values(Mode::kWhole, Mode::kPerAddress),
                         [](const auto& info) {
                           return info.param == Mode::kWhole ? "Whole" : "PerAddress";
                         });

// The five-line nodelist of zone 2, after a zone-1 part in a file of its own.
class FiveLineTest : public LookupTest {
 protected:
  void Build(const std::string& after_line4 = "") {
    text_ =
        "Zone,2,Zone_Two,Europe,Sysop_A,1-2-3,9600,CM\r\n"
        "Host,254,Net_Host_Name,City,Sysop_B,1-2-4,9600\r\n"
        ",1,First_Node,City,Sysop_C,1-2-5,9600\r\n"
        "Pvt,18,Private_Board,City,Sysop_D,-Unpublished-,9600\r\n" +
        after_line4 +
        "Host,255,Next_Net,Town,Sysop_E,1-2-6,9600\r\n";
    std::string zone1 =
        "Zone,1,Zone_One,America,Sysop,1-1-1,9600\r\n"
        "Host,100,Net_Hundred,City,Sysop,1-1-2,9600\r\n"
        ",5,Node_Five,City,Sysop,1-1-3,9600\r\n";
    AddNodelist("ZONE1.TXT", zone1);
    AddNodelist("NODELIST.001", text_);
    SetEntries({Zone(1, 0, 1), NetAt(100, OffsetOf(zone1, "Host"), 1), Zone(2, 0, 2),
                NetAt(254, OffsetOf(text_, "Host,254"), 2)});
  }
  std::string text_;
};

INSTANTIATE_TEST_SUITE_P(BothModes, FiveLineTest, ::testing::Values(Mode::kWhole, Mode::kPerAddress),
                         [](const auto& info) {
                           return info.param == Mode::kWhole ? "Whole" : "PerAddress";
                         });

TEST_P(FiveLineTest, TheEdgeCasesOfTheFiveLines) {
  Build();
  struct Case {
    int16_t zone, net, node, point;
    std::string expected;
  } cases[] = {
      {2, 254, 0, 0, Named("Net Host Name")},
      {2, 254, 18, 0, Named("Private Board")},
      {2, 254, 18, 3, Named("Private Board")},  // a point gets its node's name
      {2, 254, 1, 0, Named("First Node")},
      // The next Host line ends net 254: no name from the net after it.
      {2, 254, 255, 0, kUnknown},
      {2, 254, 7, 0, kUnknown},
      // The zone entry sets its own zone before it is tested.
      {1, 2, 0, 0, kUnknown},
      {2, 2, 0, 0, Named("Zone Two")},
      {1, 100, 5, 0, Named("Node Five")},
      {1, 100, 0, 0, Named("Net Hundred")},
      {2, 999, 1, 0, kUnknown},
      {300, 254, 0, 0, kUnknown},
      {44, 254, 0, 0, kUnknown},
      // Net 255 has no index entry of its own.
      {2, 255, 0, 0, kUnknown},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Name(c.zone, c.net, c.node, c.point), c.expected)
        << c.zone << ":" << c.net << "/" << c.node << "." << c.point;
}

TEST_P(FiveLineTest, CommentLinesInsideANetArePassedOver) {
  Build(";E Error in next line\r\n;S comment\r\n,7,Seventh_Node,City,S,1,9600\r\n");
  EXPECT_EQ(Name(2, 254, 7), Named("Seventh Node"));
  EXPECT_EQ(Name(2, 254, 18), Named("Private Board"));
  EXPECT_EQ(Name(2, 254, 255), kUnknown);
}

TEST_P(FiveLineTest, AnUnmatchedNetOpensNoFile) {
  Build();
  size_t before = Opens();
  SystemName name;
  ASSERT_TRUE(Lookup().LookupSystemName({2, 999, 1, 0}, &name).ok());
  EXPECT_EQ(name.str(), kUnknown);
  EXPECT_EQ(Opens(), before);
}

TEST_P(LookupTest, LineEndsCutsAndEndOfFile) {
  // The cut at 255 characters takes the comma after the name with it.
  std::string long_line = ",9," + std::string(300, 'x') + ",Tail\r\n";
  std::string text =
      "Host,10,Bare_LF_Net,City\n"
      ",1,After_LF,City\n"
      ",2,After_CR,City\r"
      ",3,After_CRLF,City\r\n"
      ",4,Control\x01\x1B\x7F" "Bytes,City\r\n"
      ",5,A_Name_Longer_Than_Twenty_Two,City\r\n"
      ",6,Last_Field_Without_Comma\r\n"
      ",,Empty_Number,City\r\n"
      ",x1,Bad_Number,City\r\n" +
      long_line +
      ",$0B,Hex_Eleven,City\r\n"
      "  HOST  ,11,Next,City\r\n"
      ",12,Under_Next,City\r\n"
      "Host,20,Before_Z,City\r\n"
      "\x1A,21,After_Z,City\r\n";
  AddNodelist("NODELIST.TXT", text);
  SetEntries({Zone(1, 0), NetAt(10, 0), NetAt(11, OffsetOf(text, "  HOST")),
              NetAt(20, OffsetOf(text, "Host,20"))});
  EXPECT_EQ(Name(1, 10, 0), Named("Bare LF Net"));
  EXPECT_EQ(Name(1, 10, 1), Named("After LF"));
  EXPECT_EQ(Name(1, 10, 2), Named("After CR"));
  EXPECT_EQ(Name(1, 10, 3), Named("After CRLF"));
  EXPECT_EQ(Name(1, 10, 4), Named("Control   Bytes"));
  EXPECT_EQ(Name(1, 10, 5), "A Name Longer Than Twe");
  EXPECT_EQ(Name(1, 10, 6), Named(""));
  EXPECT_EQ(Name(1, 10, 9), Named(""));
  EXPECT_EQ(Name(1, 10, 11), Named("Hex Eleven"));
  // A blank or unconvertible number field never matches, node 1 included.
  EXPECT_EQ(Name(1, 10, 7), kUnknown);
  // The keyword test trims blanks and ignores letter case.
  EXPECT_EQ(Name(1, 10, 12), kUnknown);
  EXPECT_EQ(Name(1, 11, 12), Named("Under Next"));
  // Ctrl-Z ends the file.
  EXPECT_EQ(Name(1, 20, 21), kUnknown);
}

TEST_P(LookupTest, AHundredThousandByteLineIsCutAndTheNextLineStillRead) {
  std::string text = "Host,10,Net,City\r\n,1,Long_Line,City," + std::string(100000, 'N') +
                     "\r\n,2,Second,City\r\n";
  AddNodelist("NODELIST.TXT", text);
  SetEntries({Zone(1, 0), NetAt(10, 0)});
  EXPECT_EQ(Name(1, 10, 1), Named("Long Line"));
  EXPECT_EQ(Name(1, 10, 2), Named("Second"));
}

TEST_P(LookupTest, ZonesAboveTwoFiftyFiveAndNegativeNumbers) {
  std::string text =
      "Zone,1337,Othernet,Anywhere\r\n"
      ",1,Coordinator,City\r\n"
      "Host,65282,Negative_Net,City\r\n"
      ",-3,Negative_Node,City\r\n"
      ",65543,Past_The_Top,City\r\n"
      ",$FFFFFFFD,Hex_Past_The_Top,City\r\n"
      ",65533,Top_Node,City\r\n";
  AddNodelist("OTHER.TXT", text);
  // Zone 57 is 1337 mod 256: nothing under zone 1337 may be found under it.
  SetEntries({Zone(57, 0), NetAt(5, 0), Zone(1337, 0), NetAt(65282, OffsetOf(text, "Host"))});
  EXPECT_EQ(Name(1337, 1337, 0), Named("Othernet"));
  EXPECT_EQ(Name(1337, 1337, 1), Named("Coordinator"));
  EXPECT_EQ(Name(57, -254, 0), kUnknown);
  EXPECT_EQ(Name(57, 1337, 0), kUnknown);
  // Numbers compare as 16-bit values: net -254 is entry number 65282, node
  // -3 is 65533. A number field outside 0 to 65535 names no node: not its
  // low 16 bits (65543 is no node 7), nor a negative one.
  EXPECT_EQ(Name(1337, -254, -3), Named("Top Node"));
  EXPECT_EQ(Name(1337, -254, 0), Named("Negative Net"));
  EXPECT_EQ(Name(1337, -254, 7), kUnknown);
}

TEST_P(LookupTest, EntriesBeforeTheFirstZoneEntryBelongToZoneZero) {
  std::string text = "Host,10,Zone_Zero_Net,City\r\n,1,Zero_Node,City\r\n";
  AddNodelist("NODELIST.TXT", text);
  SetEntries({NetAt(10, 0), Zone(1, 0), NetAt(10, 0, 0)});
  EXPECT_EQ(Name(0, 10, 1), Named("Zero Node"));
  // Zone 1's entry for net 10 has file number 0.
  EXPECT_EQ(Name(1, 10, 1), kUnknown);
}

TEST_P(LookupTest, TheFirstMatchingEntryWins) {
  std::string text = "Host,10,First,City\r\n,1,A,City\r\nHost,10,Second,City\r\n,2,B,City\r\n";
  AddNodelist("NODELIST.TXT", text);
  SetEntries({Zone(1, 0), NetAt(10, 0), NetAt(10, OffsetOf(text, "Host,10,Second"))});
  EXPECT_EQ(Name(1, 10, 0), Named("First"));
  EXPECT_EQ(Name(1, 10, 1), Named("A"));
  EXPECT_EQ(Name(1, 10, 2), kUnknown);
  // A repeated number field in one net: the first line gives the name.
  text = "Host,10,Net,City\r\n,3,Early,City\r\n,3,Late,City\r\n";
  fake_.files.AddFile("/c/NL/NODELIST.TXT", text);
  lookup_.reset();
  EXPECT_EQ(Name(1, 10, 3), Named("Early"));
}

TEST_P(LookupTest, OffsetsAndFilesThatLeadNowhere) {
  std::string text = "Host,10,Net,City\r\n,1,Node,City\r\n";
  AddNodelist("NODELIST.TXT", text);
  SetEntries({Zone(1, 0), NetAt(10, int32_t(text.size())), NetAt(11, 100000), NetAt(12, -1),
              NetAt(13, 0, 0), NetAt(14, 0, 9), NetAt(15, OffsetOf(text, ",1")),
              NetAt(16, 5)});
  for (int16_t net : {10, 11, 12, 13, 14}) {
    EXPECT_EQ(Name(1, net, 0), kUnknown) << net;
    EXPECT_EQ(Name(1, net, 1), kUnknown) << net;
  }
  // An offset in the middle of a line reads from there.
  EXPECT_EQ(Name(1, 15, 0), kUnknown);
  EXPECT_EQ(Name(1, 16, 1), Named("Node"));
}

TEST_P(LookupTest, ADeletedNodelistGivesTheNotFoundNameAndLaterFilesStillWork) {
  AddNodelist("GONE.TXT", "Host,10,Gone,City\r\n,1,Gone_Node,City\r\n");
  AddNodelist("HERE.TXT", "Host,20,Here,City\r\n,1,Here_Node,City\r\n");
  SetEntries({Zone(1, 0), NetAt(10, 0, 1), NetAt(20, 0, 2)});
  ASSERT_TRUE(fake_.files.Remove("C:\\NL\\GONE.TXT").ok());
  EXPECT_EQ(Name(1, 10, 1), kUnknown);
  EXPECT_EQ(Name(1, 20, 1), Named("Here Node"));
  EXPECT_EQ(Name(1, 10, 0), kUnknown);
}

TEST_P(LookupTest, AnEmptyIndexFindsNothing) {
  AddNodelist("NODELIST.TXT", "Host,10,Net,City\r\n");
  SetEntries({});
  EXPECT_EQ(Name(0, 0, 0), kUnknown);
  EXPECT_EQ(Name(1, 10, 0), kUnknown);
  EXPECT_TRUE(fake_.files.opened.empty());
}

TEST_P(LookupTest, EachFileIsOpenedOnceAndEachAddressSearchedOnce) {
  std::string text = "Zone,1,Z,C\r\n,5,Five,C\r\nHost,10,Net,City\r\n,1,One,City\r\n,2,Two,City\r\n";
  AddNodelist("NODELIST.TXT", text);
  SetEntries({Zone(1, 0), NetAt(10, OffsetOf(text, "Host"))});
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(Name(1, 10, 1), Named("One"));
    EXPECT_EQ(Name(1, 10, 2), Named("Two"));
    EXPECT_EQ(Name(1, 1, 5), Named("Five"));
  }
  // Name() also runs the plain walk, which opens the file on every call.
  // Read per address, the file is opened once to learn its size and then
  // once for each new address.
  size_t fast_opens = Opens() - 9;
  EXPECT_EQ(fast_opens, GetParam() == Mode::kWhole ? 1u : 4u);
}

TEST_P(LookupTest, ANodelistWithNoLineEndsIsReadOnceForAllItsNodes) {
  AddNodelist("NODELIST.TXT", "Host,10,Net,City," + std::string(20000, 'x'));
  SetEntries({Zone(1, 0), NetAt(10, 0)});
  SystemName name;
  for (int16_t node = 1; node <= 50; ++node) {
    ASSERT_TRUE(Lookup().LookupSystemName({1, 10, node, 0}, &name).ok());
    EXPECT_EQ(name.str(), kUnknown);
  }
  EXPECT_EQ(Opens(), GetParam() == Mode::kWhole ? 1u : 2u);
}

// A file system whose nodelist opens but fails every read.
class FailingReads : public ForwardingFileSystem {
 public:
  using ForwardingFileSystem::ForwardingFileSystem;
  Status OpenInput(DosPath path, ShareMode share, std::unique_ptr<InputFile>* file) override {
    std::unique_ptr<InputFile> real;
    if (Status s = inner().OpenInput(path, share, &real); !s.ok()) return s;
    struct Failing : InputFile {
      std::string name = "nodelist";
      Status Read(uint8_t*, size_t, size_t* got) override {
        *got = 0;
        return Status::Error(kDosReadError, "cannot read nodelist (error 100)");
      }
      Status Seek(uint64_t) override { return Status::Ok(); }
      uint64_t Size() const override { return 40; }
      const std::string& Name() const override { return name; }
    };
    *file = std::make_unique<Failing>();
    return Status::Ok();
  }
};

TEST_P(LookupTest, AReadFailureAfterOpeningIsReturned) {
  AddNodelist("NODELIST.TXT", "Host,10,Net,City\r\n,1,One,City\r\n");
  SetEntries({Zone(1, 0), NetAt(10, 0)});
  FailingReads files(fake_.files);
  Platform platform{fake_.env, files, fake_.clock, fake_.console};
  SystemNameLookup lookup(platform, index_, GetParam() == Mode::kWhole ? kWholeFileLimit : 0);
  SystemName name;
  Status status = lookup.LookupSystemName({1, 10, 1, 0}, &name);
  EXPECT_FALSE(status.ok());
  EXPECT_FALSE(status.is_fatal());
  EXPECT_EQ(status.error_number(), kDosReadError);
  Status literal;
  LiteralLookupSystemName(platform, index_, {1, 10, 1, 0}, &literal);
  EXPECT_EQ(literal.error_number(), kDosReadError);
}

TEST_P(LookupTest, ABatchGivesTheNamesOfOneLookupEach) {
  // Two nets of a few hundred nodes in no order, numbers listed twice
  // (the first line wins) and gaps; then addresses in no order, more than
  // a batch of them, found and not, the nets' own lines among them.
  std::mt19937 random(7);
  std::string text = "Zone,3,Zone_Three,Somewhere\r\n";
  std::vector<int> numbers;
  for (int node = 1; node <= 600; ++node)
    if (node % 7 != 0) numbers.push_back(node);
  for (int net : {40, 41}) {
    text += "Host," + std::to_string(net) + ",Net_" + std::to_string(net) + ",City\r\n";
    std::shuffle(numbers.begin(), numbers.end(), random);
    for (size_t i = 0; i < numbers.size(); ++i) {
      std::string node = std::to_string(numbers[i]);
      text += "," + node + ",Node_" + std::to_string(net) + "_" + node + ",City\r\n";
      if (i % 50 == 0) text += "," + node + ",Second_" + node + ",City\r\n";
    }
  }
  AddNodelist("NODELIST.TXT", text);
  SetEntries({Zone(3, 0), NetAt(40, OffsetOf(text, "Host,40")), NetAt(41, OffsetOf(text, "Host,41"))});
  std::vector<FidoAddress> addresses;
  for (int i = 0; i < 1500; ++i)
    addresses.push_back({int16_t(random() % 10 == 0 ? 2 : 3), int16_t(39 + random() % 4),
                         int16_t(random() % 610), int16_t(random() % 3)});
  std::vector<SystemName> names(addresses.size());
  ASSERT_TRUE(Lookup().LookupSystemNames(addresses, names).ok());
  int found = 0;
  for (size_t i = 0; i < addresses.size(); ++i) {
    Status literal;
    EXPECT_EQ(names[i].str(), LiteralLookupSystemName(fake_.platform(), index_, addresses[i], &literal))
        << i;
    found += names[i].str() != kUnknown;
  }
  EXPECT_GT(found, 500);
  EXPECT_LT(found, 1400);
}

TEST_P(LookupTest, ABatchStopsAtTheFirstFailureWithTheNamesBeforeIt) {
  AddNodelist("GOOD.TXT", "Host,10,Net,City\r\n,1,One,City\r\n");
  AddNodelist("BAD.TXT", "Host,20,Net,City\r\n,1,One,City\r\n");
  SetEntries({Zone(1, 0), NetAt(10, 0, 1), NetAt(20, 0, 2)});
  // Reads of the second file fail.
  class BadSecondFile : public ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    Status OpenInput(DosPath path, ShareMode share, std::unique_ptr<InputFile>* file) override {
      if (path.text().find("BAD") != std::string_view::npos) return Status::Error(kDosReadError, "cannot read BAD.TXT");
      return ForwardingFileSystem::OpenInput(path, share, file);
    }
  } files(fake_.files);
  Platform platform{fake_.env, files, fake_.clock, fake_.console};
  SystemNameLookup lookup(platform, index_, GetParam() == Mode::kWhole ? kWholeFileLimit : 0);
  const std::vector<FidoAddress> addresses = {{1, 10, 1, 0}, {1, 10, 0, 0}, {1, 20, 1, 0}, {1, 10, 1, 0}};
  std::vector<SystemName> names(addresses.size(), SystemName("untouched"));
  Status status = lookup.LookupSystemNames(addresses, names);
  EXPECT_EQ(status.error_number(), kDosReadError);
  EXPECT_EQ(names[0].str(), Named("One"));
  EXPECT_EQ(names[1].str(), Named("Net"));
  EXPECT_EQ(names[3].str(), "untouched");
}

TEST_P(LookupTest, PreparedForThreadsALargeNodelistGivesTheSameNames) {
  // A nodelist of over a megabyte, each net's nodes listed backwards, read
  // whole when the lookup is prepared for threads; two entries lead to one
  // net's line.
  std::string text = "Zone,4,Zone_Four,Somewhere\r\n";
  std::vector<NodeIndexEntry> entries = {Zone(4, 0)};
  for (int net = 1; net <= 400; ++net) {
    std::string host = "Host," + std::to_string(net) + ",Net_" + std::to_string(net) + ",City\r\n";
    entries.push_back(NetAt(uint16_t(net), int32_t(text.size())));
    // Net 7 of zone 0 too, listed ahead of the first zone entry.
    if (net == 7) entries.insert(entries.begin(), NetAt(7, int32_t(text.size())));
    text += host;
    for (int node = 60; node >= 1; --node)
      text += "," + std::to_string(node) + ",Node_" + std::to_string(net) + "_" + std::to_string(node) +
              ",A_long_place_name_to_make_the_list_large,Sysop_Name,1-555-0100,9600,CM,XA\r\n";
  }
  ASSERT_GT(text.size(), size_t(1) << 20);
  AddNodelist("NODELIST.BIG", text);
  SetEntries(entries);
  bool prepared = Lookup().PrepareForThreads();
  EXPECT_EQ(prepared, GetParam() == Mode::kWhole);  // a file read per address stays for one thread
  std::mt19937 random(3);
  std::vector<FidoAddress> addresses;
  for (int i = 0; i < 3000; ++i)
    addresses.push_back({int16_t(i % 50 == 0 ? 0 : 4), int16_t(i % 50 == 0 ? 7 : random() % 402),
                         int16_t(random() % 62), 0});
  std::vector<SystemName> names(addresses.size());
  ASSERT_TRUE(Lookup().LookupSystemNames(addresses, names).ok());
  for (size_t i = 0; i < addresses.size(); ++i) {
    Status literal;
    ASSERT_EQ(names[i].str(), LiteralLookupSystemName(fake_.platform(), index_, addresses[i], &literal)) << i;
  }
  EXPECT_EQ(Name(0, 7, 5), Named("Node 7 5"));
  EXPECT_EQ(Name(4, 7, 5), Named("Node 7 5"));
  EXPECT_EQ(warnings_.lines(), std::vector<std::string>{});
}

// A nodelist that no longer fits the index compiled from it: the week's
// new file copied in, or the file cut short or emptied, before RANODE.EXE
// ran again. The lookups warn once, naming the file, and the index check
// lists it; the file the index was compiled from gives neither.
TEST_P(LookupTest, ANodelistThatNoLongerFitsItsIndexIsWarnedOfOnce) {
  const std::string compiled =
      "Zone,2,Zone_Two,Europe\r\n"
      "Host,254,Net_Host,City\r\n"
      ",1,First_Node,City\r\n"
      "Host,255,Next_Net,Town\r\n"
      ",7,Seventh,Town\r\n";
  const std::vector<NodeIndexEntry> entries = {Zone(2, 0), NetAt(254, OffsetOf(compiled, "Host,254")),
                                               NetAt(255, OffsetOf(compiled, "Host,255"))};
  const struct {
    const char* what;
    std::string text;
    bool fits;
  } cases[] = {
      {"as compiled", compiled, true},
      {"emptied", "", false},
      {"cut inside the last net's line", compiled.substr(0, size_t(OffsetOf(compiled, "Host,255")) + 6),
       false},
      {"cut at the last net's line", compiled.substr(0, size_t(OffsetOf(compiled, "Host,255"))), false},
      // What is cut off lies below every indexed line: nothing to tell.
      {"cut below the last net's line", compiled.substr(0, compiled.size() - 5), true},
      {"a line added at the top", ";A new week's nodelist\r\n" + compiled, false},
      // The new week's file: one node more in the first net.
      {"a node line added", "Zone,2,Zone_Two,Europe\r\nHost,254,Net_Host,City\r\n,1,First_Node,City\r\n"
                            ",2,Second_Node,City\r\nHost,255,Next_Net,Town\r\n,7,Seventh,Town\r\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fake_ = FakePlatform();
    fake_.files.drives['C'] = "/c";
    warnings_ = Warnings();
    index_ = NodelistIndex();
    index_.nodelist_path = kDir;
    lookup_.reset();
    AddNodelist("NODELIST.TXT", c.text);
    SetEntries(entries);
    for (const FidoAddress& address : {FidoAddress{2, 255, 7, 0}, FidoAddress{2, 254, 1, 0},
                                       FidoAddress{2, 255, 0, 0}, FidoAddress{2, 2, 0, 0}}) {
      SystemName name;
      ASSERT_TRUE(Lookup().LookupSystemName(address, &name).ok());
      if (c.fits) {
        EXPECT_NE(name.str(), kUnknown);
      }
    }
    const std::string host = std::string(kHostDir) + "/NODELIST.TXT";
    const std::vector<std::string> warned =
        c.fits ? std::vector<std::string>{} : std::vector<std::string>{NodelistMismatchWarning(host)};
    EXPECT_EQ(warnings_.lines(), warned);
    if (!c.fits) {
      EXPECT_NE(warned[0].find("RANODE.EXE"), std::string::npos);
      EXPECT_NE(warned[0].find(host), std::string::npos);
    }
    // The check of the whole index, by a lookup that has made none.
    SystemNameLookup fresh(fake_.platform(), index_, GetParam() == Mode::kWhole ? kWholeFileLimit : 0);
    std::vector<std::string> mismatched;
    ASSERT_TRUE(fresh.FindMismatches(&mismatched).ok());
    EXPECT_EQ(mismatched, c.fits ? std::vector<std::string>{} : std::vector<std::string>{host});
  }
}

}  // namespace
}  // namespace logtally
