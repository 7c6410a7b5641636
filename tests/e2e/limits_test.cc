// Inputs of sizes no BBS has: a 1 GB sparse log and nodelist, a nodelist
// line of 100,000 bytes, a nodelist with no line ends. The run finishes,
// its memory does not grow with what it passes over, and lines are cut and
// skipped as lines, wherever the host's buffers end.

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "bbs_records.h"
#include "e2e/temp_bbs.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

using namespace records;

constexpr off_t kGigabyte = off_t(1) << 30;
// What a run may take beyond a run over the small fixture: far less than
// any block of a gigabyte file, far more than the allocator's noise.
constexpr long kSlackKb = 16 * 1024;

BinaryResult RunIn(const TempBbs& bbs) {
  BinaryRun options;
  options.timeout_ms = 240000;
  return bbs.Run(options);
}

void Grow(const TempBbs& bbs, const std::string& file, off_t size) {
  ASSERT_EQ(::truncate(bbs.Path(file).c_str(), size), 0);
}

std::string Outbound(const TempBbs& bbs, std::initializer_list<MailLog> sessions) {
  std::string log = Encode(MailLog{bbs.today(), "0000", 2, 254, 1}, false);
  for (const MailLog& m : sessions) log += Encode(m, false);
  return log;
}

struct GigabyteCase {
  const char* name;
  const char* file;  // grown to a gigabyte with NUL bytes
  void (*prepare)(TempBbs& bbs);
};

const GigabyteCase kGigabyteCases[] = {
    // DBRIDGE.DL1 of its records and then zeros: no record of today, read in
    // blocks.
    {"MailLogWithNothingOfToday", TempBbs::kDl1, [](TempBbs&) {}},
    // A nodelist all NUL bytes after its last net: one endless line that a
    // lookup for a node of that net that is not listed reads to the end, in
    // constant memory.
    {"NodelistLine", TempBbs::kNodelist1,
     [](TempBbs& bbs) {
       std::string text = TempBbs::NodelistText();
       text.pop_back();  // no Ctrl-Z: the file ends only at its end
       bbs.Write(TempBbs::kNodelist1, text);
       bbs.Write(TempBbs::kDl1, Outbound(bbs, {MailLog{bbs.today(), "0100", 2, 255, 7}}));
     }},
};

class GigabyteTest : public testing::TestWithParam<GigabyteCase> {};

// The run over a gigabyte file ends as over the small one and takes no
// more memory than it.
TEST_P(GigabyteTest, IsReadInConstantMemory) {
  TempBbs bbs;
  GetParam().prepare(bbs);
  BinaryResult small = RunIn(bbs);
  ASSERT_EQ(small.exit_code, 0) << small.err;

  Grow(bbs, GetParam().file, kGigabyte);
  bbs.SnapshotInputs();
  BinaryResult huge = RunIn(bbs);

  ASSERT_FALSE(huge.timed_out);
  EXPECT_EQ(huge.exit_code, 0) << huge.err;
  EXPECT_LE(huge.max_rss_kb, small.max_rss_kb + kSlackKb)
      << "a run over the small tree peaked at " << small.max_rss_kb << " KB";
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Limits, GigabyteTest, testing::ValuesIn(kGigabyteCases),
                         [](const testing::TestParamInfo<GigabyteCase>& info) {
                           return std::string(info.param.name);
                         });

// Node 1's line is 100,000 bytes long and carries, past its 255th byte, what
// would look like node 18's line if the rest were read as a line of its own.
TEST(Limits, ANodelistLineOf100000BytesIsCutAndItsRestSkipped) {
  TempBbs bbs;
  std::string long_line = ",1,First_Node,Town," + std::string(300, 'x') + ",18,Wrong_Name,Town,";
  long_line += std::string(100000 - long_line.size(), 'y');
  std::string text = "Zone,2,Zone_Two,Somewhere\r\nHost,254,Net_Host_Name,Town\r\n" + long_line +
                     "\r\n,18,Right_Name,Town\r\n";
  ASSERT_EQ(long_line.size(), 100000u);
  bbs.Write(TempBbs::kNodelist1, text);
  bbs.Write(TempBbs::kNodeIdx,
            Encode(NodeIdx{0, 2, 0, 1, 0}) +
                Encode(NodeIdx{1, 254, 0, 1, int32_t(text.find("Host,254"))}));
  bbs.Write(TempBbs::kDl1, Outbound(bbs, {MailLog{bbs.today(), "0100", 2, 254, 1},
                                          MailLog{bbs.today(), "0200", 2, 254, 18}}));
  bbs.SnapshotInputs();

  BinaryResult run = RunIn(bbs);

  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string report = bbs.Read(TempBbs::kReportAsc);
  EXPECT_NE(report.find("First Node" + std::string(12, ' ')), std::string::npos) << report;
  EXPECT_NE(report.find("Right Name" + std::string(12, ' ')), std::string::npos) << report;
  EXPECT_EQ(report.find("Wrong Name"), std::string::npos);
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});
}

// The whole nodelist is one line: the net's own line is found, a node line
// after it is not there.
TEST(Limits, ANodelistWithNoLineEndsIsOneLine) {
  TempBbs bbs;
  std::string text = "Host,254,Net_Host_Name,Town,Host,49-1,2400,CM,,18,Private_Board,Town";
  bbs.Write(TempBbs::kNodelist1, text);
  bbs.Write(TempBbs::kNodeIdx, Encode(NodeIdx{0, 2, 0, 1, 0}) + Encode(NodeIdx{1, 254, 0, 1, 0}));
  bbs.Write(TempBbs::kDl1, Outbound(bbs, {MailLog{bbs.today(), "0100", 2, 254, 0},
                                          MailLog{bbs.today(), "0200", 2, 254, 18}}));
  bbs.SnapshotInputs();

  BinaryResult run = RunIn(bbs);

  ASSERT_EQ(run.exit_code, 0) << run.err;
  std::string report = bbs.Read(TempBbs::kReportAsc);
  EXPECT_NE(report.find("Net Host Name" + std::string(9, ' ')), std::string::npos) << report;
  EXPECT_NE(report.find("* Unknown Node *" + std::string(6, ' ')), std::string::npos);
  EXPECT_EQ(report.find("Private Board"), std::string::npos);
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});
}

}  // namespace
}  // namespace logtally::e2e
