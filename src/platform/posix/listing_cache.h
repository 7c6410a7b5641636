#ifndef LOGTALLY_PLATFORM_POSIX_LISTING_CACHE_H_
#define LOGTALLY_PLATFORM_POSIX_LISTING_CACHE_H_

// The host side of case resolution, with each directory listed at most once.
// A name that differs from the directory entry in letter case costs a
// listing of the directory, and a run asks the same directories again and
// again (every PATH element for Config.Ra and again for Dbridge.Prm, the
// BBS's directories for each of their files). The inputs do not change while
// the run reads them, so a listing is kept until the run changes the
// directory itself and says so by Changed. Only a listing that succeeded is
// kept: one that failed is made again at the next question.
//
// A question the host could not answer (a stat or a listing failing with
// EIO, EMFILE, ENOMEM...) is answered as "not there" to the case
// resolution, which goes on, and is kept as this cache's trouble until the
// caller takes it (TakeTrouble) and stops on it. "Does not exist" and "not a
// directory" are answers; "access denied" is kept apart, as a denial.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/status.h"
#include "platform/dos_path.h"

namespace logtally {

// The directory of a host path: "." for a bare name, "/" for a name at the
// root.
std::string HostDirectoryOf(const std::string& path);

class ListingCache : public DirectoryProbe {
 public:
  // Asks the host each time (stat): an exact-case name never needs a
  // listing.
  bool Exists(const std::string& host_path) const override;
  // From the directory's listing, made at the first question about it. Two
  // names of one directory (/bin and /usr/bin, a link to the BBS's tree)
  // share one listing.
  std::optional<std::string> FindIgnoringCase(const std::string& directory,
                                              std::string_view name) const override;

  // The names of the directory, from its listing; an error (kList, with the
  // host's reason) when it is not a directory or cannot be listed.
  Status List(const std::string& directory, std::vector<std::string>* names) const;

  // Something under `host_path` was created or deleted: its directory is
  // listed afresh at the next question.
  void Changed(const std::string& host_path);

  // What could not be answered since the last call, and gives it up: the
  // first failure, and the first denial (either ok when there was none).
  struct Trouble {
    Status failed;
    Status denied;
  };
  Trouble TakeTrouble() const;

  // How many directories have been read, for the tests.
  int listings_made() const { return listings_made_; }

 private:
  using Identity = std::pair<dev_t, ino_t>;
  // The names of a directory, each as one length byte and its bytes; null
  // for one that is not a directory or cannot be read (the reason is kept
  // as trouble, or in *error when given).
  const std::string* Names(const std::string& directory, Status* error = nullptr) const;
  void Note(int error, FileOperation operation, const std::string& path) const;

  mutable std::map<std::string, std::optional<Identity>, std::less<>> identities_;
  mutable std::map<Identity, std::string> names_;
  mutable int listings_made_ = 0;
  mutable Trouble trouble_;
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_LISTING_CACHE_H_
