#include "base/text_helpers.h"

#include <cstdint>

#include "base/decimal_text.h"
#include "base/short_string.h"

namespace logtally {

namespace {

std::string Cut(std::string text) {
  if (text.size() > kMaxText) text.resize(kMaxText);
  return text;
}

// Writes `number` into the run of `letter` that starts at its first
// occurrence, filling from the right and padding with "0" on the left.
void FillRun(std::string& text, char letter, int number) {
  size_t start = text.find(letter);
  if (start == std::string::npos) return;
  size_t end = start;
  while (end < text.size() && text[end] == letter) ++end;
  std::string digits = std::to_string(number);
  for (size_t i = end; i > start; --i) {
    size_t from_right = end - i;
    text[i - 1] = from_right < digits.size() ? digits[digits.size() - 1 - from_right] : '0';
  }
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string DurationText(int32_t seconds) {
  char text[kMaxDurationChars];
  return std::string(text, size_t(WriteDuration(text, seconds) - text));
}

std::string PadRight(std::string_view s, uint8_t width) {
  std::string out(s);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return Cut(std::move(out));
}

std::string PadLeft(std::string_view s, uint8_t width) {
  if (s.size() >= width) return Cut(std::string(s));
  std::string out(width - s.size(), ' ');
  out += s;
  return out;
}

std::string CenterTextFill(std::string_view s, char fill, uint8_t width) {
  if (s.size() >= width) return Cut(std::string(s));
  size_t slack = width - s.size();
  std::string out(slack / 2, fill);
  out += s;
  out.append(slack - slack / 2, fill);
  return out;
}

std::string CenterText(std::string_view s, uint8_t width) { return CenterTextFill(s, ' ', width); }

std::string RepeatChar(char c, uint8_t count) { return std::string(count, c); }

std::string LongToText(int32_t value) { return std::to_string(value); }

ParsedInteger ParseInteger(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  size_t pos = 0;
  auto fail_at = [](size_t index) { return ParsedInteger{false, int16_t(index + 1), 0}; };
  while (pos < s.size() && s[pos] == ' ') ++pos;
  bool negative = false;
  if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
    negative = s[pos] == '-';
    ++pos;
  }
  bool hex = false;
  if (pos < s.size() && s[pos] == '$') {
    hex = true;
    ++pos;
  }
  if (pos >= s.size()) return fail_at(s.size());
  uint64_t magnitude = 0;
  for (; pos < s.size(); ++pos) {
    int digit = hex ? HexDigit(s[pos]) : ((s[pos] >= '0' && s[pos] <= '9') ? s[pos] - '0' : -1);
    if (digit < 0) return fail_at(pos);
    magnitude = magnitude * (hex ? 16 : 10) + uint64_t(digit);
    if (hex ? magnitude > 0xFFFFFFFFull : magnitude > 0x80000000ull) return fail_at(pos);
  }
  int32_t value;
  if (hex) {
    value = int32_t(uint32_t(magnitude));
    if (negative) value = int32_t(0u - uint32_t(value));
  } else {
    if (!negative && magnitude > 0x7FFFFFFFull) return fail_at(s.size());
    value = negative ? int32_t(0u - uint32_t(magnitude)) : int32_t(magnitude);
  }
  int64_t whole = hex ? (negative ? -int64_t(magnitude) : int64_t(magnitude)) : int64_t(value);
  return ParsedInteger{true, int16_t(uint16_t(uint32_t(value) & 0xFFFF)), whole};
}

std::string FormatToday(std::string_view picture, const CivilDate& today) {
  std::string text(picture.substr(0, 40));
  FillRun(text, 'm', today.month);
  FillRun(text, 'd', today.day);
  FillRun(text, 'y', today.year);
  return text;
}

std::string AnsiColor(uint8_t a, uint8_t b) {
  return "\x1b[" + std::to_string(a) + ";" + std::to_string(b) + "m";
}

std::string AnsiClearScreen() { return "\x1b[2J"; }

}  // namespace logtally
