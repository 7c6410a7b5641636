#include "platform/output_names.h"

#include "base/program_identity.h"

namespace logtally {

namespace {

constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t kUniqueLength = 6;

}  // namespace

std::string OutputTemporaryPrefix() {
  std::string prefix(kProgramName);
  prefix += ".~";
  return prefix;
}

uint64_t NextOutputUnique(uint64_t process, uint64_t clock) {
  static uint64_t counter = 0;
  uint64_t x = (process << 32) ^ clock ^ (++counter * 0x9E3779B97F4A7C15ull);
  x ^= x >> 31;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  return x;
}

std::string OutputTemporaryName(uint64_t unique) {
  std::string name = OutputTemporaryPrefix();
  for (size_t i = 0; i < kUniqueLength; ++i) {
    name += kDigits[unique % kDigits.size()];
    unique /= kDigits.size();
  }
  return name;
}

bool IsOutputTemporaryName(std::string_view name) {
  std::string prefix = OutputTemporaryPrefix();
  if (name.size() != prefix.size() + kUniqueLength || name.substr(0, prefix.size()) != prefix)
    return false;
  for (char c : name.substr(prefix.size()))
    if (kDigits.find(c) == std::string_view::npos) return false;
  return true;
}

}  // namespace logtally
