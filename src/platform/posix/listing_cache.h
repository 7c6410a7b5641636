#ifndef LOGTALLY_PLATFORM_POSIX_LISTING_CACHE_H_
#define LOGTALLY_PLATFORM_POSIX_LISTING_CACHE_H_

// The listings of the host's directories, each directory listed at most
// once. A name that differs from the directory entry in letter case costs a
// listing of the directory, and a run asks the same directories again and
// again (every PATH element for Config.Ra and again for Dbridge.Prm, the
// BBS's directories for each of their files). The inputs do not change while
// the run reads them, so a listing is kept until the run changes the
// directory itself and says so by Changed. Only a listing that succeeded is
// kept: one that failed is made again at the next question.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"

namespace logtally {

// The directory of a host path: "." for a bare name, "/" for a name at the
// root.
std::string HostDirectoryOf(const std::string& path);

class ListingCache {
 public:
  // The names of the directory, from its listing, made at the first
  // question about it: two names of one directory (/bin and /usr/bin, a
  // link to the BBS's tree) share one listing. An error (kList, with the
  // host's reason) when it is not a directory or cannot be listed.
  Status List(const std::string& directory, std::vector<std::string>* names) const;

  // Something under `host_path` was created or deleted: its directory is
  // listed afresh at the next question.
  void Changed(const std::string& host_path);

  // How many directories have been read, for the tests.
  int listings_made() const { return listings_made_; }

 private:
  using Identity = std::pair<dev_t, ino_t>;
  // The names of a directory, each as one length byte and its bytes; null,
  // with the reason in *error, for one that is not a directory or cannot be
  // read.
  const std::string* Names(const std::string& directory, Status* error) const;

  // What a directory's name leads to: the directory's identity, or the
  // reason there is none (ENOENT, ENOTDIR).
  struct Known {
    std::optional<Identity> identity;
    int absence = 0;
  };
  mutable std::map<std::string, Known, std::less<>> identities_;
  mutable std::map<Identity, std::string> names_;
  mutable int listings_made_ = 0;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_LISTING_CACHE_H_
