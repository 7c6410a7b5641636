#ifndef LOGTALLY_RUN_COMMAND_LINE_H_
#define LOGTALLY_RUN_COMMAND_LINE_H_

// The command line, in the GNU style: -h/--help, -V/--version, --drive X=DIR
// (repeatable), the option of each mailer's logs (repeatable,
// run/mail_sources.h), --check, --also LIST,
// --report-dir DIR and --date YYYY-MM-DD (a trial run, run/trial_run.h),
// --history DIR and --backfill N (run/history_stage.h);
// long options may be shortened to any unique prefix, short ones bundled
// ("-hV"), a value given as "--drive=X=DIR" or as
// the next word; "--" ends the options. "/?", the DOS way of asking, is
// --help, and on Windows so are "/h", "/help" (in any letter case) and "-?".
// Any other word that does not start with "-" is ignored, as the DOS
// program ignored every argument (a "/Q" left in an old event batch).

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/program_identity.h"
#include "platform/platform.h"
#include "run/mail_sources.h"
#include "run/trial_run.h"

namespace logtally {

struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kUsageError };
  // Help, version and a usage error take the first word that asks for
  // them: later words are not looked at.
  Action action = Action::kRun;
  // --check: the set-up check in place of the run.
  bool check = false;
  // --drive X=DIR in the order given, X in upper case.
  std::vector<std::pair<char, std::string>> drives;
  // The mailers' logs of their options, in the order given.
  std::vector<std::pair<const MailSourceKind*, std::string>> mail_logs;
  // --also LIST: the optional report files to write (the last one given
  // counts); unset when the option is not given.
  std::optional<std::string> also;
  // --report-dir DIR and --date YYYY-MM-DD.
  TrialRun trial;
  // --history DIR (the last one given counts); unset when not given.
  std::optional<std::string> history;
  // --backfill N, 0 when not given.
  int backfill = 0;
  // kUsageError: what is wrong, naming the word ("unknown option '-x'").
  std::string error;

  // The logs given with the mailer's option `option` (without "--").
  std::vector<std::string> MailLogs(std::string_view option) const;
};

// Whose ways the command line follows: on Windows, more words ask for the
// help, and the help says more.
enum class Conventions { kPosix, kWindows };

// With Conventions::kWindows the Windows ways of asking for help count too.
CommandLine ParseCommandLine(std::span<const std::string_view> args,
                             Conventions conventions = Conventions::kPosix);

// The usage text, line by line, and the version line of a build; on
// Windows the help names its ways of asking too, and the version line the
// build's target (Environment::BuildTarget).
std::vector<std::string> HelpLines(const ProgramTitles& titles, Conventions conventions = Conventions::kPosix);
std::string VersionLine(const ProgramTitles& titles, std::string_view build_target = {});

// The program from its arguments (without the program's own name) to its
// exit code. No argument, or only ignored ones: the run, exactly as
// RunProgram makes it. Help and version: their lines on standard output,
// 0. A usage error: one line on standard error that names the word and
// points at --help, kExitUsage. Otherwise the drives are mapped and the
// run or the set-up check follows, with the mail sources of
// GivenMailSources and the optional report files of --also, or without it of LOGTALLY_ALSO
// (a list that names no file is a usage error too).
int RunCommandLine(const Platform& platform, const ProgramTitles& titles,
                   std::span<const std::string_view> args);

}  // namespace logtally

#endif  // LOGTALLY_RUN_COMMAND_LINE_H_
