#include "run/fatal_error.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

constexpr char kContact[] = "\r\n\r\nPlease contact a support site for assistance.\r\n";
constexpr char kRanode[] = "\r\n\r\nPlease use RANODE.EXE before proceeding.\r\n";

struct FatalCase {
  int code;
  std::string message;  // everything before the "Aborting!" line
};

TEST(FatalErrorTest, MessageTable) {
  const FatalCase cases[] = {
      {241, "\r\nPANIC! Can't locate CONFIG.RA via \"PATH\" variable in DOS environment!\r\n"},
      {242, "\r\nPANIC! Can't locate DBRIDGE directory via \"PATH\" variable in DOS environment!\r\n"},
      {244, "\r\nPANIC! Problem trying to access configuration file CONFIG.RA\r\n\r\n"
            "Please contact a support site for assistance!\r\n"},
      {245, "\r\nPANIC! Can't find NODEINC.RA in specified path C:\\RA\\NODELIST" + std::string(kRanode)},
      {246, "\r\nPANIC! Can't find NODEIDX.RA in specified path C:\\RA\\NODELIST" + std::string(kRanode)},
      {247, "\r\nPANIC! Problem trying to access NODEINC.RA file!" + std::string(kContact)},
      {248, "\r\nPANIC! Problem trying to access NODEIDX.RA file!" + std::string(kContact)},
      {250, "\r\nPANIC! Problem trying to access RA / DBRIDGE call information files!" +
                std::string(kContact)},
      {99, "\r\n"},  // a code with no entry writes only the frame
  };
  for (const FatalCase& c : cases) {
    RecordingConsole sink;
    ScreenConsole console(sink);
    console.SetColor(kWhite);
    EXPECT_EQ(FatalError(console, c.code, {"C:\\RA\\NODELIST"}), c.code);
    std::string all;
    for (const auto& piece : sink.pieces) all += piece.text;
    std::string aborting = "Aborting! (" + std::to_string(c.code) + ")\r\n";
    EXPECT_EQ(all, c.message + aborting + "\r\n") << c.code;
    EXPECT_EQ(sink.TextWithAttr(0x0F), c.message + "\r\n") << c.code;
    EXPECT_EQ(sink.TextWithAttr(0x8C), aborting) << "blinking light red";
    EXPECT_EQ(console.attribute(), 0x0F);
    EXPECT_EQ(sink.events.back(), "cursor") << "the cursor is shown again";
  }
}

TEST(FatalErrorTest, MissingNodelistStopHasItsOwnTextAndCode10) {
  RecordingConsole sink;
  ScreenConsole console(sink);
  console.SetColor(kWhite);
  EXPECT_EQ(MissingNodelistStop(console, "NODELIST.362", "C:\\RA\\NODELIST"), 10);
  EXPECT_EQ(sink.PlainText(),
            "\nPANIC! Can't find NODELIST.362 in path C:\\RA\\NODELIST\n\n"
            "Please use RANODE.EXE before proceeding.\nAborting!\n\n");
  EXPECT_EQ(sink.TextWithAttr(0x8C), "Aborting!\r\n");
  EXPECT_EQ(sink.events.back(), "cursor");
}

// Every fatal stop of a whole run writes one line on standard error, after
// its report, that names the file or variable with its host path, the
// reason and what to do.
TEST(FatalErrorTest, EveryStopWritesItsLineOnStandardError) {
  struct LineCase {
    const char* name;
    std::function<void(FakePlatform&)> arrange;  // on the sample BBS in /c
    int code;
    std::string line;
  };
  auto lock = [](const char* host_path) {
    return [=](FakePlatform& f) { f.files.Find(host_path)->locked_for_attempts = 3; };
  };
  auto remove = [](const char* dos_path) {
    return [=](FakePlatform& f) { ASSERT_TRUE(f.files.Remove(dos_path).ok()); };
  };
  const LineCase cases[] = {
      {"nothing set", [](FakePlatform& f) { f.env.vars.clear(); }, 242,
       "logtally: neither CONFIG.RA nor the D'Bridge directory was found: set LOGTALLY to the DOS "
       "directory of CONFIG.RA and DB to that of DBRIDGE.DL1 and DBRIDGE.DL2, for example "
       "LOGTALLY=C:\\RA DB=C:\\DB (error 242)"},
      {"no RemoteAccess directory", [](FakePlatform& f) { f.env.vars.erase("LOGTALLY"); }, 241,
       "logtally: CONFIG.RA was not found: LOGTALLY and RA are not set and no directory on the PATH "
       "holds it; set LOGTALLY to its DOS directory, for example LOGTALLY=C:\\RA (error 241)"},
      {"no D'Bridge directory", [](FakePlatform& f) { f.env.vars.erase("DB"); }, 242,
       "logtally: the D'Bridge directory was not found: DB and DBRIDGE are not set and no "
       "directory on the PATH holds DBRIDGE.PRM; set DB to the DOS directory of DBRIDGE.DL1 and "
       "DBRIDGE.DL2, for example DB=C:\\DB (error 242)"},
      {"drive not mapped", [](FakePlatform& f) { f.files.drives.clear(); }, 244,
       "logtally: drive C: is not mapped (CONFIG.RA is looked for in C:\\RA): set LOGTALLY_DRIVE_C "
       "to the host directory of C: (error 244)"},
      {"drive mapped with a '~'", [](FakePlatform& f) { f.files.drives['C'] = "~/.dosemu/drive_c"; },
       244,
       "logtally: '~' in LOGTALLY_DRIVE_C is not expanded by cron (CONFIG.RA is looked for in "
       "C:\\RA): write the full path (error 244)"},
      {"drive mapped to nothing", [](FakePlatform& f) { f.files.drives['C'] = "/srv/bsb"; }, 244,
       "logtally: LOGTALLY_DRIVE_C is /srv/bsb, which does not exist (CONFIG.RA is looked for in "
       "C:\\RA): set it to the host directory of C: (error 244)"},
      {"'~' in LOGTALLY", [](FakePlatform& f) { f.env.vars["LOGTALLY"] = "~/bbs/RA"; }, 244,
       "logtally: '~' in LOGTALLY is not expanded by cron (CONFIG.RA is looked for in ~/bbs/RA): "
       "write the full path (error 244)"},
      {"LOGTALLY mistyped", [](FakePlatform& f) { f.env.vars["LOGTALLY"] = "C:\\RAX"; }, 244,
       "logtally: the directory /c/RAX does not exist (CONFIG.RA is looked for in C:\\RAX, from "
       "LOGTALLY): set LOGTALLY to the DOS directory that holds CONFIG.RA (error 244)"},
      {"CONFIG.RA not there", [](FakePlatform& f) { f.env.vars["RA"] = "C:\\DB"; f.env.vars.erase("LOGTALLY"); },
       244,
       "logtally: /c/DB/CONFIG.RA does not exist (CONFIG.RA is looked for in C:\\DB, from RA): "
       "set RA to the DOS directory that holds CONFIG.RA (error 244)"},
      {"CONFIG.RA locked", lock("/c/RA/CONFIG.RA"), 244,
       "logtally: /c/RA/CONFIG.RA stayed locked by another program for 3 attempts: run logtally when the BBS is "
       "idle, or from its own event (fuser -v /c/RA/CONFIG.RA names the program) (error 244)"},
      {"CONFIG.RA unreadable",
       [](FakePlatform& f) {
         f.files.Find("/c/RA/CONFIG.RA")->open_error =
             Status::FromErrno(EACCES, FileOperation::kOpen, "/c/RA/CONFIG.RA");
       },
       244,
       "logtally: cannot open /c/RA/CONFIG.RA: Permission denied, 3 attempts: let the user of the run read it (ls "
       "-l shows its owner and mode) (error 244)"},
      {"CONFIG.RA of RemoteAccess 1.x",
       [](FakePlatform& f) { f.files.Find("/c/RA/CONFIG.RA")->bytes.resize(3191); }, 244,
       "logtally: /c/RA/CONFIG.RA is 3191 bytes, the size of RemoteAccess 1.x's, not the 6331 of RemoteAccess "
       "2.x's: set LOGTALLY to the DOS directory of RemoteAccess 2.x's CONFIG.RA (error 244)"},
      {"CONFIG.RA cut short",
       [](FakePlatform& f) { f.files.Find("/c/RA/CONFIG.RA")->bytes.resize(6000); }, 244,
       "logtally: /c/RA/CONFIG.RA is 6000 bytes, shorter than the 6331 of RemoteAccess 2.x's: set LOGTALLY to "
       "the DOS directory of RemoteAccess 2.x's CONFIG.RA (error 244)"},
      {"NODEINC.RA missing", remove("C:\\RA\\NODELIST\\NODEINC.RA"), 245,
       "logtally: /c/RA/NODELIST/NODEINC.RA does not exist (NODEINC.RA is looked for in "
       "C:\\RA\\NODELIST, the nodelist path in CONFIG.RA): run RANODE.EXE to build the "
       "nodelist index (error 245)"},
      {"NODEIDX.RA missing", remove("C:\\RA\\NODELIST\\NODEIDX.RA"), 246,
       "logtally: /c/RA/NODELIST/NODEIDX.RA does not exist (NODEIDX.RA is looked for in "
       "C:\\RA\\NODELIST, the nodelist path in CONFIG.RA): run RANODE.EXE to build the "
       "nodelist index (error 246)"},
      {"NODEINC.RA locked", lock("/c/RA/NODELIST/NODEINC.RA"), 247,
       "logtally: /c/RA/NODELIST/NODEINC.RA stayed locked by another program for 3 attempts: run logtally when "
       "the BBS is idle, or from its own event (fuser -v /c/RA/NODELIST/NODEINC.RA names the program) (error 247)"},
      {"NODEIDX.RA locked", lock("/c/RA/NODELIST/NODEIDX.RA"), 248,
       "logtally: /c/RA/NODELIST/NODEIDX.RA stayed locked by another program for 3 attempts: run logtally when "
       "the BBS is idle, or from its own event (fuser -v /c/RA/NODELIST/NODEIDX.RA names the program) (error 248)"},
      {"LASTCALL.BBS locked", lock("/c/RA/LASTCALL.BBS"), 250,
       "logtally: /c/RA/LASTCALL.BBS stayed locked by another program for 3 attempts: run logtally when the BBS "
       "is idle, or from its own event (fuser -v /c/RA/LASTCALL.BBS names the program) (error 250)"},
      {"DBRIDGE.DL2 unreadable",
       [](FakePlatform& f) {
         f.files.Find("/c/DB/DBRIDGE.DL2")->open_error =
             Status::FromErrno(EACCES, FileOperation::kOpen, "/c/DB/DBRIDGE.DL2");
       },
       250,
       "logtally: cannot open /c/DB/DBRIDGE.DL2: Permission denied, 3 attempts: let the user of the run read it "
       "(ls -l shows its owner and mode) (error 250)"},
      {"listed nodelist file missing", remove("C:\\RA\\NODELIST\\NODELIST.001"), 10,
       "logtally: /c/RA/NODELIST/NODELIST.001 does not exist (NODELIST.001 is looked for in "
       "C:\\RA\\NODELIST, as NODEINC.RA lists it): run RANODE.EXE to build the nodelist index "
       "again (error 10)"},
  };
  for (const LineCase& c : cases) {
    FakePlatform fake;
    AddSampleBbs(fake);
    c.arrange(fake);
    EXPECT_EQ(RunProgram(fake.platform(), kStandardTitles), c.code) << c.name;
    EXPECT_EQ(fake.console.error_lines, std::vector<std::string>{c.line}) << c.name;
  }
}

// A stop on a DOS error: the host's message, then what to do, then the
// error number; a drive's trouble says itself what to do.
TEST(FatalErrorTest, IoFailureLinesSayWhatToDo) {
  FakePlatform fake;
  fake.files.drives['C'] = "/c";
  fake.files.cwd = "/cwd";
  const std::string damaged = "the disk or the file is damaged: check the disk (dmesg names the device), then run again";
  struct Case {
    Status failure;
    std::string line;
  } cases[] = {
      {Status::FromErrno(ENOENT, FileOperation::kCreate, "\\LOGTALLY.ASC"),
       "logtally: cannot create \\LOGTALLY.ASC: No such file or directory: no drive holds the current directory "
       "/cwd, and a path that starts with \\ is on the current drive: start logtally in the directory of a drive "
       "(LOGTALLY_DRIVE_X), or write the path with its drive letter (error 3)"},
      {Status::FromErrno(ENOENT, FileOperation::kLock, "E:\\TXT\\"),
       "logtally: cannot lock E:\\TXT\\: No such file or directory: drive E: is not mapped: set LOGTALLY_DRIVE_E "
       "to the host directory of E: (error 2)"},
      {Status::FromErrno(ENOENT, FileOperation::kCreate, "/c/RA/TXX/LOGTALLY.ASC"),
       "logtally: cannot create /c/RA/TXX/LOGTALLY.ASC: No such file or directory: make the directory, or correct "
       "the path that leads there (logtally --check shows where each path of CONFIG.RA leads) (error 3)"},
      {Status::FromErrno(EACCES, FileOperation::kCreate, "/c/RA/TXT/LOGTALLY.~abc123"),
       "logtally: cannot create /c/RA/TXT/LOGTALLY.~abc123: Permission denied: let the user of the run read and "
       "write there (ls -l shows the owner and the mode), or run logtally as the user who owns the BBS's files "
       "(error 5)"},
      {Status::FromErrno(EMFILE, FileOperation::kOpen, "/c/RA/NODELIST/NODELIST.001"),
       "logtally: cannot open /c/RA/NODELIST/NODELIST.001: Too many open files: let the run open more files "
       "(ulimit -n), or end the programs that hold many open (error 4)"},
      {Status::FromErrno(ENOSPC, FileOperation::kWrite, "/c/RA/TXT/LOGTALLY.~abc123"),
       "logtally: cannot write /c/RA/TXT/LOGTALLY.~abc123: No space left on device: make room on the disk of the "
       "report directory (df shows it), then run again; yesterday's bulletin is left as it was (error 101)"},
      {Status::FromErrno(EIO, FileOperation::kRead, "/c/DB/DBRIDGE.DL1"),
       "logtally: cannot read /c/DB/DBRIDGE.DL1: Input/output error: " + damaged + " (error 100)"},
      {Status::ShortRecord("/c/DB/DBRIDGE.DL1"),
       "logtally: cannot read /c/DB/DBRIDGE.DL1: file ends inside a record: the file is cut short, or another "
       "program is still writing it: run again once it is whole (error 100)"},
      {Status::HostFailure(kDosSharingViolation, FileOperation::kLock, "/c/RA/TXT/",
                           "held by another LOGTALLY run or another program"),
       "logtally: cannot lock /c/RA/TXT/: held by another LOGTALLY run or another program: it stayed locked for "
       "30 seconds (fuser -v /c/RA/TXT/ names the program that holds it): run again once it has let go (error "
       "32)"},
      {Status::FromErrno(EBADF, FileOperation::kClose, "/c/RA/TXT/LOGTALLY.ASC"),
       "logtally: cannot close /c/RA/TXT/LOGTALLY.ASC: Bad file descriptor: run again; logtally --check shows what "
       "a run finds (error 103)"},
  };
  for (const Case& c : cases) EXPECT_EQ(IoFailureLine(c.failure, fake.files), c.line);
}

TEST(ConsoleColorTest, BlinkComesAndGoesAndTheBackgroundStays) {
  RecordingConsole sink;
  ScreenConsole console(sink);
  console.SetAttribute(0x17);
  console.SetColor(28);
  EXPECT_EQ(console.attribute(), 0x9C);
  console.SetColor(15);
  EXPECT_EQ(console.attribute(), 0x1F);
  console.SetColor(16);
  EXPECT_EQ(console.attribute(), 0x90);
}

TEST(ScreenConsoleTest, WritesWrapAndScrollInsideTheArea) {
  RecordingConsole sink;
  ScreenConsole console(sink);
  console.SetArea(Rect{6, 20, 10, 21}, 6, 20);
  console.Write("abcdefg\r\nxy");
  // "abcde" fills row 20, "fg" wraps to row 21; the line end scrolls the area.
  EXPECT_EQ(console.screen().At(6, 20).ch, 'f');
  EXPECT_EQ(console.screen().At(7, 20).ch, 'g');
  EXPECT_EQ(console.screen().At(6, 21).ch, 'x');
  EXPECT_EQ(console.screen().At(8, 21).ch, ' ');
  EXPECT_EQ(console.screen().At(5, 20).ch, ' ') << "nothing outside the area";
  EXPECT_EQ(console.cursor_x(), 8);
  EXPECT_EQ(console.cursor_y(), 21);
}

}  // namespace
}  // namespace logtally
