// binkd's logs in a whole run: where they come from, the mail pages they
// join D'Bridge's on, a board without D'Bridge, and the set-up check.

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <string_view>
#include <vector>

#include "bbs_records.h"
#include "activity/binkd_log.h"
#include "run/command_line.h"
#include "run/mail_sources.h"
#include "run/program_run.h"
#include "run/setup_check.h"
#include "support/fake_platform.h"

namespace logtally {
namespace {

// Runs the program against a fake platform whose files, variables, clock and console live in
// memory, then compares the bulletin, the JSON file, the console lines and the exit code with
// exact texts. A test starts with a fresh FakePlatform, lets AddBbs lay out the board, adds binkd
// logs and names them by the option or the variable before RunCommandLine is called. The page
// helpers cut a list out of the plain bulletin by its heading, so a session made and one received
// are checked apart. The source selection is tested without a run, through Given. Console texts
// are compared word for word in many places, so a reworded message has to be changed here too.
constexpr char kBinkdLogVariable[] = "LOGTALLY_BINKD_LOG";

// A BBS on drive C:, its nodelist naming 2:254/100 "Node" and 2:254/7 "Seven";
// D'Bridge in C:\DB with one session made at 12:00 when `dbridge`.
void AddBbs(FakePlatform& fake, bool dbridge) {
  // Maps the DOS drive to a host directory: C:\RA in a variable becomes /c/RA among the fake
  // files, which is why the files are added by host path and the variables hold DOS paths.
  fake.files.drives['C'] = "/c";
  fake.files.AddFile("/c/RA/CONFIG.RA", records::Encode(records::StandardConfig("The Test BBS", "Sysop")));
  // The bulletins are written to this directory; the tests read LOGTALLY.ASC and LOGTALLY.JSN back
  // from it.
  fake.files.AddDir("/c/RA/TXT");
  // The index's last entry (net 255) is its end.
  const std::string nodelist =
      "Zone,2,Europe,X\r\nHost,254,Net,X\r\n,7,Seven,X\r\n,100,Node,X\r\nHost,255,Next,X\r\n";
  // The nodelist, the file that gives its name and the index have to agree: the index is computed
  // from the same string that is stored here, so a changed nodelist text needs no other edit than
  // the names the tests expect.
  fake.files.AddFile("/c/RA/NODELIST/NODELIST.362", nodelist);
  fake.files.AddFile("/c/RA/NODELIST/NODEINC.RA", records::EncodeNodeInc("NODELIST.362"));
  fake.files.AddFile("/c/RA/NODELIST/NODEIDX.RA", records::Encode(records::IndexNodelist(nodelist, 1)));
  // Names the RemoteAccess directory. The test that erases this variable expects the run to stop
  // with 241.
  fake.env.vars["LOGTALLY"] = "C:\\RA";
  // Leaves out both the session file and the DB variable, so that the board has no D'Bridge at all
  // rather than an empty one.
  if (!dbridge) return;
  records::MailLog session;
  // Taken from the fake clock, so the session counts as today's whatever day the clock is set to;
  // the lines of kLog, by contrast, carry a fixed 22 Dec.
  session.date = records::DateText(fake.clock.today.year, fake.clock.today.month, fake.clock.today.day);
  session.seconds = 30;
  session.sent = 100;
  session.received = 200;
  // The record is written twice, yet the file yields one session: where binkd's log adds nothing,
  // the tests expect "Total of 1 call(s) today."
  fake.files.AddFile("/c/DB/DBRIDGE.DL1", records::Encode(session, false) + records::Encode(session, false));
  fake.env.vars["DB"] = "C:\\DB";
}

// binkd's log of the fake clock's day (22 Dec): a session made to 2:254/7
// at 11:00 and one at 13:00 to an address the nodelist does not name, and
// one received from 2:254/100 at 09:30.
const std::string kLog =
    "+ 22 Dec 11:00:00 [10] outgoing session with 192.0.2.1:24554\n"
    "+ 22 Dec 11:00:10 [10] done (to 2:254/7@fidonet, OK, S/R: 1/0 (1000/0 bytes))\n"
    "+ 22 Dec 13:00:00 [11] outgoing session with 192.0.2.2:24554\n"
    "- 22 Dec 13:00:00 [11] SYS Far Away BBS\n"
    "+ 22 Dec 13:01:00 [11] done (to 1:2/3@fidonet, failed, S/R: 0/0 (0/0 bytes))\n"
    "+ 22 Dec 09:30:00 [12] incoming session with 192.0.2.3\n"
    "+ 22 Dec 09:30:05 [12] done (from 2:254/100@fidonet, OK, S/R: 0/1 (0/4096 bytes))\n";

// The lines of the plain bulletin between `from` and `to`.
std::vector<std::string> Lines(const std::string& text, const std::string& from, const std::string& to) {
  // Takes the lines that start at `from` or after it and before `to`. The first line begins at the
  // heading itself, and the line on which `to` starts is left out when `to` opens it.
  std::vector<std::string> lines;
  size_t at = text.find(from);
  // Searching on from the heading finds the prompt that ends this list, not that of an earlier
  // page. A missing heading or prompt gives an empty result, which the callers' comparisons then
  // report.
  size_t end = text.find(to, at);
  if (at == std::string::npos || end == std::string::npos) return lines;
  for (size_t pos = at; pos < end;) {
    size_t eol = text.find("\r\n", pos);
    lines.push_back(text.substr(pos, eol - pos));
    pos = eol + 2;
  }
  return lines;
}
// Picks the session lines by their first character: an address such as 2:254/7 starts with a
// digit, while the heading and the totals start with letters. It stops at the first prompt after
// the heading, so a list that went on to a further page would be seen in part.
std::vector<std::string> SessionLines(const std::string& text, const std::string& heading) {
  std::vector<std::string> lines = Lines(text, heading, "Press [ENTER]");
  std::vector<std::string> sessions;
  for (const std::string& line : lines)
    if (line.size() > 2 && line[0] >= '0' && line[0] <= '9') sessions.push_back(line);
  return sessions;
}
// Returns the first line that starts with either wording. Where the page has both, "Totals for
// Today:" stands above "Total of 3 call(s) today.", so this gives the sums and CountLine is needed
// for the number of calls. An empty string means that neither was found.
std::string TotalsLine(const std::string& text, const std::string& heading) {
  for (const std::string& line : Lines(text, heading, "Press [ENTER]"))
    if (line.rfind("Totals", 0) == 0 || line.rfind("Total of", 0) == 0) return line;
  return "";
}
// Matches "Total of" alone, and so passes over a "Totals for Today:" line: the two texts part at
// the sixth character.
std::string CountLine(const std::string& text, const std::string& heading) {
  for (const std::string& line : Lines(text, heading, "Press [ENTER]"))
    if (line.rfind("Total of", 0) == 0) return line;
  return "";
}

// binkd's source of the option's logs, else of the variable's; null when
// there is none.
struct GivenBinkd {
  // Owns the sources; the pointer that binkd() returns is good as long as this struct lives, so
  // the tests keep the struct in a local variable.
  std::vector<std::unique_ptr<MailSource>> sources;
  const BinkdLogSource* binkd() const {
    // Null also for two or more sources or for one of another kind. A test that gets a pointer has
    // thereby shown that several logs were gathered into one source.
    return sources.size() == 1 ? dynamic_cast<const BinkdLogSource*>(sources[0].get()) : nullptr;
  }
};
GivenBinkd Given(FakePlatform& fake, const std::vector<std::string>& options) {
  // Pairs a log with the kind that its option stands for, in the order given. An empty list stands
  // for a command line without the option, which leaves the choice to the variable in the fake
  // environment.
  std::vector<std::pair<const MailSourceKind*, std::string>> logs;
  for (const std::string& log : options) logs.emplace_back(FindMailSourceKind("binkd-log"), log);
  return {GivenMailSources(fake.platform(), logs)};
}

// The variable stays set while the option is given, so the second half shows that the option's
// list replaces the variable's instead of being added to it. from() tells which of the two was
// used, and the messages of a run repeat it.
TEST(BinkdRunTest, TheLogsOfTheOptionWinOverThoseOfTheVariable) {
  FakePlatform fake;
  // The doubled and the trailing separator leave empty entries, which are dropped: four pieces
  // give two paths.
  fake.env.vars[kBinkdLogVariable] = "/a/binkd::/b/binkd.1:";
  GivenBinkd from_variable = Given(fake, {});
  ASSERT_NE(from_variable.binkd(), nullptr);
  EXPECT_EQ(from_variable.binkd()->paths(), (std::vector<std::string>{"/a/binkd", "/b/binkd.1"}));
  EXPECT_EQ(from_variable.binkd()->from(), "LOGTALLY_BINKD_LOG");
  std::vector<std::string> options = {"/c/binkd"};
  GivenBinkd from_option = Given(fake, options);
  ASSERT_NE(from_option.binkd(), nullptr);
  EXPECT_EQ(from_option.binkd()->paths(), options);
  EXPECT_EQ(from_option.binkd()->from(), "--binkd-log");
  // Windows separates as its PATH does; a drive's colon stays.
  fake.env.path_separator = ';';
  // With ';' as the separator the colon after C and D is part of the path. Splitting at ':' here
  // would break the two paths into four pieces.
  fake.env.vars[kBinkdLogVariable] = "C:\\DB\\binkd.log;D:\\binkd\\binkd.log";
  GivenBinkd on_windows = Given(fake, {});
  ASSERT_NE(on_windows.binkd(), nullptr);
  EXPECT_EQ(on_windows.binkd()->paths(),
            (std::vector<std::string>{"C:\\DB\\binkd.log", "D:\\binkd\\binkd.log"}));
  // An empty variable and one of separators alone both count as no log given: there is no source
  // at all, not a source without paths.
  fake.env.vars[kBinkdLogVariable] = "";
  EXPECT_TRUE(Given(fake, {}).sources.empty());
  fake.env.vars[kBinkdLogVariable] = ";;";
  EXPECT_TRUE(Given(fake, {}).sources.empty());
}

// The log holds its sessions out of time order, 09:30 last, and D'Bridge's session at 12:00 falls
// between binkd's two outgoing ones, so joining the lists end to end would not pass.
TEST(BinkdRunTest, BinkdsSessionsJoinDBridgesInTimeOrder) {
  FakePlatform fake;
  AddBbs(fake, true);
  fake.files.AddFile("/var/log/binkd/binkd", kLog);
  fake.env.vars[kBinkdLogVariable] = "/var/log/binkd/binkd";
  ASSERT_EQ(RunCommandLine(fake.platform(), kStandardTitles, std::vector<std::string_view>{}), 0)
      << fake.console.PlainText();
  const std::string& asc = fake.files.Bytes("/c/RA/TXT/LOGTALLY.ASC");
  // Seven comes from the nodelist; 1:2/3 is not in it, so its name is taken from the log's SYS
  // line. That session failed and moved no bytes, yet it is listed and counted, with its full
  // minute.
  EXPECT_EQ(SessionLines(asc, "Todays Mail Calls To"),
            (std::vector<std::string>{
                "2:254/7         Seven                   11:00  00:00.10        1000           0",
                "2:254/100       Node                    12:00  00:00.30         100         200",
                "1:2/3           Far Away BBS            13:00  00:01.00           0           0"}));
  // The sums run over both mailers: 10 + 30 + 60 seconds are 100, shown as 00:01.40 (hours,
  // minutes, seconds); 1000 + 100 + 0 bytes sent are 1100; 200 received are D'Bridge's alone.
  EXPECT_EQ(TotalsLine(asc, "Todays Mail Calls To"),
            "Totals for Today:                              00:01.40        1100         200");
  EXPECT_EQ(CountLine(asc, "Todays Mail Calls To"), "Total of 3 call(s) today.");
  // The incoming session lasted from 09:30:00 to 09:30:05, and S/R counts from this board's side:
  // 0 bytes sent, 4096 received.
  EXPECT_EQ(SessionLines(asc, "Todays Mail Calls From"),
            (std::vector<std::string>{
                "2:254/100       Node                    09:30  00:00.05           0        4096"}));
  EXPECT_EQ(CountLine(asc, "Todays Mail Calls From"), "Total of 1 call(s) today.");
}

// A session of 2,300,000,000 bytes and one of 5,000,000,000: the totals are
// the exact sums, each session's line as binkd's counts give it, and
// LOGTALLY.JSN carries binkd's own counts.
TEST(BinkdRunTest, TotalsPast32BitsAreExact) {
  // 2,300,000,000 is past the largest signed 32-bit number (2,147,483,647) and 5,000,000,000 past
  // the largest unsigned one (4,294,967,295), so a narrow type anywhere on the way from the log to
  // the page would change a figure.
  FakePlatform fake;
  AddBbs(fake, true);
  fake.files.AddFile("/var/log/binkd/binkd",
                     "+ 22 Dec 11:00:00 [10] outgoing session with 192.0.2.1:24554\n"
                     "+ 22 Dec 11:40:00 [10] done (to 2:254/7@fidonet, OK, S/R: 1/0 (2300000000/0 bytes))\n"
                     "+ 22 Dec 13:00:00 [11] outgoing session with 192.0.2.1:24554\n"
                     "+ 22 Dec 14:00:00 [11] done (to 2:254/7@fidonet, OK, S/R: 1/1 (5000000000/7 bytes))\n");
  ASSERT_EQ(RunCommandLine(fake.platform(), kStandardTitles,
                           std::vector<std::string_view>{"--binkd-log", "/var/log/binkd/binkd", "--also",
                                                         "json"}),
            0)
      << fake.console.PlainText();
  const std::string& asc = fake.files.Bytes("/c/RA/TXT/LOGTALLY.ASC");
  EXPECT_EQ(SessionLines(asc, "Todays Mail Calls To"),
            (std::vector<std::string>{
                "2:254/7         Seven                   11:00  00:40.00  2300000000           0",
                "2:254/100       Node                    12:00  00:00.30         100         200",
                "2:254/7         Seven                   13:00  01:00.00  5000000000           7"}));
  // 2,300,000,000 + 100 + 5,000,000,000 = 7,300,000,100 bytes and 0 + 200 + 7 = 207; the times
  // 40:00, 0:30 and 1:00:00 add up to 01:40.30.
  EXPECT_EQ(TotalsLine(asc, "Todays Mail Calls To"),
            "Totals for Today:                              01:40.30  7300000100         207");
  const std::string& jsn = fake.files.Bytes("/c/RA/TXT/LOGTALLY.JSN");
  // The first text is the day's sum. The second ends in a closing brace right after the received
  // count, which ties it to the single session of 5,000,000,000 bytes.
  EXPECT_NE(jsn.find("\"sent_bytes\": 7300000100,"), std::string::npos);
  EXPECT_NE(jsn.find("\"sent_bytes\": 5000000000, \"received_bytes\": 7}"), std::string::npos);
}

// Three boards differ in what is missing: neither mailer named gives 242, binkd's log alone gives
// a full run, and no RemoteAccess directory gives 241 even though a log is named.
TEST(BinkdRunTest, ABoardWithBinkdAloneRunsWithoutDBridge) {
  FakePlatform fake;
  AddBbs(fake, false);
  // The log exists but neither the option nor the variable names it, so its mere presence does not
  // count: binkd has to be given.
  fake.files.AddFile("/var/log/binkd/binkd", kLog);
  // Without binkd's log the run stops: no D'Bridge directory.
  EXPECT_EQ(RunCommandLine(fake.platform(), kStandardTitles, std::vector<std::string_view>{}), 242);
  FakePlatform binkd;
  AddBbs(binkd, false);
  binkd.files.AddFile("/var/log/binkd/binkd", kLog);
  // A Dbridge.Dl1 in the current directory is not D'Bridge's.
  records::MailLog stray;
  // Carries the same 22 December as the log's sessions, so that its date alone would not keep it
  // off today's pages.
  stray.date = records::DateText(2026, 12, 22);
  binkd.files.AddFile("/cwd/DBRIDGE.DL1", records::Encode(stray, false) + records::Encode(stray, false));
  ASSERT_EQ(RunCommandLine(binkd.platform(), kStandardTitles,
                           std::vector<std::string_view>{"--binkd-log", "/var/log/binkd/binkd"}),
            0)
      << binkd.console.PlainText();
  const std::string& asc = binkd.files.Bytes("/c/RA/TXT/LOGTALLY.ASC");
  // Two lines are the log's own outgoing sessions; a third would mean that the stray file in the
  // current directory had been read.
  EXPECT_EQ(SessionLines(asc, "Todays Mail Calls To").size(), 2u);
  EXPECT_EQ(CountLine(asc, "Todays Mail Calls To"), "Total of 2 call(s) today.");
  EXPECT_EQ(SessionLines(asc, "Todays Mail Calls From").size(), 1u);
  // The board has no LASTCALL.BBS, and says so; nothing about D'Bridge.
  ASSERT_EQ(binkd.console.error_lines.size(), 1u) << testing::PrintToString(binkd.console.error_lines);
  EXPECT_EQ(binkd.console.error_lines[0].rfind("logtally: warning: no LASTCALL.BBS at ", 0), 0u);

  // RemoteAccess missing still stops the run, with its own code.
  FakePlatform no_ra;
  AddBbs(no_ra, false);
  no_ra.env.vars.erase("LOGTALLY");
  no_ra.files.AddFile("/var/log/binkd/binkd", kLog);
  // The option is joined to its value by "=" here, where the other runs give the two as separate
  // words; both forms have to work.
  EXPECT_EQ(RunCommandLine(no_ra.platform(), kStandardTitles,
                           std::vector<std::string_view>{"--binkd-log=/var/log/binkd/binkd"}),
            241);
}

TEST(BinkdRunTest, ALogThatDoesNotOpenOrIsMissingCostsOnlyItsSessionsAndIsWarnedOf) {
  // Unreadable or mistyped: the bulletin is made with D'Bridge's sessions,
  // the run ends 0, and a warning names the file.
  struct Case {
    // The path goes to --binkd-log, and the warning must equal a whole console line, not just
    // occur in one.
    const char* path;
    const char* warning;
  } cases[] = {
      {"/var/log/binkd/binkd",
       "logtally: warning: the binkd log /var/log/binkd/binkd did not open in 3 attempts (cannot open: access "
       "denied (error 5)): the mail pages lack its sessions; let the user of the run read it"},
      {"/var/log/binkd/none",
       "logtally: warning: no binkd log at /var/log/binkd/none: the mail pages lack its sessions; name the file "
       "that the log keyword of binkd's configuration names"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    AddBbs(fake, true);
    fake.files.AddFile("/var/log/binkd/binkd", kLog);
    // Set for both cases, but it matters for the first alone: the second names a path at which
    // there is no file.
    fake.files.Find("/var/log/binkd/binkd")->open_error = Status::Error(5, "cannot open: access denied (error 5)");
    ASSERT_EQ(RunCommandLine(fake.platform(), kStandardTitles, std::vector<std::string_view>{"--binkd-log", c.path}),
              0)
        << c.path;
    // The one call is D'Bridge's. Had the log been read, there would be 3.
    EXPECT_EQ(CountLine(fake.files.Bytes("/c/RA/TXT/LOGTALLY.ASC"), "Todays Mail Calls To"),
              "Total of 1 call(s) today.")
        << c.path;
    EXPECT_NE(std::find(fake.console.error_lines.begin(), fake.console.error_lines.end(), c.warning),
              fake.console.error_lines.end())
        << c.path;
  }
}

// Paths given relative to where the run started are named whole: a sysop
// reading the journal does not know the run's directory.
TEST(BinkdRunTest, RelativeHostPathsAreNamedFromTheCurrentDirectory) {
  // The same two relative logs are given once by the option and once by the variable, and the
  // outcome has to be the same.
  for (bool from_variable : {false, true}) {
    SCOPED_TRACE(from_variable ? "LOGTALLY_BINKD_LOG" : "--binkd-log");
    FakePlatform fake;
    AddBbs(fake, true);
    fake.files.cwd = "/var/log/binkd";
    fake.files.AddFile("/var/log/binkd/binkd", kLog);
    // The history directory is relative too. It cannot be created here, which draws a warning with
    // the whole path while the run still ends 0.
    std::vector<std::string_view> args = {"--history", "days/kept"};
    if (from_variable) {
      fake.env.vars[kBinkdLogVariable] = "./binkd:none";
    } else {
      // Repeating the option adds a log: both are used, as the total of 3 calls and the warning
      // about the second one show.
      for (std::string_view arg : {"--binkd-log", "./binkd", "--binkd-log", "none"}) args.push_back(arg);
    }
    ASSERT_EQ(RunCommandLine(fake.platform(), kStandardTitles, args), 0);
    // The log in the current directory is read.
    EXPECT_EQ(CountLine(fake.files.Bytes("/c/RA/TXT/LOGTALLY.ASC"), "Todays Mail Calls To"),
              "Total of 3 call(s) today.");
    const std::vector<std::string>& lines = fake.console.error_lines;
    // Compares the start of a line, so that the advice at its end may change without touching
    // these checks; that of the history warning is looked at separately below.
    auto warned = [&](const std::string& start) {
      return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(warned("logtally: warning: no binkd log at /var/log/binkd/none: ")) << testing::PrintToString(lines);
    EXPECT_TRUE(warned("logtally: warning: history: cannot create /var/log/binkd/days/kept")) << testing::PrintToString(lines);
    EXPECT_NE(lines.back().find("make the directory /var/log/binkd/days/kept (its parent"), std::string::npos)
        << lines.back();
  }
}

// A log given twice (a line of the set-up file repeated) is read once, and
// the check says each thing of it once, as the run warns once.
TEST(BinkdRunTest, TheCheckTellsALogGivenTwiceOnce) {
  FakePlatform fake;
  AddBbs(fake, true);
  fake.files.AddFile("/var/log/binkd/binkd", kLog);
  // Both the log that exists and the one that does not are given twice, with the other between
  // them, so the repeat has to be recognised when it is not next to the first.
  fake.env.vars[kBinkdLogVariable] = "/var/log/binkd/binkd:/var/log/binkd/none:/var/log/binkd/binkd:/var/log/binkd/none";
  ASSERT_EQ(RunCommandLine(fake.platform(), kStandardTitles, std::vector<std::string_view>{"--check"}), 0);
  size_t read = 0, again = 0, missing = 0;
  for (const std::string& line : fake.console.output_lines) {
    // One counter or the other goes up: a line that says "the same file as" is the repeat, any
    // other line for this path is the reading. The blank that ends the prefix keeps longer paths
    // out.
    if (line.rfind("binkd log: /var/log/binkd/binkd ", 0) == 0)
      ++(line.find("the same file as") == std::string::npos ? read : again);
    if (line.rfind("PROBLEM: no binkd log at /var/log/binkd/none ", 0) == 0) ++missing;
  }
  EXPECT_EQ(read, 1u) << testing::PrintToString(fake.console.output_lines);
  EXPECT_EQ(again, 1u) << testing::PrintToString(fake.console.output_lines);
  EXPECT_EQ(missing, 1u) << testing::PrintToString(fake.console.output_lines);
  // The fixture has no LASTCALL.BBS and no DBRIDGE.DL2; the third is the
  // log that is not there, once.
  EXPECT_EQ(fake.console.output_lines.back(), "3 problems: a run would end with exit code 0.");
}

TEST(BinkdRunTest, AMissingDBridgeDirectoryBesideBinkdCostsDBridgesSessions) {
  // The pages are not empty: they hold binkd's sessions.
  FakePlatform fake;
  AddBbs(fake, true);
  // DB is set but points nowhere, and the warning gives the host path, /c/NODB. With binkd's log
  // named, this costs a warning and not the run.
  fake.env.vars["DB"] = "C:\\NODB";
  fake.files.AddFile("/var/log/binkd/binkd", kLog);
  ASSERT_EQ(RunCommandLine(fake.platform(), kStandardTitles,
                           std::vector<std::string_view>{"--binkd-log", "/var/log/binkd/binkd"}),
            0);
  EXPECT_NE(std::find(fake.console.error_lines.begin(), fake.console.error_lines.end(),
                      "logtally: warning: the D'Bridge directory /c/NODB does not exist: the mail pages lack "
                      "D'Bridge's sessions; set DB to the directory of DBRIDGE.DL1 and DBRIDGE.DL2"),
            fake.console.error_lines.end());
}

// Tries --check on three boards: one log that reads well beside one that is missing, one that does
// not open, and one without sessions. The exit code is 0 throughout, so the findings are to be
// read from the output lines.
TEST(BinkdRunTest, TheCheckListsEachLog) {
  FakePlatform fake;
  AddBbs(fake, false);
  fake.files.AddFile("/var/log/binkd/binkd", kLog);
  int code = RunCommandLine(fake.platform(), kStandardTitles,
                            std::vector<std::string_view>{"--check", "--binkd-log", "/var/log/binkd/binkd",
                                                          "--binkd-log", "/var/log/binkd/none"});
  const std::vector<std::string>& lines = fake.console.output_lines;
  // Needs an equal line, not a part of one, so the texts below fix the full wording.
  auto has = [&](const std::string& text) {
    for (const std::string& line : lines)
      if (line == text) return true;
    return false;
  };
  EXPECT_TRUE(has("D'Bridge directory: not found (no Dbridge.Prm on the PATH, DB and DBRIDGE not set): the "
                  "mail pages hold binkd's sessions alone"));
  // The size is taken from kLog, so it follows an edit of the log; the counts do not. Of the three
  // addresses 2:254/7 and 2:254/100 are in the nodelist and 1:2/3 is not, hence 2.
  EXPECT_TRUE(has("binkd log: /var/log/binkd/binkd (host path /var/log/binkd/binkd, from --binkd-log), " +
                  std::to_string(kLog.size()) +
                  " bytes, 2 sessions made and 1 received today, 2 of their addresses named by the nodelist"));
  EXPECT_TRUE(has("PROBLEM: no binkd log at /var/log/binkd/none (host path /var/log/binkd/none, from "
                  "--binkd-log): the mail pages would lack its sessions; name the file that the log keyword "
                  "of binkd's configuration names"));
  EXPECT_EQ(code, 0);
  // The other problem: the fixture has no LASTCALL.BBS.
  EXPECT_EQ(lines.back(), "2 problems: a run would end with exit code 0.");
  // The check's code is the run's: a log that does not open is a problem,
  // and the run ends 0 all the same.
  FakePlatform locked;
  AddBbs(locked, true);
  locked.files.AddFile("/var/log/binkd/binkd", kLog);
  locked.files.Find("/var/log/binkd/binkd")->open_error = Status::Error(5, "cannot open: access denied (error 5)");
  locked.env.vars[kBinkdLogVariable] = "/var/log/binkd/binkd";
  EXPECT_EQ(RunCommandLine(locked.platform(), kStandardTitles, std::vector<std::string_view>{"--check"}), 0);
  EXPECT_NE(std::find(locked.console.output_lines.begin(), locked.console.output_lines.end(),
                      "PROBLEM: the binkd log /var/log/binkd/binkd (host path /var/log/binkd/binkd, from "
                      "LOGTALLY_BINKD_LOG) did not open in 3 attempts (cannot open: access denied (error 5)): the "
                      "mail pages would lack its sessions; let the user of the run read it"),
            locked.console.output_lines.end());
  // A log without a session line at all: binkd's console output, or a
  // loglevel below 2.
  FakePlatform quiet;
  AddBbs(quiet, true);
  // The first line has a time but no date; the second is dated but neither starts nor ends a
  // session. The file is there and not empty, yet nothing in it counts as a session line.
  quiet.files.AddFile("/var/log/binkd/binkd", "  + 16:09 [12445] got signal #15.\n! 22 Dec 16:09:33 [1] x\n");
  quiet.env.vars[kBinkdLogVariable] = "/var/log/binkd/binkd";
  EXPECT_EQ(RunCommandLine(quiet.platform(), kStandardTitles, std::vector<std::string_view>{"--check"}), 0);
  EXPECT_NE(std::find(quiet.console.output_lines.begin(), quiet.console.output_lines.end(),
                      "PROBLEM: the binkd log /var/log/binkd/binkd (host path /var/log/binkd/binkd, from "
                      "LOGTALLY_BINKD_LOG) holds no session lines at all (no dated line of a session's start or "
                      "end): its sessions would be missing; set binkd's loglevel to 2 or more, and name the file "
                      "of the log keyword of binkd's configuration, not binkd's console output"),
            quiet.console.output_lines.end());
}

}  // namespace
}  // namespace logtally
