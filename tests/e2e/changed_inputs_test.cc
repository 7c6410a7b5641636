// Inputs that are not what the rest of the tree says they are, run through
// the real program: a nodelist that no longer fits the index compiled from
// it, and inputs that another program rewrites while the run reads them.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bbs_records.h"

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

// Writes `versions` over `path` in turn, in place (truncated, then written
// in pieces, as the BBS and unzip -o write), until `stop`. A piece is one
// byte more than 1000 caller records: a file caught between two pieces (a
// writer the host let wait) ends inside a record, however many are in.
constexpr size_t kPieceBytes = 118 * 1000 + 1;
void RewriteInALoop(const std::string& path, const std::vector<std::string>& versions,
                    const std::atomic<bool>& stop) {
  for (size_t turn = 0; !stop; ++turn) {
    const std::string& bytes = versions[turn % versions.size()];
    int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
    if (fd < 0) return;
    for (size_t at = 0; at < bytes.size();) {
      ssize_t wrote = ::write(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, kPieceBytes));
      if (wrote <= 0) break;
      at += size_t(wrote);
    }
    ::close(fd);
  }
}

// LASTCALL.BBS and a nodelist rewritten over and over while runs read
// them: every run lists one version of each whole, or stops with the read
// error that names the file; none lists a part of one. A file caught
// between its truncation and its first piece is read as it stood: an empty
// LASTCALL.BBS, an empty nodelist that the run warns does not fit the
// index.
TEST(ChangedInputsTest, InputsRewrittenDuringTheRunsAreReadWholeOrRefused) {
  TempBbs bbs;
  std::vector<std::string> callers(2);
  const int counts[] = {20000, 50000};
  for (int v = 0; v < 2; ++v)
    for (int i = 0; i < counts[v]; ++i)
      callers[size_t(v)] += records::Encode(records::LastCall{1, v == 0 ? "Ann Early" : "Bob Late", "Town"});
  // The names of the two nodes of the fixture's sessions, in two versions
  // of one length, so that the index fits both; a long tail of comment
  // lines below them makes each rewrite take a while.
  const std::string tail = [] {
    std::string text;
    for (int i = 0; i < 40000; ++i) text += ";S A comment line of the nodelist's tail\r\n";
    return text;
  }();
  std::string compiled = TempBbs::NodelistText();
  compiled = compiled.substr(0, compiled.find('\x1A'));
  std::string renamed = compiled;
  renamed.replace(renamed.find("First_Node"), 10, "Third_Node");
  renamed.replace(renamed.find("Private_Board"), 13, "Shared__Board");
  const std::vector<std::string> nodelists = {compiled + tail, renamed + tail};
  bbs.Write(TempBbs::kLastCall, callers[0]);
  bbs.Write(TempBbs::kNodelist1, nodelists[0]);

  std::atomic<bool> stop{false};
  struct Writers {
    std::atomic<bool>& stop;
    std::thread callers, nodelist;
    ~Writers() {
      stop = true;
      callers.join();
      nodelist.join();
    }
  } writers{stop, std::thread(RewriteInALoop, bbs.Path(TempBbs::kLastCall), callers, std::cref(stop)),
            std::thread(RewriteInALoop, bbs.Path(TempBbs::kNodelist1), nodelists, std::cref(stop))};
  int whole = 0, refused = 0;
  for (int run = 0; run < 12; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    BinaryResult result = bbs.Run();
    if (result.exit_code == 100) {
      ++refused;
      EXPECT_TRUE(result.err.find("changed it while it was read") != std::string::npos ||
                  result.err.find("ends inside a record") != std::string::npos)
          << result.err;
      EXPECT_TRUE(result.err.find(bbs.Path(TempBbs::kLastCall)) != std::string::npos ||
                  result.err.find(bbs.Path(TempBbs::kNodelist1)) != std::string::npos)
          << result.err;
      continue;
    }
    ASSERT_EQ(result.exit_code, 0) << result.err;
    ++whole;
    const std::string report = bbs.Read(TempBbs::kReportAsc);
    // A version whole, or the file caught empty between its truncation and
    // its first piece (read as it stood, a file of no callers).
    const size_t callers_total = report.find("Total of ");
    ASSERT_NE(callers_total, std::string::npos);
    const std::string total = report.substr(callers_total, report.find('\r', callers_total) - callers_total);
    // A writer that the host stops inside one of its writes shows the
    // file's size growing a page at a time; where such a size ends on a
    // record (every 2,048 records: 241,664 bytes, a multiple of both 4,096
    // and 118) and the writer stays stopped for the whole read, size and
    // time stand still and no reader can tell the file from a smaller one.
    const long listed = std::atol(total.c_str() + 9);
    EXPECT_TRUE(total == "Total of 20000 call(s) today." || total == "Total of 50000 call(s) today." ||
                (listed % 2048 == 0 && total == "Total of " + std::to_string(listed) + " call(s) today."))
        << total;
    const bool old_names = report.find("First Node") != std::string::npos &&
                           report.find("Private Board") != std::string::npos;
    const bool new_names = report.find("Third Node") != std::string::npos &&
                           report.find("Shared  Board") != std::string::npos;
    const bool warned = result.err.find(NodelistMismatchWarning(bbs.Path(TempBbs::kNodelist1))) !=
                        std::string::npos;
    EXPECT_TRUE(warned || old_names != new_names) << result.err << report.substr(report.size() - 3000);
  }
  EXPECT_EQ(whole + refused, 12);
}

}  // namespace
}  // namespace logtally::e2e
