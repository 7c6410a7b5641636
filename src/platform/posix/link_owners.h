#ifndef LOGTALLY_PLATFORM_POSIX_LINK_OWNERS_H_
#define LOGTALLY_PLATFORM_POSIX_LINK_OWNERS_H_

// Symbolic links on the way to a file the run reads or writes are followed
// only when they belong to the run's user or to root, as careful programs
// that run as root do (OpenSSH refuses a file that another user controls).
// Anyone who may write a directory of the BBS could otherwise put a link
// there that has a run as root read a file of root's into the bulletin, or
// write the bulletin over one. The kernel's protected_symlinks does not
// cover this: it lets a link owned by the directory's owner be followed.

#include <sys/types.h>

#include <unordered_map>
#include <optional>
#include <string>

#include "base/status.h"

namespace logtally {

class LinkOwnerCheck {
 public:
  // The run's user: the effective one.
  LinkOwnerCheck();
  explicit LinkOwnerCheck(uid_t user) : user_(user) {}

  enum class Verdict { kFollowed, kRefused, kFailed };
  // Walks `host_path` component by component, into the target of every
  // link met. kFollowed when each link belongs to the run's user or root
  // (or there is none, or the path ends at a name that does not exist);
  // kRefused, with error 5 in *why naming the first link that belongs to
  // another user, its owner and what to do; kFailed when the host could
  // not tell (a failed lstat or readlink), with its failure. `operation` is
  // what the messages say was being done.
  Verdict Check(const std::string& host_path, FileOperation operation, Status* why);

 private:
  uid_t user_;
  // What an lstat found at a host path: not a link (nullopt), or the
  // link's target. Links refused are not kept.
  std::unordered_map<std::string, std::optional<std::string>> seen_;
};

// The name of the user `uid` from /etc/passwd, or "uid N" when it has none.
std::string UserName(uid_t uid);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_LINK_OWNERS_H_
