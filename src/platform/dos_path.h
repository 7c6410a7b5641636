#ifndef LOGTALLY_PLATFORM_DOS_PATH_H_
#define LOGTALLY_PLATFORM_DOS_PATH_H_

// DOS paths to host paths, with no I/O of its own: the file systems (real and
// fake) share these functions so that both resolve names the same way.
//
// The rules: every "\" becomes "/"; a leading drive "X:" is replaced by the
// host directory the drive map gives for X (a drive with none holds no files);
// a path rooted with "\" and no drive is on the current drive, the drive
// whose host directory holds the current directory, and leads nowhere when
// no drive holds it; a path that starts with "/" is a host path; an empty
// path is the current directory; each component is looked up
// case-insensitively, an exact-case match winning over any other.

#include <functional>
#include <map>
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

// The drives that --drive gives, ahead of the host's own map of the drives
// (the variables kDriveVariable names). Every file system keeps one.
class DriveOverrides {
 public:
  // Drive `drive` is `directory` from now on, whatever the host's map says.
  void Set(char drive, std::string directory) { set_[drive] = std::move(directory); }
  // The drives: the directories set here, else those `host` gives. The map
  // refers to this object.
  DriveMap Over(DriveMap host) const;

 private:
  std::map<char, std::string> set_;
};

// What a host's drive letters are, to say what is wrong with one.
struct DriveHost {
  // True where the letters are the host's own (Windows): a drive that
  // nothing maps is the host's drive, at fault only when the host has none
  // of that letter. Elsewhere a drive is only what maps it.
  bool own_drives = false;
  // Whether the host has a drive of this letter (own_drives only).
  std::function<bool(char drive)> has_drive;
  // Whether the directory a drive is mapped to is there.
  std::function<bool(const std::string& directory)> root_exists;
  // That directory as text for the message (FileSystem::PathText); as it
  // stands when not given.
  std::function<std::string(std::string_view directory)> path_text;
};

// The trouble, in where->problem and where->remedy, of the drive that
// `dos_path` begins with: unmapped (or, with drives of its own, one the
// host lacks), a '~' that no shell expanded (where drives are only mapped),
// a mapped directory that is not there. False when the path leads to no
// host path at all, true otherwise (also for a path with no drive).
bool DriveTrouble(std::string_view dos_path, const DriveMap& drives, const DriveHost& host,
                  HostLocation* where);

// A DOS program hands a name to the system as ASCIIZ, and every host ends
// a name at its first NUL byte too, so a path that holds one names the file
// before the NUL. Looking through it (is it a file, open it for reading,
// list it, may it be written, where is it) sees that file, as DOS would;
// NODEINC.RA names padded with NULs still name their files. Changing the
// disk through it is refused instead (HoldsNul, RefuseNul): a report
// directory "C:\RA\LASTCALL.BBS" NUL would put the bulletin over
// LASTCALL.BBS.
std::string_view BeforeNul(std::string_view dos_path);
bool HoldsNul(std::string_view dos_path);
// The refusal of `operation` (create, lock, delete) through a path that
// holds a NUL: the file is not found, as the host says of a missing one,
// and the message shows the path up to the NUL and "<NUL>".
Status RefuseNul(std::string_view dos_path, FileOperation operation);

// The drive letter, upper case, when `dos_path` begins with one ("C:...").
std::optional<char> DosDrive(std::string_view dos_path);

// The part of a drive path after "X:", with `separator` for each "\" or
// "/" and every ".." taken away with the name before it, as DOS does: at
// the drive's root a ".." stays at the root, so no path leaves the drive's
// host directory. Everything else (empty names of doubled separators, ".",
// a leading or trailing separator) is kept as written.
std::string WithinDrive(std::string_view rest, char separator);

// The current drive: of the mapped drives whose host directory holds the
// directory `cwd` (or is it), the one whose directory is the deepest, when
// drives nest; the first in letter order of two with the same directory.
// nullopt when no drive holds `cwd`. `roots` and `cwd` are absolute host
// paths with no "." or ".." and no symbolic link, a trailing "/" or not.
std::optional<char> DriveHolding(std::string_view cwd, const DriveMap& roots);

// True when `dos_path` is rooted with "\" and names no drive: a path on the
// current drive.
bool OnCurrentDrive(std::string_view dos_path);

// The host path of `dos_path` (up to a NUL), before case resolution, or
// nullopt when it names an unmapped drive, or is on the current drive
// (`current_drive`) and there is none.
std::optional<std::string> TranslateDosPath(std::string_view dos_path,
                                            const DriveMap& drives,
                                            std::optional<char> current_drive);

// The host path of a DOS path on a host whose DOS paths are its own
// (Windows): the path as written (up to a NUL), except that a drive the map
// gives a directory for (as DOSBox's "mount c C:\BBS" does) starts in that
// directory. UNC and relative paths pass through unchanged.
std::string NativeHostPath(std::string_view dos_path, const DriveMap& drives);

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
// expanded, a directory that does not exist, no current drive for a path
// rooted with "\"), else the resolved host path, made absolute against
// `cwd`, and the first directory on its way that does not exist.
HostLocation LocateDosPath(std::string_view dos_path, const DriveMap& drives,
                           const DirectoryProbe& probe, std::string_view cwd,
                           std::optional<char> current_drive);

// True when the two names are equal ignoring ASCII letter case.
bool EqualsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_DOS_PATH_H_
