#ifndef LOGTALLY_RUN_DIRECTORIES_H_
#define LOGTALLY_RUN_DIRECTORIES_H_

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/stage_report.h"

namespace logtally {

// The source of a directory whose marker file was found by FindFileOnPath.
inline constexpr char kFoundOnPath[] = "the PATH";

// Where CONFIG.RA and the D'Bridge logs lie. Each ends in "\" or ":" or is
// empty (the current directory); file names are appended directly.
struct Directories {
  std::string ra_directory;
  std::string dbridge_directory;
  // Where each came from, for messages: the variable ("LOGTALLY", "RA",
  // "DB", "DBRIDGE") or "the PATH" for a marker file found; empty when the
  // search failed.
  std::string ra_source;
  std::string dbridge_source;
  // The full name under which the marker file was found, when it was
  // (Config.Ra, Dbridge.Prm).
  std::string ra_found_as;
  std::string dbridge_found_as;
};

// Which mailers' logs a run reads: D'Bridge's alone, or others too (some
// mail source was given, run/mail_sources.h).
enum class MailLogs { kDBridgeOnly, kOthersGiven };

// Finds both directories, the RemoteAccess one first: from LOGTALLY, a
// Config.Ra on the PATH, or RA; and from a Dbridge.Prm on the PATH, DB or
// DBRIDGE. Both searches always run; when either fails the result is
// Status::Fatal(241) or, when the D'Bridge search failed, Fatal(242). When
// other mailers' logs were given, a failed D'Bridge search leaves
// dbridge_source empty and is no failure. A look the host could not
// answer (see FindFileOnPath) ends the search with that failure, whose
// number is the exit code.
Status LocateDirectories(const Platform& platform, Directories* directories,
                         MailLogs logs = MailLogs::kDBridgeOnly);

// The set-up check of both searches: how each directory was found, or what
// to set when it was not. `other_mailers` are the names of the mailers
// given beside D'Bridge (none: D'Bridge's logs alone).
void CheckDirectories(const Platform& platform, StageReport& report,
                      const std::vector<std::string>& other_mailers, Directories* directories);

// The name itself, then the program's own directory, then each element of
// PATH (split at ":"), the first existing file winning. Gives the full name
// under which it was found. A place the run may not look into is passed
// over; one the host fails to answer for (EIO, EMFILE...) ends the search
// with nothing found and that failure in *failure.
std::optional<std::string> FindFileOnPath(const Platform& platform, std::string_view name,
                                          Status* failure);

// The value with one "\" appended unless it already ends in "\"; a host
// directory (one that starts with "/") gets a "/" unless it ends in one.
std::string WithSeparator(std::string_view value);

// Everything up to and including the last "\" or ":", or the empty text.
std::string DirectoryPart(std::string_view full_name);

}  // namespace logtally

#endif  // LOGTALLY_RUN_DIRECTORIES_H_
