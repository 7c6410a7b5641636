/*
 * Turns the mail logs named by the user into mail sources, one for each kind of mailer in a fixed
 * table. Options given on the command line are matched to the table's rows by address, and a kind
 * without an option falls back to its environment variable.
 */
#include "run/mail_sources.h"

#include "activity/binkd_log.h"
#include "base/path_parts.h"

namespace logtally {

namespace {

constexpr std::string_view kBinkdHelp[] = {
    "      --binkd-log FILE",
    "                     binkd's log FILE (a host path): its sessions join",
    "                     D'Bridge's on the mail pages; give it once for each",
    "                     log (wins over LOGTALLY_BINKD_LOG)",
};

std::unique_ptr<MailSource> MakeBinkd(std::vector<std::string> paths, std::string from) {
  return std::make_unique<BinkdLogSource>(std::move(paths), std::move(from));
}

// The order of the rows is the order of the sources in a run.
constexpr MailSourceKind kKinds[] = {
    {"binkd", "binkd-log", "FILE", "LOGTALLY_BINKD_LOG", kBinkdHelp,
     "LOGTALLY_BINKD_LOG (binkd's logs, separated as in PATH);", MakeBinkd},
};

}  // namespace

std::span<const MailSourceKind> MailSourceKinds() { return kKinds; }

// The pointer leads into the static table, so it stays valid and GivenMailSources can compare it;
// nullptr means no such option.
const MailSourceKind* FindMailSourceKind(std::string_view option) {
  for (const MailSourceKind& kind : kKinds)
    if (kind.option == option) return &kind;
  return nullptr;
}

std::vector<std::unique_ptr<MailSource>> GivenMailSources(
    const Platform& platform, std::span<const std::pair<const MailSourceKind*, std::string>> options) {
  std::vector<std::unique_ptr<MailSource>> sources;
  for (const MailSourceKind& kind : kKinds) {
    std::vector<std::string> paths;
    for (const auto& [given, path] : options)
      if (given == &kind) paths.push_back(GivenHostPath(platform, path));
    std::string from = "--" + std::string(kind.option);
    if (paths.empty()) {
      const std::string list = platform.env.Get(std::string(kind.variable)).value_or("");
      const char separator = platform.env.PathListSeparator();
      // Empty elements are skipped. With ":" as separator, "/a::/b" gives "/a" at 0, nothing at 3
      // and "/b" at 4, then ends at 7.
      for (size_t start = 0; start <= list.size();) {
        size_t end = list.find(separator, start);
        if (end == std::string::npos) end = list.size();
        if (end > start) paths.push_back(GivenHostPath(platform, list.substr(start, end - start)));
        start = end + 1;
      }
      from = kind.variable;
    }
    if (!paths.empty()) sources.push_back(kind.make(std::move(paths), std::move(from)));
  }
  return sources;
}

std::string GivenHostPath(const Platform& platform, std::string_view path) {
  HostFileSystem& host = platform.files.host();
  // A path with a drive (C:\DB\BINKD.LOG) goes through the drive map.
  const bool drive = path.size() >= 2 && path[1] == ':';
  // Paths with a drive, or on a host without slash naming, stay as given.
  if (host.Naming() != HostNaming::kSlashes || drive) return std::string(path);
  return FromDirectory(host.CurrentDirectory(), path);
}

// The pointers are borrowed and last no longer than the sources they came from.
std::vector<MailSource*> SourcePointers(const std::vector<std::unique_ptr<MailSource>>& sources) {
  std::vector<MailSource*> pointers;
  for (const std::unique_ptr<MailSource>& source : sources) pointers.push_back(source.get());
  return pointers;
}

}  // namespace logtally
