#include "run/directories.h"

#include "base/bbs_file_names.h"
#include "base/exit_code.h"
#include "base/short_string.h"

namespace logtally {

namespace {

std::string CutText(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

// The variable's value, verbatim, or the empty text when it is not set.
std::string Variable(const Platform& platform, std::string_view name) {
  return CutText(platform.env.Get(name).value_or(""));
}

}  // namespace

std::string WithSeparator(std::string_view value) {
  std::string out(value);
  if (out.empty() || out.back() != '\\') out += '\\';
  return CutText(std::move(out));
}

std::string DirectoryPart(std::string_view full_name) {
  size_t last = full_name.find_last_of("\\:");
  if (last == std::string_view::npos) return "";
  // A DOS directory part held 67 characters; a host one keeps up to 255.
  return CutText(std::string(full_name.substr(0, last + 1)));
}

std::optional<std::string> FindFileOnPath(const Platform& platform, std::string_view name) {
  if (name.empty()) return std::nullopt;
  if (platform.files.IsFile(name)) return std::string(name);
  std::string own = platform.env.ProgramDirectory();
  if (!own.empty()) {
    std::string full = own + std::string(name);
    if (platform.files.IsFile(full)) return full;
  }
  std::string path = platform.env.Get("PATH").value_or("");
  const char separator = platform.env.PathListSeparator();
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(separator, start);
    if (end == std::string::npos) end = path.size();
    std::string element = path.substr(start, end - start);
    start = end + 1;
    if (element.empty()) continue;
    std::string full = element;
    if (full.back() != '\\' && full.back() != ':') full += '\\';
    full += name;
    if (platform.files.IsFile(full)) return full;
  }
  return std::nullopt;
}

Status LocateDirectories(const Platform& platform, Directories* directories, bool dbridge_optional) {
  int pending = 0;
  if (std::string value = Variable(platform, "LOGTALLY"); !value.empty()) {
    directories->ra_directory = WithSeparator(value);
    directories->ra_source = "LOGTALLY";
  } else if (auto found = FindFileOnPath(platform, kConfigSearchName)) {
    directories->ra_directory = DirectoryPart(*found);
    directories->ra_source = kFoundOnPath;
    directories->ra_found_as = *found;
  } else if (std::string ra = Variable(platform, "RA"); !ra.empty()) {
    directories->ra_directory = WithSeparator(ra);
    directories->ra_source = "RA";
  } else {
    pending = kExitNoRaDirectory;
  }

  if (auto found = FindFileOnPath(platform, kDBridgeSearchName)) {
    directories->dbridge_directory = DirectoryPart(*found);
    directories->dbridge_source = kFoundOnPath;
    directories->dbridge_found_as = *found;
  } else if (std::string db = Variable(platform, "DB"); !db.empty()) {
    directories->dbridge_directory = WithSeparator(db);
    directories->dbridge_source = "DB";
  } else if (std::string dbridge = Variable(platform, "DBRIDGE"); !dbridge.empty()) {
    directories->dbridge_directory = WithSeparator(dbridge);
    directories->dbridge_source = "DBRIDGE";
  } else if (!dbridge_optional) {
    pending = kExitNoDBridgeDirectory;
  }

  return pending == 0 ? Status::Ok() : Status::Fatal(pending);
}

}  // namespace logtally
