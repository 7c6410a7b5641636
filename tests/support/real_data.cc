#include "support/real_data.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace logtally {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string PathOf(const std::string& relative) { return RealDataDir() + "/nodelists/" + relative; }

}  // namespace

std::string RealDataDir() {
  std::string dir = Variable("LOGTALLY_REALDATA_DIR");
  return dir.empty() ? std::string(LOGTALLY_REALDATA_DIR) : dir;
}

std::string ReadRealNodelist(const std::string& relative) {
  std::ifstream in(PathOf(relative), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string RealNodelistMissing(const std::string& relative) {
  std::ifstream in(PathOf(relative), std::ios::binary);
  if (in.good() && in.peek() != std::ifstream::traits_type::eof()) return "";
  return "the real nodelist " + PathOf(relative) +
         " is not there; set LOGTALLY_REALDATA_DIR (environment or cmake -D) to a copy of realdata/";
}

bool RealDataRequired() { return Variable("LOGTALLY_REQUIRE_REALDATA") == "1"; }

}  // namespace logtally
