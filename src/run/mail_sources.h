#ifndef LOGTALLY_RUN_MAIL_SOURCES_H_
#define LOGTALLY_RUN_MAIL_SOURCES_H_

// The mailers whose logs a run reads beside D'Bridge's, one row each: the
// mailer's name, the command line's option and the environment variable
// that give its logs, their lines in --help, and how its source is made.
// A mailer is one row here and one source class in activity/; the command
// line, the run and the set-up check take every row alike. Without any of
// them given, the run reads D'Bridge's logs alone, exactly as before.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "activity/mail_source.h"
#include "platform/platform.h"

namespace logtally {

struct MailSourceKind {
  std::string_view name;
  // The long option, without "--", repeatable: one log a time.
  std::string_view option;
  // What its value is called in messages ("FILE").
  std::string_view value_name;
  // The variable of the logs: one or more host paths, separated as the
  // directories of PATH are on the host (":" on POSIX, ";" on Windows).
  std::string_view variable;
  // The option's lines in --help, and the variable's words in its
  // paragraph on the environment.
  std::span<const std::string_view> option_help;
  std::string_view variable_help;
  // The source of the logs at `paths`, given by `from` (the option with
  // its "--", or the variable).
  std::unique_ptr<MailSource> (*make)(std::vector<std::string> paths, std::string from);
};

// The rows, in the order their sources are read.
std::span<const MailSourceKind> MailSourceKinds();

// The row whose option is `option` (without "--"), or nullptr.
const MailSourceKind* FindMailSourceKind(std::string_view option);

// The mail sources given beside D'Bridge's: each row's logs of the command
// line when it has any (in the order given), else the non-empty elements
// of its variable; a row with neither gives no source.
std::vector<std::unique_ptr<MailSource>> GivenMailSources(
    const Platform& platform, std::span<const std::pair<const MailSourceKind*, std::string>> options);

// A host path given on the command line or in a variable, as the run
// names and opens it: on a host of "/" paths made absolute against the
// current directory; on Windows, or with a drive letter, as given.
std::string GivenHostPath(const Platform& platform, std::string_view path);

// The sources as the run takes them.
std::vector<MailSource*> SourcePointers(const std::vector<std::unique_ptr<MailSource>>& sources);

}  // namespace logtally

#endif  // LOGTALLY_RUN_MAIL_SOURCES_H_
