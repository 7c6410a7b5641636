#ifndef LOGTALLY_PLATFORM_DOS_PATH_H_
#define LOGTALLY_PLATFORM_DOS_PATH_H_

// DOS paths to host paths, with no I/O of its own: the file systems (real and
// fake) share these functions so that both resolve names the same way.
//
// The rules: every "\" becomes "/"; a leading drive "X:" is replaced by the
// host directory the drive map gives for X (a drive with none holds no files);
// an empty path is the current directory; each component is looked up
// case-insensitively, an exact-case match winning over any other.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace logtally {

// The variables that map drives, followed by the letter: LOGTALLY_DRIVE_C.
inline constexpr char kDriveVariable[] = "LOGTALLY_DRIVE_";

// Host directory of a drive letter (upper case), or nullopt when unmapped.
using DriveMap = std::function<std::optional<std::string>(char drive)>;

// The drive letter, upper case, when `dos_path` begins with one ("C:...").
std::optional<char> DosDrive(std::string_view dos_path);

// The part of a drive path after "X:", with `separator` for each "\" or
// "/" and every ".." taken away with the name before it, as DOS does: at
// the drive's root a ".." stays at the root, so no path leaves the drive's
// host directory. Everything else (empty names of doubled separators, ".",
// a leading or trailing separator) is kept as written.
std::string WithinDrive(std::string_view rest, char separator);

// The host path of `dos_path`, before case resolution, or nullopt when it
// names an unmapped drive.
std::optional<std::string> TranslateDosPath(std::string_view dos_path,
                                            const DriveMap& drives);

// What case resolution needs to know of a host file system.
class DirectoryProbe {
 public:
  virtual ~DirectoryProbe() = default;
  // True when something (file or directory) exists under the host path;
  // repeated "/" separate components like one, as on the host.
  virtual bool Exists(const std::string& host_path) const = 0;
  // The first name in byte order (not "." or "..") of the host directory
  // that equals `name` ignoring ASCII letter case; nullopt when there is
  // none or `directory` is not a directory.
  virtual std::optional<std::string> FindIgnoringCase(const std::string& directory,
                                                      std::string_view name) const = 0;
};

// Resolves each component of a host path case-insensitively: the exact name
// when it exists, else the first (in byte order) name of the directory that
// equals it ignoring ASCII letter case, else the component as given. A
// trailing "/" is kept.
std::string ResolveCase(const std::string& host_path, const DirectoryProbe& probe);

// Where `dos_path` leads on a host whose drives are mapped by `drives` from
// the variables kDriveVariable names: the drive's trouble (unmapped, a '~' that no shell
// expanded, a directory that does not exist), else the resolved host path,
// made absolute against `cwd`, and the first directory on its way that does
// not exist.
HostLocation LocateDosPath(std::string_view dos_path, const DriveMap& drives,
                           const DirectoryProbe& probe, std::string_view cwd);

// True when the two names are equal ignoring ASCII letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_DOS_PATH_H_
