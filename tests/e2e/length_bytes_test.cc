// Length bytes of 0 and 255 in every text field of every input record: a
// text is never read from outside its field (or, for CONFIG.RA, outside its
// record), and the run ends as the text it then holds decides.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "e2e/temp_bbs.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

struct LengthCase {
  std::string name;
  std::string file;
  size_t at;  // the length byte, from the start of the file
  uint8_t length;
  std::set<int> exit_codes;
  bool unprivileged;
};

std::ostream& operator<<(std::ostream& os, const LengthCase& c) { return os << c.name; }

std::vector<LengthCase> AllCases() {
  struct Field {
    const char* name;
    const char* file;
    size_t at;
    std::set<int> empty, full;  // exit codes with length 0 and 255
    bool empty_unprivileged = false;
  };
  const Field fields[] = {
      // An empty report directory is the root of the current drive: only the
      // unprivileged user runs that, and may not write there. A full one
      // holds the NUL bytes after "C:\RA\TXT" and is refused.
      {"ReportPath", TempBbs::kConfig, 812, {5}, {3}, true},
      {"NodelistPath", TempBbs::kConfig, 934, {245}, {245}},
      {"LastCallPath", TempBbs::kConfig, 1056, {0}, {0}},
      {"SystemName", TempBbs::kConfig, 1258, {0}, {0}},
      {"SysopName", TempBbs::kConfig, 1374, {0}, {0}},
      {"CallerName", TempBbs::kLastCall, 118 + 1, {0}, {0}},
      {"CallerLocation", TempBbs::kLastCall, 118 + 73, {0}, {0}},
      {"LogOn", TempBbs::kLastCall, 118 + 105, {0}, {0}},
      {"LogOff", TempBbs::kLastCall, 118 + 111, {0}, {0}},
      {"OutboundDate", TempBbs::kDl1, 32 + 0, {0}, {0}},
      {"OutboundTime", TempBbs::kDl1, 32 + 7, {0}, {0}},
      {"InboundDate", TempBbs::kDl2, 36 + 0, {0}, {0}},
      {"InboundTime", TempBbs::kDl2, 36 + 7, {0}, {0}},
      // An empty name is no file; a full one is the 16 name bytes, the
      // name and the NUL bytes after it, which the host reads as the name.
      {"NodelistName", TempBbs::kNodeInc, 0, {10}, {0, 10}},
  };
  std::vector<LengthCase> cases;
  for (const Field& f : fields) {
    cases.push_back({std::string(f.name) + "_0", f.file, f.at, 0, f.empty,
                     f.empty_unprivileged});
    cases.push_back({std::string(f.name) + "_255", f.file, f.at, 255, f.full, false});
  }
  return cases;
}

class LengthByteTest : public testing::TestWithParam<LengthCase> {};

TEST_P(LengthByteTest, RunEndsAsTheTextDecides) {
  const LengthCase& c = GetParam();
  TempBbs bbs;
  if (c.unprivileged)
    if (std::string why = WhyNoUnprivilegedRun(bbs.root()); !why.empty()) GTEST_SKIP() << why;
  std::string bytes = bbs.Read(c.file);
  ASSERT_LT(c.at, bytes.size());
  bytes[c.at] = char(c.length);
  bbs.Write(c.file, bytes);
  bbs.SnapshotInputs();

  BinaryRun options;
  options.drop_privileges = c.unprivileged;
  BinaryResult run = bbs.Run(options);

  ASSERT_EQ(run.signal, 0);
  EXPECT_EQ(c.exit_codes.count(run.exit_code), 1u) << "exit " << run.exit_code << "\n"
                                                     << run.out << run.err;
  if (run.exit_code == 0) {
    EXPECT_TRUE(bbs.Exists(TempBbs::kReportAsc));
  }
  if (run.exit_code == 10 || run.exit_code >= 241) {
    EXPECT_FALSE(bbs.AnyReportWritten());
  }
  EXPECT_EQ(bbs.ChangedInputs(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(EveryTextField, LengthByteTest, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<LengthCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace logtally::e2e
