#include "platform/posix/listing_cache.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/posix/file_descriptor.h"

namespace logtally {

namespace {

// "Does not exist" and "not a directory" are answers, not failures.
bool IsAbsence(int error) { return error == ENOENT || error == ENOTDIR; }

int StatRetrying(const std::string& path, struct stat* st) {
  return Uninterrupted([&] { return ::stat(path.c_str(), st); }) == 0 ? 0 : errno;
}

}  // namespace

const std::string* ListingCache::Names(const std::string& directory, Status* error) const {
  auto fail = [&](int err, FileOperation operation) -> const std::string* {
    *error = Status::FromErrno(err, operation, directory);
    return nullptr;
  };
  auto known = identities_.find(directory);
  if (known == identities_.end()) {
    struct stat st;
    if (int err = StatRetrying(directory, &st); err != 0) {
      if (!IsAbsence(err)) return fail(err, FileOperation::kLookUp);  // asked again next time
      known = identities_.emplace(directory, Known{std::nullopt, err}).first;
    } else if (S_ISDIR(st.st_mode)) {
      known = identities_.emplace(directory, Known{Identity(st.st_dev, st.st_ino), 0}).first;
    } else {
      known = identities_.emplace(directory, Known{std::nullopt, ENOTDIR}).first;
    }
  }
  const std::optional<Identity>& identity = known->second.identity;
  if (!identity) return fail(known->second.absence, FileOperation::kList);
  if (auto listed = names_.find(*identity); listed != names_.end()) return &listed->second;

  ++listings_made_;
  DIR* dir = Uninterrupted([&] { return ::opendir(directory.c_str()); });
  if (dir == nullptr) return fail(errno, FileOperation::kList);
  std::string names;
  for (;;) {
    errno = 0;
    struct dirent* entry = ::readdir(dir);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == ".." || name.size() > 255) continue;
    names += char(name.size());
    names += name;
  }
  int read_error = errno;
  ::closedir(dir);
  // A listing that stopped short is not kept.
  if (read_error != 0) return fail(read_error, FileOperation::kList);
  return &names_.emplace(*identity, std::move(names)).first->second;
}

Status ListingCache::List(const std::string& directory, std::vector<std::string>* names) const {
  names->clear();
  Status error;
  const std::string* held = Names(directory, &error);
  if (held == nullptr) return error;
  for (size_t at = 0; at < held->size();) {
    size_t size = uint8_t((*held)[at]);
    names->emplace_back(held->data() + at + 1, size);
    at += 1 + size;
  }
  return Status::Ok();
}

std::string HostDirectoryOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

void ListingCache::Changed(const std::string& host_path) {
  // A name that was nothing, or another kind, may be a directory now.
  std::string path = host_path;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  identities_.erase(path);
  identities_.erase(path + "/");
  std::string directory = HostDirectoryOf(host_path);
  struct stat st;
  if (StatRetrying(directory, &st) == 0 && S_ISDIR(st.st_mode)) names_.erase(Identity(st.st_dev, st.st_ino));
}

}  // namespace logtally
