#ifndef LOGTALLY_BASE_PATH_PARTS_H_
#define LOGTALLY_BASE_PATH_PARTS_H_

// A path cut after its last separator into the directory it names and the
// name within it. DOS paths and the host's are cut at different
// characters, so the caller says which path it holds.

#include <string>
#include <string_view>

namespace logtally {

enum class PathSeparators {
  kDos,          // "\" and a drive's ":" ("C:NAME")
  kWindowsHost,  // "\" and "/"
  kPosixHost,    // "/"
  kAny,          // "\", "/" and ":": a DOS path or either host's
};

struct PathParts {
  // Up to and including the last separator; empty when there is none.
  std::string_view directory;
  // What follows the last separator: the whole path when there is none.
  std::string_view name;
};

inline PathParts SplitPath(std::string_view path, PathSeparators separators) {
  std::string_view set = separators == PathSeparators::kDos           ? "\\:"
                         : separators == PathSeparators::kWindowsHost ? "\\/"
                         : separators == PathSeparators::kPosixHost   ? "/"
                                                                      : "\\/:";
  size_t last = path.find_last_of(set);
  if (last == std::string_view::npos) return {{}, path};
  return {path.substr(0, last + 1), path.substr(last + 1)};
}

// A POSIX host path made absolute against `directory` (itself absolute), so
// that a message names the file wherever the run started: as it is when it
// starts with "/", is empty or `directory` is empty; "." and leading "./"
// stand for `directory` itself.
inline std::string FromDirectory(std::string_view directory, std::string_view path) {
  if (path.empty() || path[0] == '/' || directory.empty()) return std::string(path);
  while (path.starts_with("./")) {
    path.remove_prefix(2);
    while (path.starts_with('/')) path.remove_prefix(1);
  }
  if (path == ".") path = {};
  std::string whole(directory);
  if (!path.empty() && whole.back() != '/') whole += '/';
  whole += path;
  return whole;
}

// A host path as a command line of cmd.exe takes it: in double quotes when
// it holds a blank or a character cmd.exe gives a meaning.
inline std::string CommandArgument(std::string_view path) {
  if (path.find_first_of(" &()[]{}^=;!'+,`~") == std::string_view::npos) return std::string(path);
  return "\"" + std::string(path) + "\"";
}

}  // namespace logtally

#endif  // LOGTALLY_BASE_PATH_PARTS_H_
