#include "platform/posix/terminal_console.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/text_screen.h"

namespace logtally {
namespace {

// The bytes a console writes, through a temporary file (not a terminal, so
// its size is taken as 80 by 25).
class ConsoleBytes {
 public:
  ConsoleBytes() {
    char name[] = "/tmp/logtally-terminal-XXXXXX";
    fd_ = ::mkstemp(name);
    path_ = name;
  }
  ~ConsoleBytes() {
    ::close(fd_);
    ::unlink(path_.c_str());
  }
  int fd() const { return fd_; }
  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
  }

 private:
  int fd_;
  std::string path_;
};

const std::string kReset = "\x1b[0m";
const std::string kEnter = "\x1b[?1049h";
const std::string kLeave = "\x1b[?1049l";
const std::string kHide = "\x1b[?25l";
const std::string kShow = "\x1b[?25h";
const std::string kClear = "\x1b[H\x1b[2J";

TEST(TerminalConsoleTest, PlainTextStreamsAndTheWindowPhaseRunsOnTheAlternateScreen) {
  ConsoleBytes file;
  std::string window_phase;
  {
    TerminalConsole console(file.fd(), file.fd(), TerminalCaps::Ansi(), ColorMode::kColor);
    console.Start();
    console.Text("\r\nBANNER \xFA\r\n", 0x0B, ConsoleDevice::Area::kScreen);
    console.Text("more", 0x0B, ConsoleDevice::Area::kScreen);
    EXPECT_EQ(file.Bytes(), kHide + kReset + "\x1b[96m\r\nBANNER ·\r\nmore");

    console.WindowOpened();
    TextScreen screen;
    screen.At(1, 1) = Cell{0xDA, 0x09};
    console.Present(screen);
    size_t before = file.Bytes().size();
    console.Text("inside", 0x0F, ConsoleDevice::Area::kWindow);
    console.Present(screen);
    EXPECT_EQ(file.Bytes().size(), before) << "window text shows only through Present";
    console.WindowOpened();  // the second window: already on the alternate screen
    window_phase = file.Bytes().substr(file.Bytes().find(kEnter) - kReset.size());
    console.LeaveWindows();
    console.Text("after", 0x0F, ConsoleDevice::Area::kScreen);
    console.RestoreCursor();
  }
  std::string all = file.Bytes();
  std::string painted = window_phase.substr(kReset.size() + kEnter.size() + kHide.size() + kClear.size());
  EXPECT_EQ(window_phase.substr(0, kReset.size() + kEnter.size() + kHide.size() + kClear.size()),
            kReset + kEnter + kHide + kClear);
  EXPECT_EQ(painted.rfind("\x1b[1;1H\x1b[0m\x1b[94m┌\x1b[0m\x1b[37m  ", 0), 0u) << painted;
  std::string tail = kReset + kLeave + kReset + "\x1b[97mafter" + kShow + kReset + kShow;
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

TEST(TerminalConsoleTest, EndingInsideTheWindowPhaseLeavesTheAlternateScreen) {
  ConsoleBytes file;
  {
    TerminalConsole console(file.fd(), file.fd(), TerminalCaps::Ansi(), ColorMode::kColor);
    console.Start();
    console.WindowOpened();
  }
  std::string all = file.Bytes();
  std::string tail = kReset + kLeave + kReset + kShow;
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
}

// A fatal stop in the window phase: off the alternate screen, then the
// final screen as 25 lines, a window's black sent, the rest in the
// terminal's own background.
TEST(TerminalConsoleTest, StopInWindowsDrawsTheFinalScreenAsLines) {
  ConsoleBytes file;
  {
    TerminalConsole console(file.fd(), file.fd(), TerminalCaps::Ansi(), ColorMode::kColor);
    console.Start();
    console.Text("banner", 0x0B, ConsoleDevice::Area::kScreen);
    console.WindowOpened();
    TextScreen screen;
    screen.At(1, 1) = Cell{0xDA, 0x09, true};
    screen.At(1, 2).ch = 'x';
    console.Present(screen);
    console.StopInWindows(screen);
  }
  std::string all = file.Bytes();
  size_t leave = all.rfind(kLeave);
  ASSERT_NE(leave, std::string::npos);
  std::string lines = all.substr(leave + kLeave.size());
  const std::string grey = kReset + "\x1b[37m";
  std::string expected = "\r\n" + kReset + "\x1b[94m\x1b[40m┌" + grey + std::string(79, ' ') + kReset +
                         "\r\n" + grey + "x" + std::string(79, ' ') + kReset + "\r\n";
  EXPECT_EQ(lines.substr(0, expected.size()), expected);
  size_t line_ends = 0;
  for (size_t at = lines.find("\r\n"); at != std::string::npos; at = lines.find("\r\n", at + 1))
    ++line_ends;
  EXPECT_EQ(line_ends, 26u) << "a line end after the streamed text, then 25 rows";
  EXPECT_EQ(lines.substr(lines.size() - (kReset + kShow).size()), kReset + kShow);
}

// A terminal without an alternate screen (the Linux console): the windows'
// texts come as plain lines in the terminal's own colours, nothing painted.
TEST(TerminalConsoleTest, WithoutAnAlternateScreenTheWindowsComeAsPlainLines) {
  ConsoleBytes file;
  TerminalCaps caps = TerminalCaps::Ansi();
  caps.enter_alternate = caps.leave_alternate = "";
  {
    TerminalConsole console(file.fd(), file.fd(), caps, ColorMode::kColor);
    console.Start();
    console.Text("banner", 0x0B, ConsoleDevice::Area::kScreen);
    console.WindowOpened();
    console.Text("  title", 0x0B, ConsoleDevice::Area::kWindow);
    console.WindowOpened();
    console.Text("\r\n Processing.... \r\n", 0x0F, ConsoleDevice::Area::kWindow);
    TextScreen screen;
    screen.At(1, 1) = Cell{0xDA, 0x09, true};
    console.Present(screen);
    console.StopInWindows(screen);
  }
  EXPECT_EQ(file.Bytes(), kHide + kReset + "\x1b[96mbanner\n" + kReset + "  title\n\n Processing.... \n" +
                              kReset + kShow);
}

TEST(TerminalConsoleTest, NoColourStreamsWithoutAttributesAndCountsAsMonochrome) {
  ConsoleBytes file;
  {
    TerminalConsole console(file.fd(), file.fd(), TerminalCaps::Ansi(), ColorMode::kNoColor);
    EXPECT_TRUE(console.Monochrome());
    console.Start();
    console.Text("Initialising....\r\n", 0x8C, ConsoleDevice::Area::kScreen);
  }
  EXPECT_EQ(file.Bytes(), kHide + "Initialising....\r\n" + kReset + kShow);
}

TEST(TerminalConsoleTest, SigtermInsideTheWindowPhaseRestoresTheTerminalAndEndsTheProcess) {
  // Forked without re-running the test, so the child writes into this file.
  GTEST_FLAG_SET(death_test_style, "fast");
  ConsoleBytes file;
  EXPECT_EXIT(
      {
        TerminalConsole console(file.fd(), file.fd(), TerminalCaps::Ansi(), ColorMode::kColor);
        console.Start();
        console.WindowOpened();
        ::raise(SIGTERM);
        ::_exit(0);  // not reached
      },
      testing::KilledBySignal(SIGTERM), "");
  std::string all = file.Bytes();
  std::string tail = kReset + kLeave + kReset + kShow;
  ASSERT_GE(all.size(), tail.size());
  EXPECT_EQ(all.substr(all.size() - tail.size()), tail);
  EXPECT_NE(all.find(kEnter), std::string::npos);

  // The handler is gone again once the console is: SIGTERM is back as it was.
  struct sigaction now = {};
  ::sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST(TerminalConsoleTest, SighupOutsideTheWindowPhaseOnlyResetsColoursAndCursor) {
  // Forked without re-running the test, so the child writes into this file.
  GTEST_FLAG_SET(death_test_style, "fast");
  ConsoleBytes file;
  EXPECT_EXIT(
      {
        TerminalConsole console(file.fd(), file.fd(), TerminalCaps::Ansi(), ColorMode::kColor);
        console.Start();
        console.Text("x", 0x0B, ConsoleDevice::Area::kScreen);
        ::raise(SIGHUP);
        ::_exit(0);
      },
      testing::KilledBySignal(SIGHUP), "");
  EXPECT_EQ(file.Bytes(), kHide + kReset + "\x1b[96mx" + kReset + kShow);
}

// Help, version and the set-up check: plain lines, the terminal's own
// colour first when a coloured text came before.
TEST(TerminalConsoleTest, OutputLinesArePlain) {
  ConsoleBytes file;
  TerminalConsole console(file.fd(), file.fd(), TerminalCaps::Ansi(), ColorMode::kColor);
  EXPECT_TRUE(console.OutputLine("Usage: logtally [OPTION]...").ok());
  EXPECT_EQ(file.Bytes(), "Usage: logtally [OPTION]...\n");
  console.Text("x", 0x0B, ConsoleDevice::Area::kScreen);
  EXPECT_TRUE(console.OutputLine("CONFIG.RA: C:\\RA\\CONFIG.RA").ok());
  EXPECT_TRUE(console.OutputLine("done").ok());
  EXPECT_EQ(file.Bytes(), "Usage: logtally [OPTION]...\n\x1b[0m\x1b[96mx" + kReset +
                              "CONFIG.RA: C:\\RA\\CONFIG.RA\ndone\n");
}

// A line that standard output did not take is the caller's to report.
TEST(TerminalConsoleTest, AFailedOutputLineTellsWhy) {
  int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) GTEST_SKIP() << "no /dev/full here";
  {
    TerminalConsole console(full, full, TerminalCaps::Ansi(), ColorMode::kColor);
    Status written = console.OutputLine("Usage: logtally [OPTION]...");
    EXPECT_EQ(written.error_number(), 101);
    EXPECT_EQ(written.message(), "cannot write standard output: No space left on device (error 101)");
  }
  ::close(full);
}

}  // namespace
}  // namespace logtally
