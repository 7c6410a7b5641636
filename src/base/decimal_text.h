#ifndef LOGTALLY_BASE_DECIMAL_TEXT_H_
#define LOGTALLY_BASE_DECIMAL_TEXT_H_

// Decimal numbers written straight into a character buffer, for the fields
// made a hundred thousand times a run: no text object, no allocation.

#include <cstddef>
#include <cstdint>

namespace logtally {

// The most characters WriteDecimal writes: a sign and 19 digits.
constexpr size_t kMaxDecimalChars = 20;

// Writes `value` in decimal at `out`, "-" first when negative, exactly as
// LongToText writes a 32-bit value, and returns the end of what it wrote
// (at most kMaxDecimalChars characters).
char* WriteDecimal(char* out, int64_t value);

// Writes `value` at `out` with two digits at least ("0" first below 10), and
// returns the end.
char* WriteTwoDigits(char* out, uint16_t value);

// The most characters WriteDuration writes.
constexpr size_t kMaxDurationChars = 16;

// Writes "H:MM.SS" of a length in seconds at `out`: the minutes and the
// seconds are each taken to their low 16 bits, the hours and minutes of
// that minute count and the seconds written with WriteTwoDigits. Returns the
// end (at most kMaxDurationChars characters).
char* WriteDuration(char* out, int32_t seconds);

// The most characters WriteExactDuration writes: a sign, 16 digits of
// hours and ":MM.SS".
constexpr size_t kMaxExactDurationChars = 23;

// Writes "HH:MM.SS" of a sum of seconds at `out`, exactly: the hours with
// two digits at least and as many as they need, and a negative sum as "-"
// and its magnitude. Below 3,932,160 seconds it is WriteDuration's text.
// Returns the end (at most kMaxExactDurationChars characters).
char* WriteExactDuration(char* out, int64_t seconds);

}  // namespace logtally

#endif  // LOGTALLY_BASE_DECIMAL_TEXT_H_
