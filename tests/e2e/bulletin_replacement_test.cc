// The real program replacing yesterday's bulletin on disk: a full disk, runs
// killed at random moments of a hub day, and a second run while another
// holds the report directory. Each report name holds yesterday's file or
// today's whole one, never a piece.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bbs_records.h"
#include "e2e/temp_bbs.h"
#include "platform/output_names.h"
#include "support/run_binary.h"

namespace logtally::e2e {
namespace {

namespace fs = std::filesystem;

BinaryResult RunIn(const TempBbs& bbs, std::function<void(pid_t)> while_running = {}) {
  BinaryRun run;
  run.while_running = std::move(while_running);
  BinaryResult result = bbs.Run(run);
  EXPECT_EQ(result.failure, "");
  return result;
}

// The names of the program's new files in a directory.
std::vector<std::string> Temporaries(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir))
    if (IsOutputTemporaryName(entry.path().filename().string())) found.push_back(entry.path().string());
  return found;
}

// A tmpfs of `size` mounted on a directory while the object lives.
class SmallDisk {
 public:
  SmallDisk(const std::string& dir, const char* size) : dir_(dir) {
    std::string options = std::string("size=") + size + ",mode=0755";
    if (::mount("logtally-test", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
      mounted_ = true;
    else
      error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string dir_;
  bool mounted_ = false;
  std::string error_;
};

// Fills the file system of `path` with one file until it is full.
void Fill(const std::string& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string block(4096, 'f');
  while (::write(fd, block.data(), block.size()) > 0) {
  }
  ::write(fd, block.data(), 1);  // the last bytes of the last block
  ::close(fd);
}

// A busy day of 300 callers, with the report directory on a 256 KiB tmpfs
// that is full: the run fails with error 101 naming the file, and yesterday's
// bulletin is still there, whole, with no new file beside it. With room
// again, the next run writes today's bulletin.
TEST(BulletinReplacementTest, AFullDiskKeepsYesterdaysBulletin) {
  TempBbs bbs;
  std::string callers;
  for (int i = 0; i < 300; ++i)
    callers += records::Encode(records::LastCall{uint8_t(1 + i % 4), "Caller " + std::to_string(i), "Town"});
  bbs.Write(TempBbs::kLastCall, callers);
  SmallDisk disk(bbs.Path(TempBbs::kReportDir), "256k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << disk.error() << ")";
  const std::string yesterday_asc(5000, 'a'), yesterday_ans(7000, 'b');
  bbs.Write(TempBbs::kReportAsc, yesterday_asc);
  bbs.Write(TempBbs::kReportAns, yesterday_ans);
  std::string filler = bbs.Path(std::string(TempBbs::kReportDir) + "/FILLER");
  Fill(filler);

  BinaryResult full = RunIn(bbs);
  EXPECT_EQ(full.exit_code, 101) << full.err;
  EXPECT_NE(full.err.find("LOGTALLY.A"), std::string::npos) << full.err;
  EXPECT_TRUE(bbs.Read(TempBbs::kReportAsc) == yesterday_asc);
  EXPECT_TRUE(bbs.Read(TempBbs::kReportAns) == yesterday_ans);
  EXPECT_EQ(Temporaries(bbs.Path(TempBbs::kReportDir)), std::vector<std::string>());

  fs::remove(filler);
  BinaryResult room = RunIn(bbs);
  ASSERT_EQ(room.exit_code, 0) << room.err;
  EXPECT_NE(bbs.Read(TempBbs::kReportAsc).find("Total of 300 call(s) today."), std::string::npos);
  EXPECT_EQ(Temporaries(bbs.Path(TempBbs::kReportDir)), std::vector<std::string>());
}

// A hub day killed 20 times at random moments of its run: a caller reading
// the bulletin meanwhile, and each name after the kill, find what it held
// before that run or today's whole file; the next whole run clears what the
// killed ones left.
TEST(BulletinReplacementTest, RunsKilledAtRandomMomentsLeaveOldOrWholeFiles) {
  TempDir work;
  std::string tree = work.path() + "/hub";
  std::string command = ProgramShellCommand(MAKE_HUB_DAY_BINARY) + " " + tree + " >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::vector<std::string> env = {"LOGTALLY_DRIVE_C=" + tree, "LOGTALLY=C:\\RA", "DB=C:\\DB",
                                  "PATH=/usr/bin:/bin"};
  const std::string report_dir = tree + "/RA/TXT";
  auto run = [&](std::function<void(pid_t)> while_running) {
    BinaryRun options;
    options.binary = LOGTALLY_BINARY;
    options.env = env;
    options.cwd = tree;
    options.while_running = std::move(while_running);
    return RunBinary(options);
  };
  auto read = [&](const char* name) {
    // Read in one go, as a caller's viewer would: a byte-by-byte read takes
    // longer than a whole run in a sanitizer build, and the kill would
    // come after the run has ended.
    std::string bytes;
    int fd = ::open((report_dir + "/" + name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    struct stat st = {};
    if (::fstat(fd, &st) == 0) {
      bytes.resize(size_t(st.st_size));
      size_t got = 0;
      for (ssize_t n; got < bytes.size() && (n = ::read(fd, bytes.data() + got, bytes.size() - got)) > 0;)
        got += size_t(n);
      bytes.resize(got);
    }
    ::close(fd);
    return bytes;
  };

  // Today's whole files, and how long a run takes once the tree is in the
  // page cache (the shorter of two runs).
  long took = 0;
  for (int i = 0; i < 2; ++i) {
    auto start = std::chrono::steady_clock::now();
    BinaryResult whole = run({});
    ASSERT_EQ(whole.exit_code, 0) << whole.err;
    long us = long(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                       .count());
    took = i == 0 ? us : std::min(took, us);
  }
  const std::string today_asc = read("LOGTALLY.ASC"), today_ans = read("LOGTALLY.ANS");
  ASSERT_GT(today_asc.size(), 1000000u);

  std::ofstream(report_dir + "/LOGTALLY.ASC", std::ios::binary) << "yesterday plain";
  std::ofstream(report_dir + "/LOGTALLY.ANS", std::ios::binary) << "yesterday coloured";
  std::mt19937 random(20261222);
  std::uniform_int_distribution<long> moment(0, took);
  int killed = 0;
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    const std::string before_asc = read("LOGTALLY.ASC"), before_ans = read("LOGTALLY.ANS");
    long at = moment(random);
    // A caller reads the bulletin while the run goes on, until the kill.
    int reads = 0, pieces = 0;
    BinaryResult r = run([&](pid_t pid) {
      auto kill_at = std::chrono::steady_clock::now() + std::chrono::microseconds(at);
      while (std::chrono::steady_clock::now() < kill_at) {
        std::string seen = read("LOGTALLY.ASC");
        ++reads;
        pieces += seen != before_asc && seen != today_asc;
      }
      ::kill(pid, SIGKILL);
    });
    EXPECT_EQ(pieces, 0) << "of " << reads << " reads during the run";
    killed += r.signal == SIGKILL;
    EXPECT_TRUE(r.signal == SIGKILL || r.exit_code == 0) << r.exit_code << " " << r.err;
    const std::string asc = read("LOGTALLY.ASC"), ans = read("LOGTALLY.ANS");
    EXPECT_TRUE(asc == before_asc || asc == today_asc) << asc.size() << " bytes";
    EXPECT_TRUE(ans == before_ans || ans == today_ans) << ans.size() << " bytes";
  }
  EXPECT_GE(killed, 5) << "too few runs were killed before they ended";

  BinaryResult last = run({});
  ASSERT_EQ(last.exit_code, 0) << last.err;
  EXPECT_TRUE(read("LOGTALLY.ASC") == today_asc);
  EXPECT_TRUE(read("LOGTALLY.ANS") == today_ans);
  EXPECT_EQ(Temporaries(report_dir), std::vector<std::string>());
}

// Two runs never write one report directory at once: while another holds
// its lock the run waits, having made nothing there, and goes on once the
// lock is let go.
TEST(BulletinReplacementTest, ASecondRunWaitsForTheReportDirectory) {
  TempBbs bbs;
  bbs.Write(TempBbs::kReportAsc, "the other run's bulletin");
  int dir = ::open(bbs.Path(TempBbs::kReportDir).c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(dir, 0);
  ASSERT_EQ(::flock(dir, LOCK_EX), 0);
  bool waited = false;
  BinaryResult result = RunIn(bbs, [&](pid_t pid) {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    siginfo_t info = {};
    bool running = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    waited = running && bbs.Read(TempBbs::kReportAsc) == "the other run's bulletin" &&
             !bbs.Exists(TempBbs::kReportAns) && Temporaries(bbs.Path(TempBbs::kReportDir)).empty();
    ::close(dir);
  });
  EXPECT_TRUE(waited);
  EXPECT_EQ(result.exit_code, 0) << result.err;
  EXPECT_NE(bbs.Read(TempBbs::kReportAsc), "the other run's bulletin");
  EXPECT_TRUE(bbs.Exists(TempBbs::kReportAns));
}

}  // namespace
}  // namespace logtally::e2e
