#include "base/decimal_text.h"

#include <cstring>

namespace logtally {

namespace {

// "00" "01" ... "99": two digits per step.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The number of decimal digits of `value`.
int DigitCount(uint32_t value) {
  if (value < 100000) return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
  return value < 10000000 ? (value < 1000000 ? 6 : 7)
                          : value < 100000000 ? 8 : value < 1000000000 ? 9 : 10;
}

int DigitCount(uint64_t value) {
  if (value <= UINT32_MAX) return DigitCount(uint32_t(value));
  int digits = 10;
  for (uint64_t limit = 10000000000u; digits < 20 && value >= limit; limit *= 10) ++digits;
  return digits;
}

// Writes the digits of `magnitude` so that they end at `end`, two at a time
// from the right. Most values fit 32 bits, where the steps are cheaper.
template <typename Unsigned>
void WriteDigitsBefore(char* end, Unsigned magnitude) {
  while (magnitude >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (magnitude % 100), 2);
    magnitude /= 100;
  }
  if (magnitude >= 10)
    std::memcpy(end - 2, kDigitPairs + 2 * magnitude, 2);
  else
    end[-1] = char('0' + magnitude);
}

}  // namespace

char* WriteDecimal(char* out, int64_t value) {
  uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
  if (value < 0) *out++ = '-';
  char* end = out + DigitCount(magnitude);
  if (magnitude <= UINT32_MAX)
    WriteDigitsBefore(end, uint32_t(magnitude));
  else
    WriteDigitsBefore(end, magnitude);
  return end;
}

char* WriteTwoDigits(char* out, uint16_t value) {
  if (value >= 100) return WriteDecimal(out, value);
  std::memcpy(out, kDigitPairs + 2 * value, 2);
  return out + 2;
}

}  // namespace logtally
