#include "run/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "base/exit_code.h"
#include "run/program_run.h"
#include "support/fake_platform.h"
#include "support/sample_tree.h"

namespace logtally {
namespace {

using Action = CommandLine::Action;

CommandLine Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

TEST(ParseCommandLineTest, OptionsInTheGnuStyle) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    bool check;
    std::vector<std::pair<char, std::string>> drives;
    std::string error;
  } cases[] = {
      {{}, Action::kRun, false, {}, ""},
      {{"/Q", "x", ""}, Action::kRun, false, {}, ""},
      {{"-"}, Action::kUsageError, false, {}, "unknown option '-'"},
      {{"-h"}, Action::kHelp, false, {}, ""},
      {{"--help"}, Action::kHelp, false, {}, ""},
      {{"--he"}, Action::kHelp, false, {}, ""},
      {{"/?"}, Action::kHelp, false, {}, ""},
      {{"-V"}, Action::kVersion, false, {}, ""},
      {{"--version"}, Action::kVersion, false, {}, ""},
      {{"-hV"}, Action::kHelp, false, {}, ""},
      {{"--check"}, Action::kRun, true, {}, ""},
      {{"--drive", "c=/srv/bbs", "--drive=D=rel dir", "--check"},
       Action::kRun, true, {{'C', "/srv/bbs"}, {'D', "rel dir"}}, ""},
      {{"--dr", "C=/x"}, Action::kRun, false, {{'C', "/x"}}, ""},
      // The first word that decides wins.
      {{"--help", "--bogus"}, Action::kHelp, false, {}, ""},
      {{"--bogus", "--help"}, Action::kUsageError, false, {}, "unknown option '--bogus'"},
      {{"-x"}, Action::kUsageError, false, {}, "unknown option '-x'"},
      {{"-v"}, Action::kUsageError, false, {}, "unknown option '-v'"},
      {{"--"}, Action::kRun, false, {}, ""},
      {{"--", "--bogus", "/?"}, Action::kRun, false, {}, ""},
      {{"--check=yes"}, Action::kUsageError, false, {}, "option '--check' takes no value"},
      {{"--drive"}, Action::kUsageError, false, {}, "option '--drive' needs X=DIR after it"},
      {{"--drive", "CC=/x"}, Action::kUsageError, false, {},
       "--drive 'CC=/x' is not X=DIR (a drive letter, '=', the host directory of that drive)"},
      {{"--drive=C="}, Action::kUsageError, false, {}, "--drive 'C=' is not X=DIR (a drive letter, '=', the host directory of that drive)"},
      {{"--drive", "1=/x"}, Action::kUsageError, false, {}, "--drive '1=/x' is not X=DIR (a drive letter, '=', the host directory of that drive)"},
      {{"--drive", "C:/x"}, Action::kUsageError, false, {}, "--drive 'C:/x' is not X=DIR (a drive letter, '=', the host directory of that drive)"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view arg : c.args) shown += " " + std::string(arg);
    CommandLine line = Parse(c.args);
    EXPECT_EQ(line.action, c.action) << shown;
    EXPECT_EQ(line.error, c.error) << shown;
    if (c.action != Action::kUsageError) {
      EXPECT_EQ(line.check, c.check) << shown;
      EXPECT_EQ(line.drives, c.drives) << shown;
    }
  }
}

TEST(ParseCommandLineTest, BinkdLogsInTheOrderGiven) {
  CommandLine line = Parse({"--binkd-log", "/var/log/binkd/binkd", "--binkd-log=binkd.1", "--check", "--bi",
                            "-starts-with-a-dash"});
  EXPECT_EQ(line.action, Action::kRun);
  EXPECT_TRUE(line.check);
  EXPECT_EQ(line.MailLogs("binkd-log"),
            (std::vector<std::string>{"/var/log/binkd/binkd", "binkd.1", "-starts-with-a-dash"}));
  for (std::vector<std::string_view> args : {std::vector<std::string_view>{"--binkd-log"}, {"--binkd-log="}}) {
    CommandLine wrong = Parse(args);
    EXPECT_EQ(wrong.action, Action::kUsageError) << args[0];
    EXPECT_EQ(wrong.error, "option '--binkd-log' needs FILE after it") << args[0];
  }
}

// Windows users ask with /h, /help and -? as well; elsewhere those stay what
// they were: a word that is ignored, and an unknown option.
TEST(ParseCommandLineTest, TheWindowsWaysOfAskingForHelp) {
  struct Case {
    std::vector<std::string_view> args;
    Action on_windows;
    Action elsewhere;
  } cases[] = {
      {{"/h"}, Action::kHelp, Action::kRun},
      {{"/H"}, Action::kHelp, Action::kRun},
      {{"/help"}, Action::kHelp, Action::kRun},
      {{"/HELP"}, Action::kHelp, Action::kRun},
      {{"-?"}, Action::kHelp, Action::kUsageError},
      {{"/?"}, Action::kHelp, Action::kHelp},
      {{"/Q", "/Help"}, Action::kHelp, Action::kRun},
      {{"/hx"}, Action::kRun, Action::kRun},
      {{"/helpme"}, Action::kRun, Action::kRun},
      {{"-?x"}, Action::kUsageError, Action::kUsageError},
      {{"--", "/h"}, Action::kRun, Action::kRun},
      {{"--bogus", "/h"}, Action::kUsageError, Action::kUsageError},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (std::string_view arg : c.args) shown += " " + std::string(arg);
    EXPECT_EQ(ParseCommandLine(c.args, Conventions::kWindows).action, c.on_windows) << shown;
    EXPECT_EQ(ParseCommandLine(c.args, Conventions::kPosix).action, c.elsewhere) << shown;
  }
}

TEST(RunCommandLineTest, OnWindowsTheHelpNamesItsWordsAndTheVersionItsTarget) {
  FakePlatform fake;
  fake.env.windows_conventions = true;
  fake.env.build_target = "Windows x86";
  EXPECT_EQ(RunCommandLine(fake.platform(), kStandardTitles, std::vector<std::string_view>{"/help"}), 0);
  std::vector<std::string> elsewhere = HelpLines(kStandardTitles);
  ASSERT_EQ(fake.console.output_lines.size(), elsewhere.size() + 2);
  std::string help;
  for (const std::string& line : fake.console.output_lines) {
    EXPECT_LE(line.size(), 79u) << line;
    help += line + "\n";
  }
  EXPECT_NE(help.find("/?, /h, /help and -? are --help;\nany other word that does not start with "
                      "'-' is ignored.\n"),
            std::string::npos)
      << help;
  EXPECT_NE(help.find("is\nwaited for up to 2 minutes; still open then, the run ends with 32.\n"), std::string::npos)
      << help;
  EXPECT_EQ(RunCommandLine(fake.platform(), k286Titles, std::vector<std::string_view>{"-V"}), 0);
  EXPECT_EQ(fake.console.output_lines.back(),
            "logtally286 (LOGTALLY) 3.50 of 19-Apr-93, the 286 build (titles of the build for "
            "80286-class processors), for Windows x86");
}

TEST(RunCommandLineTest, HelpAndVersionOnStandardOutput) {
  for (std::vector<std::string_view> args : {std::vector<std::string_view>{"--help"}, {"/?"}, {"-h", "--bogus"}}) {
    FakePlatform fake;
    EXPECT_EQ(RunCommandLine(fake.platform(), kStandardTitles, args), 0);
    ASSERT_GT(fake.console.output_lines.size(), 10u);
    EXPECT_EQ(fake.console.output_lines[0], "Usage: logtally [OPTION]...");
    EXPECT_TRUE(fake.console.pieces.empty());
    EXPECT_TRUE(fake.console.error_lines.empty());
    for (const std::string& line : fake.console.output_lines) EXPECT_LE(line.size(), 79u) << line;
    std::string all;
    for (const std::string& line : fake.console.output_lines) all += line + " ";
    for (const char* code : {"0 when", "10, 241 to 250", "(2, 3, 5, 100, 101, ...)", "32 when", "64 for"})
      EXPECT_NE(all.find(code), std::string::npos) << "the exit summary lacks " << code;
  }
  FakePlatform fake;
  EXPECT_EQ(RunCommandLine(fake.platform(), k286Titles, std::vector<std::string_view>{"-V"}), 0);
  ASSERT_EQ(fake.console.output_lines.size(), 1u);
  EXPECT_EQ(fake.console.output_lines[0].rfind("logtally286 (LOGTALLY) 3.50 of 19-Apr-93, the 286 build", 0), 0u)
      << fake.console.output_lines[0];
  FakePlatform standard;
  EXPECT_EQ(RunCommandLine(standard.platform(), kStandardTitles, std::vector<std::string_view>{"--version"}), 0);
  EXPECT_EQ(standard.console.output_lines,
            std::vector<std::string>{"logtally (LOGTALLY) 3.50 of 19-Apr-93, the standard build"});
}

// Help, version and the check that standard output did not take, at the
// first line or on the way: one line on standard error and the failure's
// number, where the command would have ended with 0.
TEST(RunCommandLineTest, AFailedWriteOfStandardOutputEndsWithItsError) {
  constexpr char kPrefix[] = "logtally: cannot write standard output: ";
  struct Case {
    std::vector<std::string_view> args;
    size_t room;
    int host_errno;
    int code;
    std::string line;
  } cases[] = {
      {{"--help"}, 0, ENOSPC, 101, "No space left on device: make room on the disk it goes to, then run again (error 101)"},
      {{"--help"}, 5, EPIPE, 101,
       "Broken pipe: send it to a file, or to a program that reads all of it, then run again (error 101)"},
      {{"--version"}, 0, EBADF, 103,
       "Bad file descriptor: it is closed: run the command with standard output open, to a file or a program "
       "(error 103)"},
      {{"--check"}, 2, EIO, 101, "Input/output error: the device it goes to failed: check it, then run again (error 101)"},
      {{"--check"}, 0, ENOSPC, 101, "No space left on device: make room on the disk it goes to, then run again (error 101)"},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    AddSampleBbs(fake);
    fake.console.output_room = c.room;
    fake.console.output_failure = Status::FromErrno(c.host_errno, FileOperation::kWrite, kStandardOutput);
    EXPECT_EQ(RunCommandLine(fake.platform(), kStandardTitles, c.args), c.code) << c.args[0] << " " << c.room;
    EXPECT_EQ(fake.console.error_lines, std::vector<std::string>{kPrefix + c.line}) << c.args[0];
    EXPECT_EQ(fake.console.error_severities, std::vector{ConsoleDevice::Severity::kStop});
    EXPECT_EQ(fake.console.output_lines.size(), c.room);
    EXPECT_TRUE(fake.files.created.empty());
  }
}

TEST(RunCommandLineTest, AWrongOptionIsOneLineOnStandardErrorAndExit64) {
  FakePlatform fake;
  AddSampleBbs(fake);
  EXPECT_EQ(RunCommandLine(fake.platform(), kStandardTitles, std::vector<std::string_view>{"--bogus"}), kExitUsage);
  EXPECT_EQ(fake.console.error_lines,
            std::vector<std::string>{"logtally: unknown option '--bogus'; see 'logtally --help'"});
  EXPECT_TRUE(fake.console.pieces.empty());
  EXPECT_TRUE(fake.console.output_lines.empty());
  EXPECT_TRUE(fake.files.opened.empty());
  EXPECT_TRUE(fake.files.created.empty());
}

// Ignored words leave the run exactly as with no argument at all.
TEST(RunCommandLineTest, IgnoredWordsGiveTheRunOfNoArgument) {
  FakePlatform plain;
  AddSampleBbs(plain);
  ASSERT_EQ(RunProgram(plain.platform(), kStandardTitles), 0);
  FakePlatform with_words;
  AddSampleBbs(with_words);
  ASSERT_EQ(RunCommandLine(with_words.platform(), kStandardTitles, std::vector<std::string_view>{"/Q", "NOW"}), 0);
  ASSERT_EQ(with_words.console.pieces.size(), plain.console.pieces.size());
  for (size_t i = 0; i < plain.console.pieces.size(); ++i) {
    EXPECT_EQ(with_words.console.pieces[i].text, plain.console.pieces[i].text) << i;
    EXPECT_EQ(with_words.console.pieces[i].attr, plain.console.pieces[i].attr) << i;
  }
  EXPECT_EQ(with_words.files.Bytes("/c/RA/TXT/LOGTALLY.ASC"), plain.files.Bytes("/c/RA/TXT/LOGTALLY.ASC"));
  EXPECT_EQ(with_words.files.Bytes("/c/RA/TXT/LOGTALLY.ANS"), plain.files.Bytes("/c/RA/TXT/LOGTALLY.ANS"));
}

// --drive wins over the drive's variable, for the run and for the check.
TEST(RunCommandLineTest, DriveOptionWinsOverTheVariable) {
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.files.drives['C'] = "/wrong";
  EXPECT_EQ(RunCommandLine(fake.platform(), kStandardTitles, std::vector<std::string_view>{"--drive", "C=/c"}), 0);
  EXPECT_NE(fake.files.Find("/c/RA/TXT/LOGTALLY.ASC"), nullptr);

  FakePlatform check;
  AddSampleBbs(check);
  check.files.drives['C'] = "/wrong";
  EXPECT_EQ(RunCommandLine(check.platform(), kStandardTitles,
                           std::vector<std::string_view>{"--check", "--drive=c=/c"}), 0);
  EXPECT_EQ(check.console.output_lines.back(), "All is in place: a run would end with exit code 0.");
  EXPECT_TRUE(check.files.created.empty());
}

TEST(ParseCommandLineTest, AlsoTakesAList) {
  struct Case {
    std::vector<std::string_view> args;
    std::optional<std::string> also;
    std::string error;
  } cases[] = {
      {{}, std::nullopt, ""},
      {{"--also", "utf8,html"}, "utf8,html", ""},
      {{"--also=json", "--al", ""}, "", ""},
      {{"--also"}, std::nullopt, "option '--also' needs a list after it (utf8,html,json,week)"},
  };
  for (const Case& c : cases) {
    CommandLine line = Parse(c.args);
    EXPECT_EQ(line.error, c.error);
    if (c.error.empty()) {
      EXPECT_EQ(line.also, c.also);
    }
  }
}

// The optional files come from --also, or else from LOGTALLY_ALSO; the
// bulletin is the same either way, and so is every console byte but the
// report stage's line.
TEST(RunCommandLineTest, AlsoWinsOverTheVariable) {
  FakePlatform plain;
  AddSampleBbs(plain);
  ASSERT_EQ(RunCommandLine(plain.platform(), kStandardTitles, std::vector<std::string_view>{}), 0);
  struct Case {
    std::vector<std::string_view> args;
    std::optional<std::string> variable;
    std::vector<std::string> extra;
  } cases[] = {
      {{"--also", "utf8,html,json"}, std::nullopt, {"UTF", "HTM", "JSN"}},
      {{}, "json", {"JSN"}},
      {{"--also", "html"}, "json", {"HTM"}},
      {{"--also="}, "json,utf8", {}},
  };
  for (const Case& c : cases) {
    FakePlatform fake;
    AddSampleBbs(fake);
    if (c.variable) fake.env.vars["LOGTALLY_ALSO"] = *c.variable;
    ASSERT_EQ(RunCommandLine(fake.platform(), kStandardTitles, c.args), 0);
    for (const char* extension : {"ASC", "ANS"}) {
      std::string path = std::string("/c/RA/TXT/LOGTALLY.") + extension;
      EXPECT_TRUE(fake.files.Bytes(path) == plain.files.Bytes(path)) << path;
    }
    for (const char* extension : {"UTF", "HTM", "JSN"}) {
      bool asked = std::find(c.extra.begin(), c.extra.end(), extension) != c.extra.end();
      EXPECT_EQ(fake.files.Exists(std::string("/c/RA/TXT/LOGTALLY.") + extension), asked) << extension;
    }
    ASSERT_EQ(fake.console.pieces.size(), plain.console.pieces.size());
    for (size_t i = 0; i < plain.console.pieces.size(); ++i) {
      const std::string& text = plain.console.pieces[i].text;
      if (text.find("Writing report files") != std::string::npos && !c.extra.empty()) continue;
      EXPECT_EQ(fake.console.pieces[i].text, text) << i;
    }
  }
}

TEST(RunCommandLineTest, AVariableThatNamesNoFileIsAUsageError) {
  FakePlatform fake;
  AddSampleBbs(fake);
  fake.env.vars["LOGTALLY_ALSO"] = "html,xml";
  EXPECT_EQ(RunCommandLine(fake.platform(), kStandardTitles, std::vector<std::string_view>{}), kExitUsage);
  EXPECT_EQ(fake.console.error_lines,
            std::vector<std::string>{"logtally: LOGTALLY_ALSO: 'xml' names no report file (utf8, "
                                     "html, json, week); see 'logtally --help'"});
  EXPECT_TRUE(fake.files.opened.empty());
  EXPECT_TRUE(fake.files.created.empty());
}

// The check names the files a run would write beside the bulletin, and
// only when it would.
TEST(RunCommandLineTest, CheckListsTheOptionalFiles) {
  for (bool also : {false, true}) {
    FakePlatform fake;
    AddSampleBbs(fake);
    std::vector<std::string_view> args = {"--check"};
    if (also) args.push_back("--also=json,html");
    EXPECT_EQ(RunCommandLine(fake.platform(), kStandardTitles, args), 0);
    const std::string line =
        "Report files written beside the bulletin: LOGTALLY.HTM (HTML), LOGTALLY.JSN (JSON)";
    const std::vector<std::string>& out = fake.console.output_lines;
    EXPECT_EQ(std::count(out.begin(), out.end(), line), also ? 1 : 0);
    EXPECT_TRUE(fake.files.created.empty());
  }
}

}  // namespace
}  // namespace logtally
