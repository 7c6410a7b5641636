// DOS paths to host paths: TranslateDosPath over a drive map and ResolveCase
// over a directory tree, both taken from the input.
//
// Input: byte 0 selects which drive letters are mapped and how; then
// NUL-separated host paths that exist (absolute, or relative to "."); the
// last piece is the DOS path to translate.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/dos_path.h"

using namespace logtally;

namespace {

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find('/', pos);
    if (end == std::string::npos) end = path.size();
    if (end > pos) parts.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return parts;
}

// A tree of names: every prefix of every listed path exists.
class TreeProbe : public DirectoryProbe {
 public:
  void Add(const std::string& path) {
    bool absolute = !path.empty() && path[0] == '/';
    std::string at = absolute ? "/" : ".";
    std::string built = absolute ? "/" : "";
    std::vector<std::string> parts = Components(path);
    for (const std::string& part : parts)
      if (part == "." || part == "..") return;  // a tree holds plain names only
    for (const std::string& part : parts) {
      std::string next = built.empty() || built == "/" ? built + part : built + "/" + part;
      children_.insert({at, part});
      exists_.insert(next);
      at = built = next;
    }
  }
  // As on a host, repeated "/" separate components like one.
  bool Exists(const std::string& host_path) const override {
    std::string path = !host_path.empty() && host_path[0] == '/' ? "/" : "";
    std::vector<std::string> parts = Components(host_path);
    for (size_t i = 0; i < parts.size(); ++i) path += (i ? "/" : "") + parts[i];
    return exists_.count(path) != 0;
  }
  std::vector<std::string> List(const std::string& host_path) const {
    std::vector<std::string> names;
    for (auto it = children_.lower_bound({host_path, ""});
         it != children_.end() && it->first == host_path; ++it)
      names.push_back(it->second);
    return names;
  }
  std::optional<std::string> FindIgnoringCase(const std::string& directory,
                                              std::string_view name) const override {
    for (const std::string& child : List(directory))  // in byte order
      if (EqualsIgnoringCase(child, name)) return child;
    return std::nullopt;
  }

 private:
  std::set<std::string> exists_;
  std::set<std::pair<std::string, std::string>> children_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t drive_bits = data[0];
  std::vector<std::string> pieces(1);
  for (size_t i = 1; i < size; ++i) {
    if (data[i] == 0) pieces.emplace_back();
    else pieces.back() += char(data[i]);
  }
  std::string dos_path = pieces.back();
  pieces.pop_back();

  // Drives C to J: mapped by bit; D to "/" and E to "" (an empty mapping
  // holds no files), the others to a directory of their own.
  DriveMap drives = [&](char d) -> std::optional<std::string> {
    FUZZ_CHECK(d >= 'A' && d <= 'Z');
    if (d < 'C' || d > 'J' || !(drive_bits & (1 << (d - 'C')))) return std::nullopt;
    if (d == 'D') return std::string("/");
    if (d == 'E') return std::string();
    return std::string("/drive") + char(d - 'A' + 'a') + (d == 'F' ? "/" : "");
  };
  // The current directory is on C: when C: is mapped.
  std::optional<char> current = (drive_bits & 1) ? std::optional<char>('C') : std::nullopt;
  std::optional<std::string> host = TranslateDosPath(dos_path, drives, current);

  bool has_drive = dos_path.size() >= 2 && dos_path[1] == ':' &&
                   ((dos_path[0] >= 'A' && dos_path[0] <= 'Z') ||
                    (dos_path[0] >= 'a' && dos_path[0] <= 'z'));
  // Rooted with "\" and no drive: a path of the current drive.
  bool on_current = !has_drive && !dos_path.empty() && dos_path[0] == '\\';
  if (!host) {
    FUZZ_CHECK(has_drive || on_current);
    return 0;
  }
  FUZZ_CHECK(!host->empty() && host->find('\\') == std::string::npos);
  std::string rest = has_drive ? dos_path.substr(2) : dos_path;
  for (char& c : rest)
    if (c == '\\') c = '/';
  if (!has_drive && !on_current) FUZZ_CHECK(*host == (rest.empty() ? "." : rest));
  bool climbs = false;
  for (const std::string& part : Components(rest)) climbs = climbs || part == "..";
  if (has_drive || on_current) {
    // A drive path stays under the drive's directory: no ".." is left in it.
    FUZZ_CHECK((*host)[0] == '/');
    std::optional<std::string> root = drives(has_drive ? char(dos_path[0] & ~0x20) : *current);
    FUZZ_CHECK(root && host->compare(0, root->size(), *root) == 0);
    for (const std::string& part : Components(*host)) FUZZ_CHECK(part != "..");
  }
  // Otherwise the rest of the DOS path survives as the end of the host path.
  if (!climbs)
    FUZZ_CHECK(host->size() >= rest.size() &&
               host->compare(host->size() - rest.size(), rest.size(), rest) == 0);

  TreeProbe probe;
  for (const std::string& piece : pieces) probe.Add(piece);
  std::string resolved = ResolveCase(*host, probe);

  // Same components, each equal ignoring case; absolute stays absolute; a
  // trailing "/" stays.
  std::vector<std::string> in = Components(*host), out = Components(resolved);
  FUZZ_CHECK(in.size() == out.size());
  for (size_t i = 0; i < in.size(); ++i) FUZZ_CHECK(EqualsIgnoringCase(in[i], out[i]));
  FUZZ_CHECK(((*host)[0] == '/') == (resolved[0] == '/'));
  if (host->size() > 1 && host->back() == '/') FUZZ_CHECK(resolved.back() == '/');

  // A path that exists as written comes back as written; one that exists
  // in some letter case resolves to an existing path.
  std::string plain = ((*host)[0] == '/') ? "/" : "";
  for (size_t i = 0; i < in.size(); ++i) plain += (i ? "/" : "") + in[i];
  bool dots = false;
  for (const std::string& part : in) dots = dots || part == "." || part == "..";
  if (!dots && !in.empty()) {
    std::string without_slash = resolved.size() > 1 && resolved.back() == '/'
                                    ? resolved.substr(0, resolved.size() - 1)
                                    : resolved;
    if (probe.Exists(plain)) FUZZ_CHECK(without_slash == plain);
    // Some existing spelling: then the resolved one exists.
    bool some = true;
    std::string at = ((*host)[0] == '/') ? "/" : ".";
    std::string built = ((*host)[0] == '/') ? "/" : "";
    for (const std::string& part : in) {
      std::vector<std::string> names = probe.List(at);
      bool found = false;
      for (const std::string& name : names) {
        if (!EqualsIgnoringCase(name, part)) continue;
        found = true;
        if (name == part) break;
      }
      if (!found) {
        some = false;
        break;
      }
      // Follow the spelling the resolver takes at this level.
      std::string chosen = Components(without_slash)[&part - &in[0]];
      built = built.empty() || built == "/" ? built + chosen : built + "/" + chosen;
      at = built;
    }
    if (some) FUZZ_CHECK(probe.Exists(without_slash));
  }
  return 0;
}
