// The lines on standard error of the real program, started inside the BBS
// tree as a cron line starts it: each names its file by its whole path and
// says what the name is where it is no file.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "e2e/temp_bbs.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

// Every "cannot <do> <path>" of the text names a whole path.
void ExpectWholePaths(const std::string& text) {
  for (const char* operation : {"cannot open ", "cannot read ", "cannot create ", "cannot write ",
                                "cannot delete ", "cannot rename ", "cannot list ", "cannot look up "})
    for (size_t at = text.find(operation); at != std::string::npos; at = text.find(operation, at + 1))
      EXPECT_EQ(text[at + std::strlen(operation)], '/') << text;
}

TEST(MessagesE2eTest, NamesTheFileWhollyAndWhatItIs) {
  const struct {
    const char* what;
    const char* file;
    bool directory;  // else a named pipe
    int exit_code;
    std::string said;
  } cases[] = {
      {"DBRIDGE.DL1 a named pipe", TempBbs::kDl1, false, 250, "DB/DBRIDGE.DL1 is a named pipe, not a file"},
      {"a nodelist a named pipe", TempBbs::kNodelist2, false, 0, "NODELIST.002 is a named pipe, not a file"},
      {"LOGTALLY.ASC a directory", TempBbs::kReportAsc, true, 5, "a directory stands where the file belongs"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempBbs bbs;
    if (c.directory) {
      bbs.ReplaceByDirectory(c.file);
    } else {
      ASSERT_EQ(::unlink(bbs.Path(c.file).c_str()), 0);
      ASSERT_EQ(::mkfifo(bbs.Path(c.file).c_str(), 0644), 0);
    }
    BinaryRun run;
    run.cwd = bbs.Path("RA");
    run.timeout_ms = 20000;
    BinaryResult result = bbs.Run(run);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("let the user of the run read"), std::string::npos) << result.err;
    ExpectWholePaths(result.err);
  }
}

}  // namespace
}  // namespace logtally::e2e
