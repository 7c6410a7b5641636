#include "platform/dos_path.h"

#include <cerrno>
#include <vector>

namespace logtally {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Join(const std::string& base, std::string_view name) {
  std::string joined;
  joined.reserve(base.size() + 1 + name.size());
  joined += base;
  if (!base.empty() && base.back() != '/') joined += '/';
  joined += name;
  return joined;
}

}  // namespace

DriveMap DriveOverrides::Over(DriveMap host) const {
  return [this, host = std::move(host)](char drive) -> std::optional<std::string> {
    auto set = set_.find(drive);
    if (set != set_.end()) return set->second;
    return host(drive);
  };
}

bool DriveTrouble(std::string_view dos_path, const DriveMap& drives, const DriveHost& host,
                  HostLocation* where) {
  std::optional<char> dos_drive = DosDrive(dos_path);
  if (!dos_drive) return true;
  char drive = *dos_drive;
  std::string variable = std::string(kDriveVariable) + drive;
  std::string letter = std::string(1, drive) + ":";
  // Where the letters are the host's, a drive's directory is just that.
  std::string directory_of = host.own_drives ? "the directory of " : "the host directory of ";
  std::optional<std::string> root = drives(drive);
  if (!root || root->empty()) {
    if (host.own_drives && host.has_drive(drive)) return true;
    where->problem = "drive " + letter + (host.own_drives ? " does not exist" : " is not mapped");
    where->remedy = "set " + variable + " to " + directory_of + letter;
    return false;
  }
  if (!host.own_drives && (*root)[0] == '~') {
    where->problem = "'~' in " + variable + " is not expanded by cron";
    where->remedy = "write the full path";
  } else if (!host.root_exists(*root)) {
    where->problem = variable + " is " + (host.path_text ? host.path_text(*root) : *root) + ", which does not exist";
    where->remedy = "set it to " + directory_of + letter;
  }
  return true;
}

std::string_view BeforeNul(std::string_view dos_path) {
  return dos_path.substr(0, dos_path.find('\0'));
}

bool HoldsNul(std::string_view dos_path) { return dos_path.find('\0') != std::string_view::npos; }

Status RefuseNul(std::string_view dos_path, FileOperation operation) {
  std::string shown(BeforeNul(dos_path));
  shown += "<NUL>";
  return Status::HostFailure(DosErrorFromErrno(ENOENT, operation), operation, shown,
                             "No such file or directory");
}

std::optional<char> DosDrive(std::string_view dos_path) {
  if (dos_path.size() >= 2 && dos_path[1] == ':' && IsDriveLetter(dos_path[0])) return Upper(dos_path[0]);
  return std::nullopt;
}

std::string WithinDrive(std::string_view rest, char separator) {
  std::vector<std::string> parts(1);
  for (char c : rest) {
    if (c == '\\' || c == '/')
      parts.emplace_back();
    else
      parts.back() += c;
  }
  std::vector<std::string> kept;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] != "..") {
      kept.push_back(std::move(parts[i]));
      continue;
    }
    // Back to the last name, past empty names and ".", and that name goes.
    size_t named = kept.size();
    while (named > 0 && (kept[named - 1].empty() || kept[named - 1] == ".")) --named;
    if (named > 0) kept.resize(named - 1);
  }
  std::string out;
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i != 0) out += separator;
    out += kept[i];
  }
  return out;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::optional<char> DriveHolding(std::string_view cwd, const DriveMap& roots) {
  while (cwd.size() > 1 && cwd.back() == '/') cwd.remove_suffix(1);
  std::optional<char> holding;
  size_t deepest = 0;
  for (char drive = 'A'; drive <= 'Z'; ++drive) {
    std::optional<std::string> root = roots(drive);
    if (!root || root->empty() || (*root)[0] != '/') continue;
    std::string_view directory = *root;
    while (!directory.empty() && directory.back() == '/') directory.remove_suffix(1);
    // "/" holds everything; another directory holds itself and what is below.
    bool holds = cwd.compare(0, directory.size(), directory) == 0 &&
                 (cwd.size() == directory.size() || cwd[directory.size()] == '/');
    if (holds && (!holding || directory.size() + 1 > deepest)) {
      holding = drive;
      deepest = directory.size() + 1;
    }
  }
  return holding;
}

bool OnCurrentDrive(std::string_view dos_path) { return !dos_path.empty() && dos_path[0] == '\\'; }

std::optional<std::string> TranslateDosPath(std::string_view dos_path,
                                            const DriveMap& drives,
                                            std::optional<char> current_drive) {
  dos_path = BeforeNul(dos_path);
  if (OnCurrentDrive(dos_path)) {
    if (!current_drive) return std::nullopt;
    return TranslateDosPath(std::string(1, *current_drive) + ":" + std::string(dos_path), drives,
                            current_drive);
  }
  std::string host;
  if (std::optional<char> drive = DosDrive(dos_path)) {
    std::optional<std::string> root = drives(*drive);
    if (!root || root->empty()) return std::nullopt;
    host = *root;
    dos_path.remove_prefix(2);
    // "C:" and "C:NAME" both start at the drive's directory.
    if (!dos_path.empty() && dos_path[0] != '\\' && dos_path[0] != '/' &&
        host.back() != '/')
      host += '/';
    host += WithinDrive(dos_path, '/');
    return host;
  }
  for (char c : dos_path) host += (c == '\\') ? '/' : c;
  if (host.empty()) host.push_back('.');
  return host;
}

std::string NativeHostPath(std::string_view dos_path, const DriveMap& drives) {
  dos_path = BeforeNul(dos_path);
  if (std::optional<char> drive = DosDrive(dos_path)) {
    std::optional<std::string> root = drives(*drive);
    if (root && !root->empty()) {
      std::string host = *root;
      // A ".." at the drive's root stays there, as on DOS.
      std::string within = WithinDrive(dos_path.substr(2), '\\');
      std::string_view rest = within;
      // "C:" and "C:NAME" both start at the drive's directory.
      bool rest_rooted = !rest.empty() && (rest[0] == '\\' || rest[0] == '/');
      bool root_ends = host.back() == '\\' || host.back() == '/';
      if (rest_rooted && root_ends)
        rest.remove_prefix(1);
      else if (!rest_rooted && !root_ends && !rest.empty())
        host += '\\';
      host += rest;
      return host;
    }
  }
  if (dos_path.empty()) return ".";
  return std::string(dos_path);
}

std::string ResolveCase(const std::string& host_path, const DirectoryProbe& probe) {
  // When a leading part of the path exists as spelt, so does every directory
  // on the way to it, and each of its components resolves to itself. So the
  // whole path is asked first, then all of it but its last component, and
  // only the rest is walked component by component. A ".." is left to the
  // walk, since a host resolves it after the directory before it, which
  // need not exist as spelt.
  size_t as_spelt = 0;  // components that end by here exist as spelt
  bool last_missing = false;  // the whole path, which ends in a name, does not
  if (host_path.find("..") == std::string::npos && !host_path.empty()) {
    if (probe.Exists(host_path)) {
      as_spelt = host_path.size();
    } else if (host_path.back() != '/') {
      // The last name is missing as spelt only where its directory is the
      // one spelt: below a directory found in another letter case the name
      // may still exist exactly, and then wins.
      size_t slash = host_path.rfind('/');
      if (slash == std::string::npos || slash == 0) {
        last_missing = true;
      } else if (probe.Exists(host_path.substr(0, slash))) {
        as_spelt = slash;
        last_missing = true;
      }
    }
  }
  std::string resolved;
  size_t pos = 0;
  if (!host_path.empty() && host_path[0] == '/') {
    resolved.push_back('/');
    pos = 1;
  }
  bool trailing = host_path.size() > 1 && host_path.back() == '/';
  while (pos <= host_path.size()) {
    size_t end = host_path.find('/', pos);
    if (end == std::string::npos) end = host_path.size();
    std::string_view name(host_path.data() + pos, end - pos);
    pos = end + 1;
    if (name.empty()) continue;
    if (end <= as_spelt || name == "." || name == "..") {
      resolved = Join(resolved, name);
      continue;
    }
    std::string exact = Join(resolved, name);
    bool last = end == host_path.size();
    if (!(last && last_missing) && probe.Exists(exact)) {
      resolved = std::move(exact);
      continue;
    }
    std::optional<std::string> match = probe.FindIgnoringCase(resolved.empty() ? "." : resolved, name);
    resolved = match ? Join(resolved, *match) : Join(resolved, name);
  }
  if (resolved.empty()) resolved.push_back('.');
  if (trailing && resolved.back() != '/') resolved += '/';
  return resolved;
}

HostLocation LocateDosPath(std::string_view dos_path, const DriveMap& drives,
                           const DirectoryProbe& probe, std::string_view cwd,
                           std::optional<char> current_drive) {
  HostLocation where;
  if (OnCurrentDrive(dos_path)) {
    if (current_drive)
      return LocateDosPath(std::string(1, *current_drive) + ":" + std::string(dos_path), drives, probe,
                           cwd, current_drive);
    where.problem = "no drive holds the current directory " + std::string(cwd.empty() ? "?" : cwd) +
                    ", and a path that starts with \\ is on the current drive";
    where.remedy = "start logtally in the directory of a drive (" + std::string(kDriveVariable) +
                   "X), or write the path with its drive letter";
    return where;
  }
  DriveHost host_drives;
  host_drives.root_exists = [&probe](const std::string& root) { return probe.Exists(root); };
  if (!DriveTrouble(dos_path, drives, host_drives, &where)) return where;
  std::optional<std::string> host = TranslateDosPath(dos_path, drives, current_drive);
  if (!host) return where;
  std::string resolved = ResolveCase(*host, probe);
  if (resolved[0] != '/' && !cwd.empty()) {
    std::string base(cwd);
    if (resolved == ".") resolved = base;
    else resolved = Join(base, resolved.rfind("./", 0) == 0 ? resolved.substr(2) : resolved);
  }
  where.host_path = resolved;
  // The directories on the way, shortest first; the last component is the
  // file itself.
  for (size_t slash = resolved.find('/', 1); slash != std::string::npos;
       slash = resolved.find('/', slash + 1)) {
    std::string directory = resolved.substr(0, slash);
    if (!probe.Exists(directory)) {
      where.absent_directory = directory;
      break;
    }
  }
  return where;
}

}  // namespace logtally
