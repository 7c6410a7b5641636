#include "run/command_line.h"

#include <new>

#include "base/exit_code.h"
#include "platform/file_replacement.h"
#include "run/mail_sources.h"
#include "run/fatal_error.h"
#include "run/program_run.h"
#include "run/setup_check.h"

namespace logtally {

namespace {

// kMailLog: the option of a mailer's logs, one for each row of the mail
// sources.
enum class LongOption { kHelp, kVersion, kDrive, kMailLog, kCheck, kAlso, kReportDir, kDate,
                        kHistory, kBackfill };

struct LongName {
  std::string_view name;
  LongOption option;
};

constexpr LongName kLongNames[] = {
    {"help", LongOption::kHelp},
    {"version", LongOption::kVersion},
    {"drive", LongOption::kDrive},
    {"check", LongOption::kCheck},
    {"also", LongOption::kAlso},
    {"report-dir", LongOption::kReportDir},
    {"date", LongOption::kDate},
    {"history", LongOption::kHistory},
    {"backfill", LongOption::kBackfill},
};

// The options that take a value, and what the value is called in messages.
const char* ValueName(LongOption option) {
  switch (option) {
    case LongOption::kDrive: return "X=DIR";
    case LongOption::kAlso: return "LIST";
    case LongOption::kReportDir: return "DIR";
    case LongOption::kDate: return "YYYY-MM-DD";
    case LongOption::kHistory: return "DIR";
    case LongOption::kBackfill: return "N";
    default: return nullptr;
  }
}

// The option a long name (or a unique prefix of one) stands for, and for a
// mailer's logs its row; false when it stands for none, or for more than
// one.
bool FindLongOption(std::string_view name, LongOption* option, const MailSourceKind** kind) {
  struct Known {
    std::string_view name;
    LongOption option;
    const MailSourceKind* kind;
  };
  std::vector<Known> known;
  for (const LongName& long_name : kLongNames) known.push_back({long_name.name, long_name.option, nullptr});
  for (const MailSourceKind& row : MailSourceKinds()) known.push_back({row.option, LongOption::kMailLog, &row});
  int matches = 0;
  for (const Known& candidate : known) {
    if (candidate.name == name) {
      *option = candidate.option;
      *kind = candidate.kind;
      return true;
    }
    if (!name.empty() && candidate.name.substr(0, name.size()) == name) {
      *option = candidate.option;
      *kind = candidate.kind;
      ++matches;
    }
  }
  return matches == 1;
}

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "X=DIR": a drive letter, "=", a host directory that is not empty.
bool IsDriveMapping(std::string_view value) {
  return value.size() >= 3 && IsLetter(value[0]) && value[1] == '=';
}

// "/h" or "/help" in any letter case, or "-?": how Windows programs are
// asked for their usage.
bool IsWindowsHelpWord(std::string_view arg) {
  if (arg == "-?") return true;
  if (arg.empty() || arg[0] != '/') return false;
  std::string word;
  for (char c : arg.substr(1)) word += c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
  return word == "h" || word == "help";
}

// The width of the help's paragraphs.
constexpr size_t kHelpWidth = 72;

// The words of `text` in lines of at most `width` characters (a longer
// word on a line of its own).
std::vector<std::string> WrappedLines(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view word = text.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + std::string(word);
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

CommandLine UsageError(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kUsageError;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> args, Conventions conventions) {
  const bool windows = conventions == Conventions::kWindows;
  CommandLine line;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (windows && !options_ended && IsWindowsHelpWord(arg)) {
      line.action = CommandLine::Action::kHelp;
      return line;
    }
    if (options_ended || arg.empty() || arg[0] != '-') {
      if (!options_ended && arg == "/?") {
        line.action = CommandLine::Action::kHelp;
        return line;
      }
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg == "-") return UsageError("unknown option '-'");
    if (arg[1] != '-') {
      // Both short options end the parse: of a bundle, only the first
      // letter counts.
      if (arg[1] == 'h') line.action = CommandLine::Action::kHelp;
      else if (arg[1] == 'V') line.action = CommandLine::Action::kVersion;
      else return UsageError("unknown option '-" + std::string(1, arg[1]) + "'");
      return line;
    }
    std::string_view name = arg.substr(2);
    std::string_view value;
    size_t equals = name.find('=');
    bool has_value = equals != std::string_view::npos;
    if (has_value) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
    }
    LongOption option;
    const MailSourceKind* kind = nullptr;
    if (!FindLongOption(name, &option, &kind))
      return UsageError("unknown option '--" + std::string(name) + "'");
    if (ValueName(option) == nullptr && kind == nullptr && has_value)
      return UsageError("option '--" + std::string(name) + "' takes no value");
    switch (option) {
      case LongOption::kHelp: line.action = CommandLine::Action::kHelp; return line;
      case LongOption::kVersion: line.action = CommandLine::Action::kVersion; return line;
      case LongOption::kCheck: line.check = true; break;
      case LongOption::kAlso:
        if (!has_value) {
          if (i + 1 == args.size())
            return UsageError("option '--also' needs a list after it (utf8,html,json,week)");
          value = args[++i];
        }
        line.also = std::string(value);
        break;
      case LongOption::kDrive:
        if (!has_value) {
          if (i + 1 == args.size()) return UsageError("option '--drive' needs X=DIR after it");
          value = args[++i];
        }
        if (!IsDriveMapping(value))
          return UsageError("--drive '" + std::string(value) +
                            "' is not X=DIR (a drive letter, '=', the host directory of that drive)");
        line.drives.emplace_back(value[0] >= 'a' ? char(value[0] - 'a' + 'A') : value[0],
                                 std::string(value.substr(2)));
        break;
      case LongOption::kMailLog: {
        std::string needs = "option '--" + std::string(kind->option) + "' needs " +
                            std::string(kind->value_name) + " after it";
        if (!has_value) {
          if (i + 1 == args.size()) return UsageError(needs);
          value = args[++i];
        }
        if (value.empty()) return UsageError(needs);
        line.mail_logs.emplace_back(kind, std::string(value));
        break;
      }
      case LongOption::kHistory:
        if (!has_value) {
          if (i + 1 == args.size()) return UsageError("option '--history' needs DIR after it");
          value = args[++i];
        }
        if (value.empty()) return UsageError("option '--history' needs DIR after it");
        line.history = std::string(value);
        break;
      case LongOption::kBackfill: {
        if (!has_value) {
          if (i + 1 == args.size()) return UsageError("option '--backfill' needs N after it");
          value = args[++i];
        }
        int days = 0;
        bool number = !value.empty() && value.size() <= 3;
        for (char c : value) {
          number = number && c >= '0' && c <= '9';
          days = days * 10 + (c - '0');
        }
        if (!number || days > kMostBackfillDays)
          return UsageError("--backfill '" + std::string(value) + "' is not a number of days from 0 to " +
                            std::to_string(kMostBackfillDays));
        line.backfill = days;
        break;
      }
      case LongOption::kReportDir:
      case LongOption::kDate: {
        std::string option_name = option == LongOption::kDate ? "--date" : "--report-dir";
        std::string needs = "option '" + option_name + "' needs " + ValueName(option) + " after it";
        if (!has_value) {
          if (i + 1 == args.size()) return UsageError(needs);
          value = args[++i];
        }
        if (value.empty()) return UsageError(needs);
        if (option == LongOption::kReportDir) {
          line.trial.report_dir = std::string(value);
        } else {
          line.trial.date = ParseIsoDate(value);
          if (!line.trial.date)
            return UsageError("--date '" + std::string(value) + "' is not a day written YYYY-MM-DD");
        }
        break;
      }
    }
  }
  return line;
}

std::vector<std::string> CommandLine::MailLogs(std::string_view option) const {
  std::vector<std::string> logs;
  for (const auto& [kind, log] : mail_logs)
    if (kind->option == option) logs.push_back(log);
  return logs;
}

std::vector<std::string> HelpLines(const ProgramTitles& titles, Conventions conventions) {
  const bool windows = conventions == Conventions::kWindows;
  std::string command(titles.command);
  std::vector<std::string> lines = {
      "Usage: " + command + " [OPTION]...",
      "Writes today's bulletin of a RemoteAccess BBS with the D'Bridge mailer:",
      "LOGTALLY.ASC and LOGTALLY.ANS in the report directory named in CONFIG.RA.",
      "",
      "  -h, --help         show this help and exit",
      "  -V, --version      show the version and the build and exit",
      "      --drive X=DIR  DOS drive X: is the host directory DIR (wins over",
      "                     LOGTALLY_DRIVE_X); give it once for each drive",
  };
  for (const MailSourceKind& kind : MailSourceKinds()) lines.insert(lines.end(), kind.option_help.begin(), kind.option_help.end());
  std::string environment =
      "Environment: LOGTALLY_DRIVE_X (the host directory of drive X:), LOGTALLY (the RemoteAccess directory) "
      "or a Config.Ra on the PATH or RA; a Dbridge.Prm on the PATH or DB or DBRIDGE (the D'Bridge directory);";
  for (const MailSourceKind& kind : MailSourceKinds()) environment += " " + std::string(kind.variable_help);
  environment += " LOGTALLY_ALSO (as --also); LOGTALLY_HISTORY (as --history); NO_COLOR.";
  const std::vector<std::string> rest = {
      "      --check        show how the BBS is seen, what is missing and what to",
      "                     change; write and delete nothing; exit with the code a",
      "                     run would end with",
      "      --also LIST    also write the report files for today's readers named",
      "                     in LIST, any of utf8,html,json,week: LOGTALLY.UTF",
      "                     (UTF-8 text), LOGTALLY.HTM (a web page), LOGTALLY.JSN",
      "                     (JSON), LOGWEEK.ASC and .ANS (the week's bulletin,",
      "                     with --history); wins over LOGTALLY_ALSO",
      "      --report-dir DIR",
      "                     a trial run: the bulletin goes into DIR, and the",
      "                     report directory of CONFIG.RA is left as it is",
      "      --date YYYY-MM-DD",
      "                     the mail pages of that day (for a run after",
      "                     midnight); the callers page is LASTCALL.BBS as it is",
      "      --history DIR  keep each day as DIR/YYYYMMDD.JSN (a host path; made",
      "                     when missing), replaced with the report files (wins",
      "                     over LOGTALLY_HISTORY)",
      "      --backfill N   with --history: also make the day files the history",
      "                     lacks of the N days (at most 366) before the run's",
      "                     from the mail logs, callers unknown",
      "",
      windows ? "With no option it makes the bulletin. /?, /h, /help and -? are --help;"
              : "With no option it makes the bulletin. /? is --help; any other word that",
      windows ? "any other word that does not start with '-' is ignored."
              : "does not start with '-' is ignored.",
      "",
  };
  lines.insert(lines.end(), rest.begin(), rest.end());
  for (std::string& line : WrappedLines(environment, kHelpWidth)) lines.push_back(std::move(line));
  const std::vector<std::string> exit_status = {
      "",
      "Exit status: 0 when the bulletin was written; 10, 241 to 250 for the",
      "fatal conditions; a DOS error number (2, 3, 5, 100, 101, ...) for a",
      "failed read or write, 8 when the run ran out of memory; 32 when the",
      "report directory stayed locked for 30 seconds; 64 for a wrong option.",
  };
  lines.insert(lines.end(), exit_status.begin(), exit_status.end());
  if (windows) {
    // Only Windows keeps a file open in another program from being
    // replaced.
    lines.push_back("A report file open in another program (a caller reading the bulletin) is");
    lines.push_back("waited for up to " + std::to_string(kInUseWaitMs / 60000) +
                    " minutes; still open then, the run ends with 32.");
  }
  return lines;
}

std::string VersionLine(const ProgramTitles& titles, std::string_view build_target) {
  std::string line = std::string(titles.command) + " (" + std::string(kProgramName) + ") " +
                     std::string(kVersionNumber) + " of " + std::string(kReleaseDate) + ", " +
                     std::string(titles.build);
  if (!build_target.empty()) line += ", for " + std::string(build_target);
  return line;
}

namespace {

// Help or version that did not reach standard output: its line on
// standard error, and the failure's error number.
int OutputFailed(const Platform& platform, const Status& failure) {
  platform.console.ErrorLine(OutputFailureLine(failure), ConsoleDevice::Severity::kStop);
  return failure.error_number();
}

}  // namespace

int RunCommandLine(const Platform& platform, const ProgramTitles& titles,
                   std::span<const std::string_view> args) {
  const Conventions conventions =
      platform.env.WindowsConventions() ? Conventions::kWindows : Conventions::kPosix;
  CommandLine line = ParseCommandLine(args, conventions);
  switch (line.action) {
    case CommandLine::Action::kUsageError: {
      std::string command(titles.command);
      platform.console.ErrorLine(command + ": " + line.error + "; see '" + command + " --help'",
                                 ConsoleDevice::Severity::kStop);
      return kExitUsage;
    }
    case CommandLine::Action::kHelp:
      for (const std::string& text : HelpLines(titles, conventions))
        if (Status written = platform.console.OutputLine(text); !written.ok())
          return OutputFailed(platform, written);
      return kExitOk;
    case CommandLine::Action::kVersion:
      if (Status written = platform.console.OutputLine(VersionLine(titles, platform.env.BuildTarget()));
          !written.ok())
        return OutputFailed(platform, written);
      return kExitOk;
    case CommandLine::Action::kRun: break;
  }
  std::vector<ReportFile> files;
  std::optional<std::string> also = line.also ? line.also : platform.env.Get("LOGTALLY_ALSO");
  std::string error;
  if (!ChooseReportFiles(also.value_or(""), &files, &error)) {
    std::string command(titles.command);
    platform.console.ErrorLine(command + ": " + (line.also ? "--also " : "LOGTALLY_ALSO: ") + error +
                                   "; see '" + command + " --help'",
                               ConsoleDevice::Severity::kStop);
    return kExitUsage;
  }
  HistoryRun history;
  if (std::optional<std::string> dir = line.history ? line.history : platform.env.Get(kHistoryVariable))
    history.directory = dir->empty() ? *dir : GivenHostPath(platform, *dir);
  history.backfill = line.backfill;
  if (history.directory.empty() && line.backfill > 0) {
    std::string command(titles.command);
    platform.console.ErrorLine(command + ": --backfill needs the history: give --history DIR (or set "
                                         "LOGTALLY_HISTORY); see '" + command + " --help'",
                               ConsoleDevice::Severity::kStop);
    return kExitUsage;
  }
  if (history.directory.empty() && NeedsHistory(files)) {
    std::string command(titles.command);
    platform.console.ErrorLine(command + ": " + (line.also ? "--also week" : "week in LOGTALLY_ALSO") +
                                   " needs the history: give --history DIR (or set LOGTALLY_HISTORY); see '" +
                                   command + " --help'",
                               ConsoleDevice::Severity::kStop);
    return kExitUsage;
  }
  for (const auto& [drive, directory] : line.drives) platform.files.MapDrive(drive, directory);
  const std::vector<std::unique_ptr<MailSource>> given = GivenMailSources(platform, line.mail_logs);
  const std::vector<MailSource*> sources = SourcePointers(given);
  try {
    if (line.check) return CheckSetup(platform, line.drives, sources, files, line.trial, history);
    return RunProgram(platform, titles, sources, files, line.trial, history);
  } catch (const std::bad_alloc&) {
    // Thrown through the run, which has let go of all it held, new files
    // removed, on the way here.
    return OutOfMemoryStop(platform);
  }
}

}  // namespace logtally
