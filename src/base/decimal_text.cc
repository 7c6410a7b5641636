#include "base/decimal_text.h"

#include <charconv>

namespace logtally {

char* WriteDecimal(char* out, int64_t value) {
  return std::to_chars(out, out + kMaxDecimalChars, value).ptr;
}

char* WriteDuration(char* out, int32_t seconds) {
  uint16_t minutes = uint16_t(uint32_t(seconds / 60));
  uint16_t rest = uint16_t(uint32_t(seconds % 60));
  out = WriteTwoDigits(out, uint16_t(minutes / 60));
  *out++ = ':';
  out = WriteTwoDigits(out, uint16_t(minutes % 60));
  *out++ = '.';
  return WriteTwoDigits(out, rest);
}

char* WriteExactDuration(char* out, int64_t seconds) {
  uint64_t magnitude = uint64_t(seconds);
  if (seconds < 0) {
    *out++ = '-';
    magnitude = ~magnitude + 1;
  }
  uint64_t hours = magnitude / 3600;
  if (hours < 10) *out++ = '0';
  out = std::to_chars(out, out + kMaxDecimalChars, hours).ptr;
  *out++ = ':';
  out = WriteTwoDigits(out, uint16_t(magnitude / 60 % 60));
  *out++ = '.';
  return WriteTwoDigits(out, uint16_t(magnitude % 60));
}

char* WriteTwoDigits(char* out, uint16_t value) {
  if (value < 10) *out++ = '0';
  return WriteDecimal(out, value);
}

}  // namespace logtally
