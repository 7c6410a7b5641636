#ifndef LOGTALLY_ACTIVITY_SESSION_FIELDS_H_
#define LOGTALLY_ACTIVITY_SESSION_FIELDS_H_

// The printed fields of a mail session, made the same way whichever
// mailer's log the session comes from.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "base/decimal_text.h"
#include "base/short_string.h"

namespace logtally {

// `text` blank-padded on the left to N characters, or its first N
// characters when it is longer (PadLeft, then the field's cut).
template <size_t N>
void SetPaddedLeft(std::string_view text, ShortString<N>* field) {
  if (text.size() >= N) {
    field->Assign(text.substr(0, N));
    return;
  }
  char padded[N];
  std::memset(padded, ' ', N - text.size());
  std::memcpy(padded + (N - text.size()), text.data(), text.size());
  field->Assign(std::string_view(padded, N));
}

// The decimal text of `value` padded on the left to N (a byte count).
template <size_t N>
void SetPaddedNumber(int32_t value, ShortString<N>* field) {
  char digits[kMaxDecimalChars];
  SetPaddedLeft(std::string_view(digits, size_t(WriteDecimal(digits, value) - digits)), field);
}

// `text` blank-padded on the right to N characters, then cut to N (an
// address).
template <size_t N>
void SetPaddedRight(std::string_view text, ShortString<N>* field) {
  char padded[N];
  size_t kept = text.size() < N ? text.size() : N;
  std::memcpy(padded, text.data(), kept);
  std::memset(padded + kept, ' ', N - kept);
  field->Assign(std::string_view(padded, N));
}

// "H:MM.SS" of a length in seconds (WriteDuration), cut to the field.
template <size_t N>
void SetDuration(int32_t seconds, ShortString<N>* field) {
  char duration[kMaxDurationChars];
  field->Assign(std::string_view(duration, size_t(WriteDuration(duration, seconds) - duration)));
}

}  // namespace logtally

#endif  // LOGTALLY_ACTIVITY_SESSION_FIELDS_H_
