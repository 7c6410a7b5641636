#include "platform/posix/link_owners.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <fstream>
#include <string_view>
#include <vector>

namespace logtally {

namespace {

// Links followed on the way to one path at most, as the kernel's limit.
constexpr int kMostLinks = 40;

// Puts the components of `path` on the stack `parts`, the first on top.
void PushComponents(std::string_view path, std::vector<std::string>* parts) {
  size_t end = path.size();
  while (end > 0) {
    size_t slash = path.rfind('/', end - 1);
    size_t start = slash == std::string_view::npos ? 0 : slash + 1;
    if (end > start) parts->emplace_back(path.substr(start, end - start));
    if (slash == std::string_view::npos) break;
    end = slash;
  }
}

std::string Parent(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path == "." ? ".." : ".";
  return slash == 0 ? "" : path.substr(0, slash);
}

}  // namespace

std::string UserName(uid_t uid) {
  std::ifstream passwd("/etc/passwd");
  for (std::string line; std::getline(passwd, line);) {
    size_t first = line.find(':');
    size_t second = first == std::string::npos ? first : line.find(':', first + 1);
    size_t third = second == std::string::npos ? second : line.find(':', second + 1);
    if (third == std::string::npos) continue;
    if (line.substr(second + 1, third - second - 1) == std::to_string(uid)) return line.substr(0, first);
  }
  return "uid " + std::to_string(uid);
}

LinkOwnerCheck::LinkOwnerCheck() : user_(::geteuid()) {}

LinkOwnerCheck::Verdict LinkOwnerCheck::Check(const std::string& host_path, FileOperation operation,
                                              Status* why) {
  // The components still to walk, the next on top.
  std::vector<std::string> rest;
  rest.reserve(16);
  PushComponents(host_path, &rest);
  // The physical path walked so far: "" is the root.
  std::string done = !host_path.empty() && host_path[0] == '/' ? "" : ".";
  int links = 0;
  while (!rest.empty()) {
    std::string name = std::move(rest.back());
    rest.pop_back();
    if (name == ".") continue;
    if (name == "..") {
      done = done.empty() ? done : Parent(done);
      continue;
    }
    std::string next;
    next.reserve(done.size() + 1 + name.size());
    next.append(done).append("/").append(name);
    auto known = seen_.find(next);
    if (known == seen_.end()) {
      struct stat st;
      if (::lstat(next.c_str(), &st) != 0) {
        // Nothing there, or nothing the run may see: the open that follows
        // finds that out itself.
        if (errno == ENOENT || errno == ENOTDIR || errno == EACCES) return Verdict::kFollowed;
        *why = Status::FromErrno(errno, operation, next);
        return Verdict::kFailed;
      }
      if (!S_ISLNK(st.st_mode)) {
        known = seen_.emplace(next, std::nullopt).first;
      } else {
        if (st.st_uid != user_ && st.st_uid != 0) {
          std::string owner = UserName(st.st_uid);
          *why = Status::HostFailure(
              kDosAccessDenied, operation, next,
              "a symbolic link of " + owner + " (uid " + std::to_string(st.st_uid) + "), which a run as " +
                  UserName(user_) + " does not follow: run LOGTALLY as " + owner +
                  ", as the README's examples do, or put the file itself in the link's place");
          return Verdict::kRefused;
        }
        char target[PATH_MAX];
        ssize_t n = ::readlink(next.c_str(), target, sizeof target);
        if (n < 0) {
          *why = Status::FromErrno(errno, operation, next);
          return Verdict::kFailed;
        }
        known = seen_.emplace(next, std::string(target, size_t(n))).first;
      }
    }
    if (!known->second) {
      done = std::move(next);
      continue;
    }
    if (++links > kMostLinks) return Verdict::kFollowed;  // the open fails with ELOOP
    const std::string& target = *known->second;
    PushComponents(target, &rest);
    if (!target.empty() && target[0] == '/') done = "";
  }
  return Verdict::kFollowed;
}

}  // namespace logtally
