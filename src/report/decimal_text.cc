#include "report/decimal_text.h"

#include <cstring>

namespace logtally {

namespace {

// "00" "01" ... "99": two digits per step.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of `value`.
int DigitCount(uint64_t value) {
  int digits = 1;
  for (uint64_t limit = 10; digits < 20 && value >= limit; limit *= 10) ++digits;
  return digits;
}

}  // namespace

char* WriteDecimal(char* out, int64_t value) {
  uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  if (value < 0) *out++ = '-';
  char* end = out + DigitCount(magnitude);
  char* at = end;
  while (magnitude >= 100) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10) {
    at -= 2;
    std::memcpy(at, kDigitPairs + 2 * magnitude, 2);
  } else {
    *--at = char('0' + magnitude);
  }
  return end;
}

char* WriteTwoDigits(char* out, uint16_t value) {
  if (value >= 100) return WriteDecimal(out, value);
  std::memcpy(out, kDigitPairs + 2 * value, 2);
  return out + 2;
}

}  // namespace logtally
