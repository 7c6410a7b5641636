/*
 * Splits the text at its first colon, reads each side as a decimal number and compares the pair
 * with the device and inode that fstat reports for the descriptor; a missing value, a malformed
 * one or a failed fstat gives false.
 */
#include "platform/posix/journal_stream.h"

#include <sys/stat.h>

#include <charconv>
#include <cstdint>

namespace logtally {

namespace {

// A decimal number that fills [first, last) whole.
bool ParseWhole(const char* first, const char* last, uintmax_t* value) {
  if (first == last) return false;
  // from_chars stops at the first character that is no digit, so "12x" leaves end short of last.
  auto [end, error] = std::from_chars(first, last, *value);
  return error == std::errc() && end == last;
}

}  // namespace

bool IsJournalStream(const std::optional<std::string>& journal_stream, int fd) {
  if (!journal_stream) return false;
  const std::string& text = *journal_stream;
  size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  uintmax_t device = 0, inode = 0;
  if (!ParseWhole(text.data(), text.data() + colon, &device) ||
      !ParseWhole(text.data() + colon + 1, text.data() + text.size(), &inode))
    return false;
  struct stat st;
  if (::fstat(fd, &st) != 0) return false;
  return uintmax_t(st.st_dev) == device && uintmax_t(st.st_ino) == inode;
}

}  // namespace logtally
