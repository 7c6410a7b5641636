#include "platform/output_names.h"

#include "base/program_identity.h"

namespace logtally {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t kUniqueLength = 6;

std::string Prefix() {
  std::string prefix(kProgramName);
  prefix += ".~";
  return prefix;
}

}  // namespace

std::string OutputTemporaryName(uint64_t unique) {
  std::string name = Prefix();
  for (size_t i = 0; i < kUniqueLength; ++i) {
    name += kDigits[unique % kDigits.size()];
    unique /= kDigits.size();
  }
  return name;
}

bool IsOutputTemporaryName(std::string_view name) {
  std::string prefix = Prefix();
  if (name.size() != prefix.size() + kUniqueLength || name.substr(0, prefix.size()) != prefix)
    return false;
  for (char c : name.substr(prefix.size()))
    if (kDigits.find(c) == std::string_view::npos) return false;
  return true;
}

}  // namespace logtally
