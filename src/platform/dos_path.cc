#include "platform/dos_path.h"

#include <algorithm>
#include <vector>

namespace logtally {

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

// The part of a drive path after "X:", with "/" for "\\" and every ".."
// taken away with the name before it, as DOS does: at the drive's root a
// ".." stays at the root, so no path leaves the drive's host directory.
// Everything else (empty names of doubled separators, ".", a trailing
// separator) is kept as written.
std::string WithinDrive(std::string_view rest) {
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
    if (i != 0) out += '/';
    out += kept[i];
  }
  return out;
}

}  // namespace

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

std::optional<std::string> TranslateDosPath(std::string_view dos_path,
                                            const DriveMap& drives) {
  std::string host;
  if (dos_path.size() >= 2 && dos_path[1] == ':' && IsDriveLetter(dos_path[0])) {
    std::optional<std::string> root = drives(Upper(dos_path[0]));
    if (!root || root->empty()) return std::nullopt;
    host = *root;
    dos_path.remove_prefix(2);
    // "C:" and "C:NAME" both start at the drive's directory.
    if (!dos_path.empty() && dos_path[0] != '\\' && dos_path[0] != '/' &&
        host.back() != '/')
      host += '/';
    host += WithinDrive(dos_path);
    return host;
  }
  for (char c : dos_path) host += (c == '\\') ? '/' : c;
  if (host.empty()) host = ".";
  return host;
}

std::string ResolveCase(const std::string& host_path, const DirectoryProbe& probe) {
  std::string resolved;
  size_t pos = 0;
  if (!host_path.empty() && host_path[0] == '/') {
    resolved = "/";
    pos = 1;
  }
  bool trailing = host_path.size() > 1 && host_path.back() == '/';
  while (pos <= host_path.size()) {
    size_t end = host_path.find('/', pos);
    if (end == std::string::npos) end = host_path.size();
    std::string name = host_path.substr(pos, end - pos);
    pos = end + 1;
    if (name.empty()) continue;
    std::string exact = Join(resolved, name);
    if (name == "." || name == ".." || probe.Exists(exact)) {
      resolved = exact;
      continue;
    }
    std::vector<std::string> entries = probe.List(resolved.empty() ? "." : resolved);
    std::sort(entries.begin(), entries.end());
    auto match = std::find_if(entries.begin(), entries.end(), [&](const std::string& e) {
      return EqualsIgnoringCase(e, name);
    });
    resolved = Join(resolved, match != entries.end() ? *match : name);
  }
  if (resolved.empty()) resolved = ".";
  if (trailing && resolved.back() != '/') resolved += '/';
  return resolved;
}

}  // namespace logtally
