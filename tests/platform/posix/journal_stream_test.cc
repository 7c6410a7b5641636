#include "platform/posix/journal_stream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "e2e/temp_bbs.h"
#include "support/run_binary.h"

namespace logtally {
namespace {

TEST(JournalStreamTest, OnlyTheDeviceAndInodeOfTheDescriptorNameTheJournal) {
  TempDir dir;
  int fd = ::open((dir.path() + "/stream").c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  struct stat st;
  ASSERT_EQ(::fstat(fd, &st), 0);
  std::string dev = std::to_string(st.st_dev), ino = std::to_string(st.st_ino);
  EXPECT_TRUE(IsJournalStream(dev + ":" + ino, fd));
  for (const std::string& other : {dev + ":" + std::to_string(st.st_ino + 1), std::to_string(st.st_dev + 1) + ":" + ino,
                                   std::string(), dev, ":" + ino, dev + ":", dev + ":" + ino + "x",
                                   "-" + dev + ":" + ino, dev + ":" + ino + ":1", " " + dev + ":" + ino})
    EXPECT_FALSE(IsJournalStream(other, fd)) << other;
  EXPECT_FALSE(IsJournalStream(std::nullopt, fd));
  ::close(fd);
  EXPECT_FALSE(IsJournalStream(dev + ":" + ino, fd));
}

// The real program with standard error on a file that JOURNAL_STREAM names,
// as systemd hands a service the journal's socket: each line starts with
// its priority. With standard error anywhere else the lines are as always.
TEST(JournalStreamTest, EachLineOfTheProgramOnTheJournalCarriesItsPriority) {
  struct Case {
    const char* name;
    const char* remove;  // an input taken away
    std::vector<std::string> args;
    int exit_code;
    std::string line;  // the first line on standard error, without a prefix
    const char* priority;
  } cases[] = {
      {"warning", e2e::TempBbs::kDl2, {}, 0, "logtally: warning: no DBRIDGE.DL2 at ", "<4>"},
      {"stop", e2e::TempBbs::kConfig, {}, 244, "logtally: ", "<3>"},
      {"usage", nullptr, {"--bogus"}, 64, "logtally: unknown option '--bogus'", "<3>"},
  };
  for (const Case& c : cases) {
    for (bool journal : {true, false}) {
      e2e::TempBbs bbs;
      if (c.remove != nullptr) std::filesystem::remove(bbs.Path(c.remove));
      std::string err = bbs.Path("stderr"), other = bbs.Path("other");
      std::ofstream(other).put('\n');
      // JOURNAL_STREAM names the file standard error goes to, or another.
      std::string command = "exec 2>'" + err + "'; JOURNAL_STREAM=$(stat -c %d:%i '" + (journal ? err : other) +
                            "') exec " + ProgramShellCommand(LOGTALLY_BINARY);
      for (const std::string& arg : c.args) command += " '" + arg + "'";
      BinaryRun run;
      run.binary = "/bin/sh";
      run.args = {"-c", command};
      BinaryResult result = bbs.Run(run);
      ASSERT_EQ(result.failure, "");
      EXPECT_EQ(result.exit_code, c.exit_code) << c.name;
      std::ifstream in(err);
      std::stringstream text;
      text << in.rdbuf();
      std::string expected = std::string(journal ? c.priority : "") + c.line;
      EXPECT_EQ(text.str().rfind(expected, 0), 0u) << c.name << (journal ? " (journal)" : "") << "\n" << text.str();
      EXPECT_EQ(text.str().find("\n<"), std::string::npos) << c.name << ": one line\n" << text.str();
    }
  }
}

}  // namespace
}  // namespace logtally
