// Inputs that are not what the rest of the tree says they are, run through
// the real program: a nodelist that no longer fits the index compiled from
// it.

#include <gtest/gtest.h>

#include <string>

#include "e2e/temp_bbs.h"
#include "nodelist/system_name_lookup.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

size_t Count(const std::string& text, const std::string& piece) {
  size_t count = 0;
  for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
    ++count;
  return count;
}

// The week's new nodelist copied over the old one before RANODE.EXE ran
// again, or the file cut short or emptied: the run still ends with 0 and
// its bulletin, warns once naming the file, and --check finds it.
TEST(ChangedInputsTest, ANodelistThatNoLongerFitsItsIndexIsWarnedOfAndChecked) {
  const std::string compiled = TempBbs::NodelistText();
  const struct {
    const char* what;
    std::string text;
    bool fits;
  } cases[] = {
      {"as compiled", compiled, true},
      {"emptied", "", false},
      {"cut inside the first net's line", compiled.substr(0, compiled.find("Host,254") + 4), false},
      {"a line added at the top", ";A new week's nodelist\r\n" + compiled, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempBbs bbs;
    bbs.Write(TempBbs::kNodelist1, c.text);
    const std::string warning = NodelistMismatchWarning(bbs.Path(TempBbs::kNodelist1));
    BinaryResult run = bbs.Run();
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_TRUE(bbs.AnyReportWritten());
    EXPECT_EQ(Count(run.err, warning), c.fits ? 0u : 1u) << run.err;
    EXPECT_EQ(Count(run.err, "no longer matches"), c.fits ? 0u : 1u) << run.err;

    BinaryRun check_run;
    check_run.args = {"--check"};
    BinaryResult check = bbs.Run(check_run);
    EXPECT_EQ(check.exit_code, 0) << check.out;
    EXPECT_EQ(Count(check.out, "PROBLEM: " + warning), c.fits ? 0u : 1u) << check.out;
    EXPECT_EQ(check.out.find("All is in place") != std::string::npos, c.fits) << check.out;
  }
}

}  // namespace
}  // namespace logtally::e2e
