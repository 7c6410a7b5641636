#include "platform/case_twins.h"

#include <algorithm>

#include "base/path_parts.h"
#include "platform/dos_path.h"

namespace logtally {

std::vector<std::string> CaseTwins(FileSystem& files, std::string_view dos_path) {
  const auto [directory, name] = SplitPath(dos_path, PathSeparators::kAny);
  std::vector<std::string> names;
  std::vector<std::string> twins;
  if (!files.ListDirectory(directory, &names).ok()) return twins;
  for (std::string& entry : names)
    if (EqualsIgnoringCase(entry, name)) twins.push_back(std::move(entry));
  std::sort(twins.begin(), twins.end());
  return twins;
}

Finding CaseTwinsFinding(const std::string& listed, const std::string& directory, const std::string& read) {
  return {listed + " in " + directory + " differ only in letter case; " + read, "remove or rename the other"};
}

void WarnOfCaseTwins(const Platform& platform, std::string_view dos_path, const std::string& read) {
  if (platform.warnings == nullptr) return;
  std::vector<std::string> twins = CaseTwins(platform.files, dos_path);
  if (twins.size() < 2) return;
  std::string listed;
  for (const std::string& twin : twins) listed += (listed.empty() ? "" : " and ") + twin;
  const PathParts parts = SplitPath(read, PathSeparators::kWindowsHost);
  std::string directory = parts.directory.empty() ? "." : std::string(parts.directory.substr(0, parts.directory.size() - 1));
  std::string name(parts.name);
  Warn(platform, CaseTwinsFinding(listed, directory, name + " was read").Text());
}

}  // namespace logtally
