// The built program on a real terminal: a detached tmux session of 80 by 25.
// The run is held inside the window phase by a nodelist file that is a
// named pipe: the name lookups open it for reading, which waits until the
// test opens the pipe for writing -- after it has captured the pane.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sample_bbs.h"

namespace logtally {
namespace {

namespace fs = std::filesystem;

// Runs a program, waits for it, and gives its standard output; *status is
// its exit status, -1 when it could not run. Without `capture` the output
// is dropped (a tmux server started by the program would hold the pipe).
std::string RunCapture(const std::vector<std::string>& argv, int* status = nullptr,
                       bool capture = true) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return "";
  pid_t pid = ::fork();
  if (pid == 0) {
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(capture ? pipe_fds[1] : null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
  ::close(pipe_fds[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

bool HaveTmux() {
  int status = -1;
  RunCapture({"tmux", "-V"}, &status);
  return status == 0;
}

// One cell of a captured pane: its glyph and its colours as ANSI numbers
// (0 to 15, -1 the terminal's own).
struct PaneCell {
  std::string glyph;
  int fg = -1;
  int bg = -1;
  bool blink = false;
};

// Splits a line of `capture-pane -e` into cells, following its SGR
// sequences; `state` carries the attributes on from the line before.
std::vector<PaneCell> ParseLine(const std::string& line, PaneCell& state) {
  std::vector<PaneCell> cells;
  for (size_t i = 0; i < line.size();) {
    if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
      size_t end = line.find_first_of("ABCDEFGHJKSTfmsu", i + 2);
      if (end == std::string::npos) break;
      if (line[end] == 'm') {
        std::vector<int> params;
        std::string body = line.substr(i + 2, end - i - 2);
        size_t at = 0;
        while (true) {
          size_t semi = body.find(';', at);
          std::string p = body.substr(at, semi == std::string::npos ? std::string::npos : semi - at);
          params.push_back(p.empty() ? 0 : std::atoi(p.c_str()));
          if (semi == std::string::npos) break;
          at = semi + 1;
        }
        for (size_t k = 0; k < params.size(); ++k) {
          int p = params[k];
          if (p == 0) state = PaneCell{};
          else if (p == 5) state.blink = true;
          else if (p == 25) state.blink = false;
          else if (p >= 30 && p <= 37) state.fg = p - 30;
          else if (p == 39) state.fg = -1;
          else if (p >= 40 && p <= 47) state.bg = p - 40;
          else if (p == 49) state.bg = -1;
          else if (p >= 90 && p <= 97) state.fg = p - 90 + 8;
          else if (p >= 100 && p <= 107) state.bg = p - 100 + 8;
          else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            (p == 38 ? state.fg : state.bg) = params[k + 2];
            k += 2;
          }
        }
      }
      i = end + 1;
      continue;
    }
    size_t len = 1;
    unsigned char c = uint8_t(line[i]);
    if (c >= 0xF0) len = 4;
    else if (c >= 0xE0) len = 3;
    else if (c >= 0xC0) len = 2;
    PaneCell cell = state;
    cell.glyph = line.substr(i, len);
    cells.push_back(cell);
    i += len;
  }
  return cells;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

// A detached tmux server of its own (private socket) with one 80 by 25
// pane running the program on a sample BBS whose nodelist is a named pipe.
class TerminalRun {
 public:
  // `fifo`: the nodelist file is a named pipe.
  explicit TerminalRun(bool fifo = true) {
    root_ = fs::temp_directory_path() / ("logtally-tmux-" + std::to_string(::getpid()) + "-" +
                                         std::to_string(counter_++));
    fs::remove_all(root_);
    socket_ = root_.filename().string();
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    for (const auto& file : records::SampleBbs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) {
      fs::path path = root_ / "c" / file.path;
      fs::create_directories(path.parent_path());
      std::ofstream(path, std::ios::binary) << file.bytes;
    }
    fifo_ = root_ / "c" / "RA" / "NODELIST" / "NODELIST.001";
    if (fifo) {
      fs::remove(fifo_);
      ::mkfifo(fifo_.c_str(), 0600);
    }
    std::ofstream(root_ / "tmux.conf") << "set -g status off\n"
                                          "set -g default-terminal screen\n"
                                          "set -g history-limit 200\n";
  }
  ~TerminalRun() {
    Tmux({"kill-server"});
    fs::remove_all(root_);
  }

  // The run goes in the background of a small script that notes its
  // process id and, when it has ended, its exit status, and then keeps the
  // pane open as the run left it.
  void Start(int columns = 80, int rows = 25) {
    std::ofstream(root_ / "run.sh")
        << "cd '" << root_.string() << "'\n"
        << "env -u NO_COLOR LOGTALLY_DRIVE_C='" << (root_ / "c").string()
        << "' LOGTALLY='C:\\RA' DB='C:\\DB' '" LOGTALLY_BINARY "' &\n"
        << "echo $! > pid\n"
        << "wait $!\n"
        << "echo $? > status.new && mv status.new status\n"
        << "exec sleep 600\n";
    RunCapture({"tmux", "-L", socket_, "-f", (root_ / "tmux.conf").string(), "new-session", "-d",
                "-x", std::to_string(columns), "-y", std::to_string(rows), "-s", "run",
                "sh " + (root_ / "run.sh").string()},
               nullptr, /*capture=*/false);
  }

  std::string Tmux(std::vector<std::string> args, int* status = nullptr) {
    std::vector<std::string> argv = {"tmux", "-L", socket_};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunCapture(argv, status);
  }
  // A format of the pane, for example "#{pane_dead}".
  std::string Format(const std::string& format) {
    std::string out = Tmux({"display-message", "-p", "-t", "run", format});
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  // True once the run has ended.
  bool Dead() { return fs::exists(root_ / "status"); }
  // The run's exit status: 128 + the signal when a signal ended it.
  std::string ExitStatus() {
    std::string status;
    std::ifstream(root_ / "status") >> status;
    return status;
  }
  std::string Capture(bool escapes) {
    // With the attributes, trailing blanks are kept: shadows fall on them.
    if (escapes) return Tmux({"capture-pane", "-p", "-e", "-N", "-t", "run"});
    return Tmux({"capture-pane", "-p", "-t", "run"});
  }

  // Waits until the run sits in the window phase on the nodelist pipe: the
  // status window shows (its header, or its first line when the pane is big
  // enough), and a moment later the run is still there. False when the run
  // ended first.
  bool WaitHeldInWindows(bool status_row_visible = true) {
    const char* sign = status_row_visible ? " Processing.... " : " Do NOT disturb! ";
    for (int i = 0; i < 200; ++i) {
      if (Dead()) return false;
      if (Capture(false).find(sign) != std::string::npos) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return !Dead() && Format("#{alternate_on}") == "1";
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Lets every lookup through (one open of the pipe each) until the run ends.
  bool FeedUntilDone() {
    for (int i = 0; i < 1000; ++i) {
      int fd = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      if (Dead()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // The sample BBS is under root() / "c".
  const fs::path& root() const { return root_; }

  pid_t RunPid() {
    int pid = 0;
    std::ifstream(root_ / "pid") >> pid;
    return pid_t(pid);
  }

 private:
  static inline int counter_ = 0;
  fs::path root_;
  fs::path fifo_;
  std::string socket_;
};

constexpr char kBannerLine[] =
    "LOGTALLY \xC2\xB7 RemoteAccess(tm) & D'Bridge(tm) Calls Today! \xC2\xB7 Version 3.50";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The normal screen after the run: banner and "Initialising...." as the
// run wrote them, no window left, the cursor shown.
void ExpectTerminalGivenBack(TerminalRun& run) {
  EXPECT_EQ(run.Format("#{alternate_on}"), "0");
  EXPECT_EQ(run.Format("#{cursor_flag}"), "1") << "the cursor is visible";
  std::vector<std::string> lines = SplitLines(run.Capture(false));
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], kBannerLine);
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Initialising....");
  std::string all = run.Capture(false);
  EXPECT_EQ(all.find("\xE2\x94\x8C"), std::string::npos) << "no frame is left: " << all;
  EXPECT_EQ(all.find("Do NOT disturb"), std::string::npos) << all;
}

TEST(TerminalWindowsTest, CompleteRunGivesTheTerminalBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run(/*fifo=*/false);
  run.Start();
  for (int i = 0; i < 500 && !run.Dead(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(run.Dead()) << "the run did not end";
  EXPECT_EQ(run.ExitStatus(), "0");
  ExpectTerminalGivenBack(run);
}

TEST(TerminalWindowsTest, WindowsOnTheAlternateScreenAndTheScreenGivenBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run;
  run.Start();
  ASSERT_TRUE(run.WaitHeldInWindows()) << "the run was not held on the nodelist pipe";

  std::vector<std::string> text = SplitLines(run.Capture(false));
  std::vector<std::string> lines = SplitLines(run.Capture(true));
  ASSERT_GE(text.size(), 25u);
  ASSERT_GE(lines.size(), 25u);
  const std::string h = "\xE2\x94\x80", v = "\xE2\x94\x82";
  EXPECT_EQ(text[0], "\xE2\x94\x8C" + Repeat(h, 78) + "\xE2\x94\x90");
  EXPECT_EQ(text[1], v + "  LOGTALLY \xE2\x88\x99 RemoteAccess & D'Bridge Calls Today \xE2\x88\x99 "
                         "Version 3.50 \xE2\x88\x99 19-Apr-93   " + v);
  EXPECT_EQ(text[2], "\xE2\x94\x94" + Repeat(h, 78) + "\xE2\x94\x98");
  EXPECT_EQ(text[3], "Initialising....") << "the shadow keeps the characters under it";
  EXPECT_EQ(text[18], "    \xE2\x94\x8C" + Repeat(h, 26) + " Do NOT disturb! " + Repeat(h, 27) +
                          "\xE2\x94\x90");
  // Held at the name lookups: the leading empty row has not scrolled out yet.
  EXPECT_EQ(text[19], "    " + v + std::string(70, ' ') + v);
  EXPECT_EQ(text[20], "    " + v + " Processing.... " + std::string(54, ' ') + v);
  EXPECT_EQ(text[23], "    \xE2\x94\x94" + Repeat(h, 70) + "\xE2\x94\x98");

  std::vector<std::vector<PaneCell>> cells;
  PaneCell state;
  for (const std::string& line : lines) cells.push_back(ParseLine(line, state));
  auto at = [&](int x, int y) -> const PaneCell& {
    static const PaneCell blank{" "};
    const std::vector<PaneCell>& row = cells[size_t(y - 1)];
    return size_t(x - 1) < row.size() ? row[size_t(x - 1)] : blank;
  };
  // Light blue frames, light cyan title, yellow header, white status text.
  EXPECT_EQ(at(1, 1).fg, 12);
  EXPECT_EQ(at(80, 3).fg, 12);
  EXPECT_EQ(at(5, 19).fg, 12);
  EXPECT_EQ(at(76, 24).fg, 12);
  EXPECT_EQ(at(3, 2).glyph, " ");
  EXPECT_EQ(at(4, 2).glyph, "L");
  EXPECT_EQ(at(4, 2).fg, 14);
  for (int x = 32; x <= 48; ++x) EXPECT_EQ(at(x, 19).fg, 11) << x;
  EXPECT_EQ(at(7, 21).glyph, "P");
  EXPECT_EQ(at(7, 21).fg, 15);
  // Dark grey shadows; "In" of "Initialising...." still blinking light red.
  EXPECT_EQ(at(1, 4).fg, 9);
  EXPECT_TRUE(at(1, 4).blink);
  EXPECT_EQ(at(3, 4).glyph, "i");
  EXPECT_EQ(at(3, 4).fg, 8);
  EXPECT_FALSE(at(3, 4).blink);
  EXPECT_EQ(at(77, 20).fg, 8);
  EXPECT_EQ(at(78, 24).fg, 8);
  EXPECT_EQ(at(7, 25).fg, 8);
  EXPECT_EQ(at(78, 25).fg, 8);
  EXPECT_NE(at(6, 25).fg, 8);
  EXPECT_NE(at(79, 20).fg, 8);
  EXPECT_EQ(run.Format("#{cursor_flag}"), "0") << "the cursor is hidden during the run";

  ASSERT_TRUE(run.FeedUntilDone()) << "the run did not end";
  EXPECT_EQ(run.ExitStatus(), "0");
  ExpectTerminalGivenBack(run);
}

// A fatal stop inside the window phase: the caller log is write-locked by
// another process for all three attempts. The report must stay on the
// user's screen, below the lines of the run, in its colours.
TEST(TerminalWindowsTest, FatalStopInTheWindowPhaseStaysReadable) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run(/*fifo=*/false);
  int fd = ::open((run.root() / "c" / "RA" / "LASTCALL.BBS").c_str(), O_RDWR);
  ASSERT_GE(fd, 0);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &lock), 0);
  run.Start();
  for (int i = 0; i < 500 && !run.Dead(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::close(fd);
  ASSERT_TRUE(run.Dead()) << "the run did not end";
  EXPECT_EQ(run.ExitStatus(), "250");
  EXPECT_EQ(run.Format("#{alternate_on}"), "0");
  EXPECT_EQ(run.Format("#{cursor_flag}"), "1");

  std::vector<std::string> text = SplitLines(run.Capture(false));
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text[1], kBannerLine);
  EXPECT_EQ(text[3], "Initialising....");
  EXPECT_EQ(text[4], "");
  EXPECT_EQ(text[5], "PANIC! Problem trying to access RA / DBRIDGE call information files!");
  EXPECT_EQ(text[6], "");
  EXPECT_EQ(text[7], "Please contact a support site for assistance.");
  EXPECT_EQ(text[8], "Aborting! (250)");
  std::vector<std::string> lines = SplitLines(run.Capture(true));
  PaneCell state;
  std::vector<std::vector<PaneCell>> cells;
  for (const std::string& line : lines) cells.push_back(ParseLine(line, state));
  ASSERT_GE(cells.size(), 9u);
  ASSERT_FALSE(cells[5].empty());
  ASSERT_FALSE(cells[8].empty());
  EXPECT_EQ(cells[5][0].fg, 15) << "white";
  EXPECT_EQ(cells[8][0].fg, 9) << "light red";
  EXPECT_TRUE(cells[8][0].blink);
}

TEST(TerminalWindowsTest, SmallTerminalShowsWhatFits) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run;
  run.Start(60, 20);
  ASSERT_TRUE(run.WaitHeldInWindows(/*status_row_visible=*/false)) << "the run was not held on the nodelist pipe";
  std::vector<std::string> text = SplitLines(run.Capture(false));
  ASSERT_EQ(text.size(), 20u);
  const std::string h = "\xE2\x94\x80";
  EXPECT_EQ(text[0], "\xE2\x94\x8C" + Repeat(h, 59));
  EXPECT_EQ(text[18], "    \xE2\x94\x8C" + Repeat(h, 26) + " Do NOT disturb! " + Repeat(h, 12));
  EXPECT_EQ(text[19], "    \xE2\x94\x82");
  ASSERT_TRUE(run.FeedUntilDone()) << "the run did not end";
  EXPECT_EQ(run.ExitStatus(), "0");
  EXPECT_EQ(run.Format("#{alternate_on}"), "0");
  EXPECT_EQ(run.Format("#{cursor_flag}"), "1");
}

TEST(TerminalWindowsTest, SigtermInTheWindowPhaseGivesTheTerminalBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run;
  run.Start();
  ASSERT_TRUE(run.WaitHeldInWindows()) << "the run was not held on the nodelist pipe";
  pid_t pid = run.RunPid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(::kill(pid, SIGTERM), 0);
  for (int i = 0; i < 200 && !run.Dead(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(run.Dead());
  EXPECT_EQ(run.ExitStatus(), std::to_string(128 + SIGTERM));
  ExpectTerminalGivenBack(run);
}

}  // namespace
}  // namespace logtally
