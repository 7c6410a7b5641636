#include "platform/case_twins.h"

#include <algorithm>

#include "platform/dos_path.h"

namespace logtally {

std::vector<std::string> CaseTwins(FileSystem& files, std::string_view dos_path) {
  size_t cut = dos_path.find_last_of("\\/:");
  std::string_view directory = cut == std::string_view::npos ? "" : dos_path.substr(0, cut + 1);
  std::string_view name = cut == std::string_view::npos ? dos_path : dos_path.substr(cut + 1);
  std::vector<std::string> names;
  std::vector<std::string> twins;
  if (!files.ListDirectory(directory, &names).ok()) return twins;
  for (std::string& entry : names)
    if (EqualsIgnoringCase(entry, name)) twins.push_back(std::move(entry));
  std::sort(twins.begin(), twins.end());
  return twins;
}

void WarnOfCaseTwins(const Platform& platform, std::string_view dos_path, const std::string& read) {
  if (platform.warnings == nullptr) return;
  std::vector<std::string> twins = CaseTwins(platform.files, dos_path);
  if (twins.size() < 2) return;
  std::string listed;
  for (const std::string& twin : twins) listed += (listed.empty() ? "" : " and ") + twin;
  size_t slash = read.find_last_of("/\\");
  std::string directory = slash == std::string::npos ? "." : read.substr(0, slash);
  std::string name = slash == std::string::npos ? read : read.substr(slash + 1);
  Warn(platform, listed + " in " + directory + " differ only in letter case; " + name +
                     " was read: remove or rename the other");
}

}  // namespace logtally
