#include "platform/posix/listing_cache.h"

#include <dirent.h>
#include <sys/stat.h>

namespace logtally {

namespace {

const std::string kNoNames;

std::optional<std::pair<dev_t, ino_t>> DirectoryIdentity(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return std::pair(st.st_dev, st.st_ino);
}

}  // namespace

bool ListingCache::Exists(const std::string& host_path) const {
  struct stat st;
  return ::stat(host_path.c_str(), &st) == 0;
}

const std::string& ListingCache::Names(const std::string& directory) const {
  auto known = identities_.find(directory);
  if (known == identities_.end())
    known = identities_.emplace(directory, DirectoryIdentity(directory)).first;
  if (!known->second) return kNoNames;
  auto [listing, added] = names_.try_emplace(*known->second);
  if (!added) return listing->second;

  ++listings_made_;
  std::string& names = listing->second;
  DIR* dir = ::opendir(directory.c_str());
  if (dir == nullptr) return names;
  while (struct dirent* entry = ::readdir(dir)) {
    std::string_view name = entry->d_name;
    if (name == "." || name == ".." || name.size() > 255) continue;
    names += char(name.size());
    names += name;
  }
  ::closedir(dir);
  return names;
}

std::optional<std::string> ListingCache::FindIgnoringCase(const std::string& directory,
                                                          std::string_view name) const {
  const std::string& names = Names(directory);
  std::optional<std::string_view> match;
  for (size_t at = 0; at < names.size();) {
    size_t size = uint8_t(names[at]);
    std::string_view entry(names.data() + at + 1, size);
    at += 1 + size;
    if (size == name.size() && EqualsIgnoringCase(entry, name) && (!match || entry < *match))
      match = entry;
  }
  if (!match) return std::nullopt;
  return std::string(*match);
}

std::string HostDirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void ListingCache::Changed(const std::string& host_path) {
  if (std::optional<Identity> identity = DirectoryIdentity(HostDirectoryOf(host_path))) names_.erase(*identity);
}

}  // namespace logtally
