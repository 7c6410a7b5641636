#include "run/directories.h"

#include "activity/dbridge_log.h"
#include "base/bbs_file_names.h"
#include "base/exit_code.h"
#include "base/path_parts.h"
#include "base/short_string.h"

namespace logtally {

namespace {

std::string CutText(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

// The variable's value, verbatim, or the empty text when it is not set.
std::string Variable(const Platform& platform, std::string_view name) {
  return CutText(platform.env.Get(name).value_or(""));
}

}  // namespace

std::string WithSeparator(std::string_view value) {
  std::string out(value);
  // A host directory ("/srv/bbs/c/RA") takes its names after a "/", as on
  // the PATH; a DOS one after a "\".
  bool host = !out.empty() && out[0] == '/';
  if (out.empty() || (out.back() != '\\' && !(host && out.back() == '/'))) out += host ? '/' : '\\';
  return CutText(std::move(out));
}

std::string DirectoryPart(std::string_view full_name) {
  // A DOS directory part held 67 characters; a host one keeps up to 255.
  return CutText(std::string(SplitPath(full_name, PathSeparators::kAny).directory));
}

std::optional<std::string> FindFileOnPath(const Platform& platform, std::string_view name,
                                          Status* failure) {
  if (name.empty()) return std::nullopt;
  // True when found; a failure stops the search.
  auto found = [&](std::string_view full) {
    FileState state = platform.files.IsFile(full);
    if (state.failed()) *failure = state.status();
    return state.is_file();
  };
  if (found(name)) return std::string(name);
  if (!failure->ok()) return std::nullopt;
  std::string own = platform.env.ProgramDirectory();
  if (!own.empty()) {
    std::string full = own + std::string(name);
    if (found(full)) return full;
    if (!failure->ok()) return std::nullopt;
  }
  std::string path = platform.env.Get("PATH").value_or("");
  const char separator = platform.env.PathListSeparator();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(separator, start);
    if (end == std::string::npos) end = path.size();
    std::string element = path.substr(start, end - start);
    start = end + 1;
    if (element.empty()) continue;
    // A host directory ("/usr/local/bin") takes the name after a "/", a
    // DOS one after a "\\".
    std::string full = element;
    bool host = full[0] == '/';
    if (full.back() != '\\' && full.back() != ':' && full.back() != '/') full += host ? '/' : '\\';
    full += name;
    if (found(full)) return full;
    if (!failure->ok()) return std::nullopt;
  }
  return std::nullopt;
}

Status LocateDirectories(const Platform& platform, Directories* directories, MailLogs logs) {
  int pending = 0;
  Status failure;
  if (std::string value = Variable(platform, "LOGTALLY"); !value.empty()) {
    directories->ra_directory = WithSeparator(value);
    directories->ra_source = "LOGTALLY";
  } else if (auto found = FindFileOnPath(platform, kConfigSearchName, &failure)) {
    directories->ra_directory = DirectoryPart(*found);
    directories->ra_source = kFoundOnPath;
    directories->ra_found_as = *found;
  } else if (!failure.ok()) {
    return failure;
  } else if (std::string ra = Variable(platform, "RA"); !ra.empty()) {
    directories->ra_directory = WithSeparator(ra);
    directories->ra_source = "RA";
  } else {
    pending = kExitNoRaDirectory;
  }

  if (auto found = FindFileOnPath(platform, kDBridgeSearchName, &failure)) {
    directories->dbridge_directory = DirectoryPart(*found);
    directories->dbridge_source = kFoundOnPath;
    directories->dbridge_found_as = *found;
  } else if (!failure.ok()) {
    return failure;
  } else if (std::string db = Variable(platform, "DB"); !db.empty()) {
    directories->dbridge_directory = WithSeparator(db);
    directories->dbridge_source = "DB";
  } else if (std::string dbridge = Variable(platform, "DBRIDGE"); !dbridge.empty()) {
    directories->dbridge_directory = WithSeparator(dbridge);
    directories->dbridge_source = "DBRIDGE";
  } else if (logs == MailLogs::kDBridgeOnly) {
    pending = kExitNoDBridgeDirectory;
  }

  return pending == 0 ? Status::Ok() : Status::Fatal(pending);
}

namespace {

// How a directory was found: its variable, or the marker file and where.
std::string FoundBy(const Platform& platform, const StageReport& report, const std::string& source,
                    const std::string& found_as, std::string_view marker) {
  if (found_as.empty()) return "the variable " + source;
  std::string own = platform.env.ProgramDirectory();
  std::string where = found_as == marker                              ? "in the current directory"
                      : !own.empty() && found_as.rfind(own, 0) == 0 ? "in the program's own directory"
                                                                    : "on the PATH";
  if (platform.env.WindowsConventions())
    return report.Written(marker) + " found as " + report.Written(found_as) + " " + where;
  return std::string(marker) + " found as " + found_as + " " + where;
}

}  // namespace

void CheckDirectories(const Platform& platform, StageReport& report,
                      const std::vector<std::string>& other_mailers, Directories* directories) {
  const bool others = !other_mailers.empty();
  (void)LocateDirectories(platform, directories, others ? MailLogs::kOthersGiven : MailLogs::kDBridgeOnly);
  const Directories& found = *directories;
  if (found.ra_source.empty()) {
    report.Problem({"the RemoteAccess directory was not found",
                    "set LOGTALLY to the directory of CONFIG.RA (LOGTALLY='C:\\RA', say), or put that directory "
                    "on the PATH"});
  } else {
    report.Summary("RemoteAccess directory: " + report.Where(found.ra_directory) + ", from " +
                   FoundBy(platform, report, found.ra_source, found.ra_found_as, kConfigSearchName));
  }
  if (found.dbridge_source.empty() && others) {
    std::string names;
    for (const std::string& name : other_mailers) names += (names.empty() ? "" : " and ") + name + "'s";
    report.Summary("D'Bridge directory: not found (no Dbridge.Prm on the PATH, DB and DBRIDGE not set): the "
                   "mail pages hold " + names + " sessions alone");
  } else if (found.dbridge_source.empty()) {
    report.Problem({"the D'Bridge directory was not found",
                    std::string(kSetDBridgeDirectory) + " (DB='C:\\DB', say)"});
  } else {
    report.Summary("D'Bridge directory: " + report.Where(found.dbridge_directory) + ", from " +
                   FoundBy(platform, report, found.dbridge_source, found.dbridge_found_as, kDBridgeSearchName));
  }
  if (found.dbridge_source.empty() && !others) report.Stop(kExitNoDBridgeDirectory);
  else if (found.ra_source.empty()) report.Stop(kExitNoRaDirectory);
}

}  // namespace logtally
