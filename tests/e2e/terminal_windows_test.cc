// The built program on a real terminal: a detached tmux session, 80 by 25
// unless a test says otherwise.
// The run is held inside the window phase by the lock of its report
// directory, which the test holds as another run would: the report stage
// waits for it until the test lets it go -- after it has captured the pane.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sample_bbs.h"
#include "support/run_binary.h"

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
// pane running the program on a sample BBS whose report directory another run holds.
class TerminalRun {
 public:
  // `held`: the report directory is locked, as by another run.
  explicit TerminalRun(bool held = true) {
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
    if (held) {
      lock_fd_ = ::open((root_ / "c" / "RA" / "TXT").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (lock_fd_ >= 0 && ::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock_fd_);
        lock_fd_ = -1;
      }
    }
    std::ofstream(root_ / "tmux.conf") << "set -g status off\n"
                                          "set -g default-terminal screen\n"
                                          "set -g history-limit 200\n";
  }
  ~TerminalRun() {
    FeedOnce();
    Tmux({"kill-server"});
    fs::remove_all(root_);
  }

  // The run goes in the background of a small script that notes its
  // process id and, when it has ended, its exit status, and then keeps the
  // pane open as the run left it. `term` is the run's TERM when not empty.
  void Start(int columns = 80, int rows = 25, const std::string& term = "") {
    std::ofstream(root_ / "run.sh")
        << "cd '" << root_.string() << "'\n"
        << "env -u NO_COLOR " << (term.empty() ? "" : "TERM=" + term + " ") << "LOGTALLY_DRIVE_C='"
        << (root_ / "c").string() << "' LOGTALLY='C:\\RA' DB='C:\\DB' " << ProgramShellCommand(LOGTALLY_BINARY)
        << " &\n"
        << "echo $! > pid\n"
        << "wait $!\n"
        << "echo $? > status.new && mv status.new status\n"
        << "exec sleep 600\n";
    NewSession(columns, rows, "sh " + (root_ / "run.sh").string());
  }

  // An interactive shell with job control and the prompt "ready$ ", in the
  // sample BBS's directory, the run's variables set; the test types the
  // command. False when no shell with job control is at hand.
  bool StartShell() {
    std::string shell = fs::exists("/bin/bash") ? "/bin/bash --norc --noprofile -i" : "/bin/sh -i";
    NewSession(80, 25, "cd '" + root_.string() + "' && env -u NO_COLOR PS1='ready$ ' LOGTALLY_DRIVE_C='" +
                           (root_ / "c").string() + "' LOGTALLY='C:\\RA' DB='C:\\DB' " + shell);
    for (int i = 0; i < 100; ++i) {
      if (Capture(false).find("ready$") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  // Types `text` into the pane as it stands, then Enter when asked.
  void Type(const std::string& text, bool enter = false) {
    Tmux({"send-keys", "-t", "run", "-l", text});
    if (enter) Tmux({"send-keys", "-t", "run", "Enter"});
  }
  void Key(const std::string& key) { Tmux({"send-keys", "-t", "run", key}); }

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

  // Waits until the run sits in the window phase on the held lock: the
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

  // Lets the waiting report stage through: the lock is given up.
  void FeedOnce() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
    lock_fd_ = -1;
  }
  // Lets the run through and waits until it ends.
  bool FeedUntilDone() {
    for (int i = 0; i < 1000; ++i) {
      FeedOnce();
      if (Dead()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  // Waits until `text` shows in the pane; false when it does not come.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Capture(false).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Waits until the run sits on the held lock with its windows shown as
  // plain lines: " Processing.... " on the user's screen, no alternate
  // screen, and a moment later the run is still there.
  bool WaitHeldInLines() {
    if (!WaitFor(" Processing....") || Dead()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return !Dead() && Format("#{alternate_on}") == "0";
  }

  // The whole pane with its scrollback, as text.
  // Wrapped lines are joined (and keep their trailing blanks).
  std::string History() { return Tmux({"capture-pane", "-p", "-J", "-S", "-", "-t", "run"}); }

  // The sample BBS is under root() / "c".
  const fs::path& root() const { return root_; }

  pid_t RunPid() {
    int pid = 0;
    std::ifstream(root_ / "pid") >> pid;
    return pid_t(pid);
  }

 private:
  void NewSession(int columns, int rows, const std::string& command) {
    RunCapture({"tmux", "-L", socket_, "-f", (root_ / "tmux.conf").string(), "new-session", "-d",
                "-x", std::to_string(columns), "-y", std::to_string(rows), "-s", "run", command},
               nullptr, /*capture=*/false);
  }

  static inline int counter_ = 0;
  fs::path root_;
  int lock_fd_ = -1;
  std::string socket_;
};

constexpr char kBannerLine[] =
    "LOGTALLY \xC2\xB7 RemoteAccess(tm) & D'Bridge(tm) Calls Today! \xC2\xB7 Version 3.50";
const std::string kH = "\xE2\x94\x80", kV = "\xE2\x94\x82";
constexpr char kTitleText[] =
    "  LOGTALLY \xE2\x88\x99 RemoteAccess & D'Bridge Calls Today \xE2\x88\x99 Version 3.50 \xE2\x88\x99 19-Apr-93   ";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The cells of a pane capture with attributes, by 1-based column and row.
class PaneCells {
 public:
  explicit PaneCells(const std::string& capture) {
    PaneCell state;
    for (const std::string& line : SplitLines(capture)) rows_.push_back(ParseLine(line, state));
  }
  const PaneCell& At(int x, int y) const {
    static const PaneCell blank{" "};
    if (size_t(y - 1) >= rows_.size()) return blank;
    const std::vector<PaneCell>& row = rows_[size_t(y - 1)];
    return size_t(x - 1) < row.size() ? row[size_t(x - 1)] : blank;
  }
  // True when no cell of the pane has a colour of its own.
  bool Colourless() const {
    for (const auto& row : rows_)
      for (const PaneCell& cell : row)
        if (cell.fg != -1 || cell.bg != -1) return false;
    return true;
  }

 private:
  std::vector<std::vector<PaneCell>> rows_;
};

// Typed keys are echoed again: the terminal's modes are back.
void ExpectEchoBack(TerminalRun& run) {
  run.Type("echo-is-back");
  EXPECT_TRUE(run.WaitFor("echo-is-back")) << run.Capture(false);
}

// The normal screen after the run: banner and "Initialising...." as the
// run wrote them, no window left, the cursor shown, typed keys echoed.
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
  ExpectEchoBack(run);
}

// The windows as the 80 by 25 model holds them while the run waits for the
// report directory's lock, the report stage's line below "Processing....";
// `top` is the row of the title window's frame.
void ExpectWindowsHeld(const std::vector<std::string>& text, size_t top) {
  ASSERT_GE(text.size(), top + 24);
  EXPECT_EQ(text[top], "\xE2\x94\x8C" + Repeat(kH, 78) + "\xE2\x94\x90");
  EXPECT_EQ(text[top + 1], kV + kTitleText + kV);
  EXPECT_EQ(text[top + 2], "\xE2\x94\x94" + Repeat(kH, 78) + "\xE2\x94\x98");
  EXPECT_EQ(text[top + 3], "Initialising....") << "the shadow keeps the characters under it";
  EXPECT_EQ(text[top + 18],
            "    \xE2\x94\x8C" + Repeat(kH, 26) + " Do NOT disturb! " + Repeat(kH, 27) + "\xE2\x94\x90");
  EXPECT_EQ(text[top + 19], "    " + kV + " Processing.... " + std::string(54, ' ') + kV);
  EXPECT_EQ(text[top + 20], "    " + kV + std::string(70, ' ') + kV);
  EXPECT_EQ(text[top + 21], "    " + kV + " Writing report files: LOGTALLY.ASC / .ANS  ( ASCII / ANSI )" +
                                std::string(10, ' ') + kV);
  EXPECT_EQ(text[top + 23], "    \xE2\x94\x94" + Repeat(kH, 70) + "\xE2\x94\x98");
}

TEST(TerminalWindowsTest, CompleteRunGivesTheTerminalBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run(/*held=*/false);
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
  ASSERT_TRUE(run.WaitHeldInWindows()) << "the run was not held on the report directory's lock";

  ExpectWindowsHeld(SplitLines(run.Capture(false)), 0);
  PaneCells cells(run.Capture(true));
  auto at = [&](int x, int y) -> const PaneCell& { return cells.At(x, y); };
  // Light blue frames, light cyan title, yellow header, white status text.
  EXPECT_EQ(at(1, 1).fg, 12);
  EXPECT_EQ(at(80, 3).fg, 12);
  EXPECT_EQ(at(5, 19).fg, 12);
  EXPECT_EQ(at(76, 24).fg, 12);
  EXPECT_EQ(at(3, 2).glyph, " ");
  EXPECT_EQ(at(4, 2).glyph, "L");
  EXPECT_EQ(at(4, 2).fg, 14);
  for (int x = 32; x <= 48; ++x) EXPECT_EQ(at(x, 19).fg, 11) << x;
  EXPECT_EQ(at(7, 20).glyph, "P");
  EXPECT_EQ(at(7, 20).fg, 15);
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
  // The windows' black is sent, so that a light terminal shows it; the rest
  // of the screen keeps the terminal's own background.
  struct Background {
    int x, y;
    int bg;
    const char* what;
  } backgrounds[] = {
      {1, 1, 0, "title frame"},     {40, 2, 0, "title interior"}, {32, 19, 0, "header"},
      {7, 21, 0, "status text"},    {60, 21, 0, "status blank"},  {3, 4, 0, "shadow on the text"},
      {77, 20, 0, "status shadow"}, {1, 4, -1, "the plain screen"}, {1, 10, -1, "the plain screen"},
  };
  for (const Background& b : backgrounds) EXPECT_EQ(at(b.x, b.y).bg, b.bg) << b.what;
  EXPECT_EQ(run.Format("#{cursor_flag}"), "0") << "the cursor is hidden during the run";

  // Keys typed during the run are not echoed into the windows.
  run.Type("typed-keys");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(run.Capture(false).find("typed-keys"), std::string::npos) << run.Capture(false);

  ASSERT_TRUE(run.FeedUntilDone()) << "the run did not end";
  EXPECT_EQ(run.ExitStatus(), "0");
  ExpectTerminalGivenBack(run);
}

// A fatal stop inside the window phase: the caller log is write-locked by
// another process for all three attempts. The final screen -- both windows,
// the report inside the status window -- is drawn on the user's screen
// below the lines of the run, and the line on standard error follows it.
TEST(TerminalWindowsTest, FatalStopInTheWindowPhaseLeavesTheWindowsInView) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run(/*held=*/false);
  fs::path lastcall = run.root() / "c" / "RA" / "LASTCALL.BBS";
  int fd = ::open(lastcall.c_str(), O_RDWR);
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

  std::vector<std::string> text = SplitLines(run.History());
  for (std::string& line : text) line.erase(line.find_last_not_of(' ') + 1);
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text[1], kBannerLine);
  EXPECT_EQ(text[3], "Initialising....");
  size_t top = 4;
  ASSERT_GE(text.size(), top + 26) << run.History();
  EXPECT_EQ(text[top], "\xE2\x94\x8C" + Repeat(kH, 78) + "\xE2\x94\x90") << run.History();
  EXPECT_EQ(text[top + 1], kV + kTitleText + kV);
  EXPECT_EQ(text[top + 3], "Initialising....");
  auto row = [](const std::string& inside) {
    return "    " + kV + inside + std::string(70 - inside.size(), ' ') + kV;
  };
  // The status window's four rows after the report scrolled through them.
  EXPECT_EQ(text[top + 19], row("Please contact a support site for assistance."));
  EXPECT_EQ(text[top + 20], row("Aborting! (250)"));
  EXPECT_EQ(text[top + 21], row(""));
  EXPECT_EQ(text[top + 22], row(""));
  EXPECT_EQ(text[top + 23], "    \xE2\x94\x94" + Repeat(kH, 70) + "\xE2\x94\x98");
  // The standard error line (the history joins the rows it wraps into).
  EXPECT_EQ(text[top + 25], "logtally: " + lastcall.string() +
                                " stayed locked by another program for 3 attempts: run logtally when the BBS "
                                "is idle, or from its own event (fuser -v " +
                                lastcall.string() + " names the program) (error 250)");

  PaneCells cells(run.Capture(true));
  int status_top = 0;  // the status frame's row in the pane as it shows now
  for (int y = 1; y <= 25 && status_top == 0; ++y)
    if (cells.At(5, y).glyph == "\xE2\x94\x8C") status_top = y;
  ASSERT_GT(status_top, 0) << run.Capture(false);
  EXPECT_EQ(cells.At(5, status_top).fg, 12) << "the frame in light blue";
  EXPECT_EQ(cells.At(5, status_top).bg, 0) << "on the window's black";
  const PaneCell& aborting = cells.At(6, status_top + 2);
  EXPECT_EQ(aborting.glyph, "A");
  EXPECT_EQ(aborting.fg, 9) << "light red";
  EXPECT_TRUE(aborting.blink);
  EXPECT_EQ(aborting.bg, 0);
}

// A terminal smaller than the 80 by 25 screen gets the windows' texts as
// plain lines, not windows cut off at its edges.
TEST(TerminalWindowsTest, SmallTerminalGetsPlainLines) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run;
  run.Start(60, 20);
  ASSERT_TRUE(run.WaitHeldInLines()) << run.Capture(false);
  std::vector<std::string> text = SplitLines(run.Capture(false));
  std::string all = run.Capture(false);
  EXPECT_EQ(all.find("\xE2\x94\x8C"), std::string::npos) << "no frame: " << all;
  EXPECT_NE(std::find(text.begin(), text.end(), " Processing...."), text.end()) << all;
  ASSERT_TRUE(run.FeedUntilDone()) << "the run did not end";
  EXPECT_EQ(run.ExitStatus(), "0");
  EXPECT_EQ(run.Format("#{alternate_on}"), "0");
  EXPECT_EQ(run.Format("#{cursor_flag}"), "1");
  EXPECT_NE(run.History().find(" Writing report files: LOGTALLY.ASC / .ANS  ( ASCII / ANSI )"),
            std::string::npos)
      << run.History();
}

// What the terminal's description offers decides the screen: an alternate
// screen or plain lines, colours or none.
TEST(TerminalWindowsTest, TerminalDescriptionsDecideWindowsAndColours) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  struct TermCase {
    const char* term;
    bool windows;  // an alternate screen to show them on
    bool colours;
  } cases[] = {
      {"vt100", false, false},      // neither
      {"linux", false, true},       // the Linux console: colours, no alternate screen
      {"xterm-mono", true, false},  // an alternate screen, no colours
  };
  for (const TermCase& c : cases) {
    SCOPED_TRACE(c.term);
    TerminalRun run;
    run.Start(80, 25, c.term);
    ASSERT_TRUE(c.windows ? run.WaitHeldInWindows() : run.WaitHeldInLines()) << run.Capture(false);
    PaneCells cells(run.Capture(true));
    if (c.windows) {
      ExpectWindowsHeld(SplitLines(run.Capture(false)), 0);
    } else {
      std::string all = run.Capture(false);
      EXPECT_EQ(all.find("\xE2\x94\x8C"), std::string::npos) << "no frame: " << all;
      std::string title = kTitleText;
      title.resize(title.find_last_not_of(' ') + 1);
      EXPECT_NE(all.find("\n" + title + "\n"), std::string::npos) << "the title as a line: " << all;
    }
    if (c.colours)
      EXPECT_EQ(cells.At(1, 2).fg, 14) << "the banner in light cyan";
    else
      EXPECT_TRUE(cells.Colourless()) << run.Capture(true);
    ASSERT_TRUE(run.FeedUntilDone()) << "the run did not end";
    EXPECT_EQ(run.ExitStatus(), "0");
    EXPECT_EQ(run.Format("#{alternate_on}"), "0");
    EXPECT_EQ(run.Format("#{cursor_flag}"), "1");
  }
}

// Ctrl-Z in an interactive shell: the terminal is given back before the run
// stops, and `fg` draws the windows again.
TEST(TerminalWindowsTest, CtrlZGivesTheTerminalBackAndFgDrawsTheWindowsAgain) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run;
  ASSERT_TRUE(run.StartShell()) << "no interactive shell: " << run.Capture(false);
  run.Type(ProgramShellCommand(LOGTALLY_BINARY), /*enter=*/true);
  ASSERT_TRUE(run.WaitHeldInWindows()) << run.Capture(false);

  run.Key("C-z");
  for (int i = 0; i < 100 && run.Format("#{alternate_on}") != "0"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(run.Format("#{alternate_on}"), "0");
  EXPECT_TRUE(run.WaitFor("Stopped")) << run.Capture(false);
  EXPECT_EQ(run.Format("#{cursor_flag}"), "1");
  EXPECT_NE(run.Capture(false).find(kBannerLine), std::string::npos) << "the user's screen is back";

  run.Type("fg", /*enter=*/true);
  ASSERT_TRUE(run.WaitHeldInWindows()) << run.Capture(false);
  ExpectWindowsHeld(SplitLines(run.Capture(false)), 0);
  EXPECT_EQ(run.Format("#{cursor_flag}"), "0");

  // Typed ahead while the run holds the terminal, the shell reads it after.
  run.Type("echo status=$?", /*enter=*/true);
  bool done = false;
  for (int i = 0; i < 1000 && !done; ++i) {
    run.FeedOnce();
    done = run.Capture(false).find("status=0") != std::string::npos;
    if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(done) << run.History();
  EXPECT_EQ(run.Format("#{alternate_on}"), "0");
  EXPECT_EQ(run.Format("#{cursor_flag}"), "1");
}

TEST(TerminalWindowsTest, SigtermInTheWindowPhaseGivesTheTerminalBack) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TerminalRun run;
  run.Start();
  ASSERT_TRUE(run.WaitHeldInWindows()) << "the run was not held on the report directory's lock";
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
