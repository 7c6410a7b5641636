// Writes the sample BBS, with its activity dated today, into a directory:
//   make_sample_bbs DIR
// then run:  LOGTALLY_DRIVE_C=DIR LOGTALLY='C:\RA' DB='C:\DB' logtally

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "sample_bbs.h"

namespace {

bool MakeDirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

constexpr const char kUsage[] =
    "usage: make_sample_bbs DIR\n"
    "Writes the sample BBS, with its activity dated today, into DIR; then run\n"
    "  LOGTALLY_DRIVE_C=DIR LOGTALLY='C:\\RA' DB='C:\\DB' logtally\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  // A directory whose name starts with "-" is given as ./-name.
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string root = argv[1];
  std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  for (const auto& file : logtally::records::SampleBbs(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday)) {
    std::string path = root + "/" + file.path;
    if (!MakeDirs(file.is_directory ? path : path.substr(0, path.rfind('/')))) {
      std::fprintf(stderr, "make_sample_bbs: cannot make %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    if (file.is_directory) continue;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr || std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) != file.bytes.size() ||
        std::fclose(out) != 0) {
      std::fprintf(stderr, "make_sample_bbs: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
