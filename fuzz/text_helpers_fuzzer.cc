// The text helpers: no helper ever shortens its input, widths come out
// exact, and ParseInteger agrees with an independent reading of its rules.
//
// Input: byte 0 the width or count, byte 1 the fill character, bytes 2-5 a
// 32-bit number, bytes 6-9 a date; the rest the text (at most 255 bytes).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "fuzz_check.h"
#include "base/text_helpers.h"

using namespace logtally;

namespace {

// ParseInteger's rules read another way: classify the whole text first,
// then evaluate it in 128-bit arithmetic, then find where it stopped.
struct Expected {
  bool ok;
  int position_or_value;
};

Expected ReferenceParse(std::string s) {
  size_t end = s.find_last_not_of(' ');
  s.resize(end == std::string::npos ? 0 : end + 1);
  size_t n = s.size();
  size_t i = s.find_first_not_of(' ');
  if (i == std::string::npos) return {false, int(n) + 1};
  bool negative = false;
  if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
  bool hex = i < n && s[i] == '$';
  if (hex) ++i;
  if (i == n) return {false, int(n) + 1};
  __int128 value = 0;
  for (size_t j = i; j < n; ++j) {
    char c = s[j];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (hex && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return {false, int(j) + 1};
    value = value * (hex ? 16 : 10) + digit;
    __int128 limit = hex ? (__int128(1) << 32) - 1 : (__int128(1) << 31);
    if (value > limit) return {false, int(j) + 1};
  }
  if (!hex && !negative && value > 2147483647) return {false, int(n) + 1};
  if (negative) value = -value;
  return {true, int(int16_t(uint16_t(uint64_t(value) & 0xFFFF)))};
}

bool AllAre(const std::string& s, size_t from, size_t to, char c) {
  for (size_t i = from; i < to; ++i)
    if (s[i] != c) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  uint8_t width = in.ConsumeIntegral<uint8_t>();
  char fill = char(in.ConsumeIntegral<uint8_t>());
  int32_t number = in.ConsumeIntegral<int32_t>();
  CivilDate date{in.ConsumeIntegralInRange(0, 9999), in.ConsumeIntegralInRange(1, 12),
                 in.ConsumeIntegralInRange(1, 31)};
  std::string s = in.ConsumeRemainingBytesAsString();
  if (s.size() > 255) s.resize(255);
  size_t want = std::max<size_t>(s.size(), width);

  std::string right = PadRight(s, width);
  FUZZ_CHECK(right.size() == want && right.compare(0, s.size(), s) == 0);
  FUZZ_CHECK(AllAre(right, s.size(), want, ' '));

  std::string left = PadLeft(s, width);
  FUZZ_CHECK(left.size() == want && left.compare(want - s.size(), s.size(), s) == 0);
  FUZZ_CHECK(AllAre(left, 0, want - s.size(), ' '));

  std::string centred = CenterTextFill(s, fill, width);
  size_t slack = want - s.size();
  FUZZ_CHECK(centred.size() == want && centred.compare(slack / 2, s.size(), s) == 0);
  FUZZ_CHECK(AllAre(centred, 0, slack / 2, fill) && AllAre(centred, slack / 2 + s.size(), want, fill));
  FUZZ_CHECK(CenterText(s, width) == CenterTextFill(s, ' ', width));

  std::string repeated = RepeatChar(fill, width);
  FUZZ_CHECK(repeated.size() == width && AllAre(repeated, 0, width, fill));

  // LongToText and ParseInteger: a number's text reads back as its low 16
  // bits, and it has no blanks, no "+" and no leading zero.
  std::string text = LongToText(number);
  ParsedInteger back = ParseInteger(text);
  FUZZ_CHECK(back.ok && back.value == int16_t(uint16_t(uint32_t(number) & 0xFFFF)));
  size_t first_digit = number < 0 ? 1 : 0;
  FUZZ_CHECK(text.size() > first_digit && (text[first_digit] != '0' || text.size() == 1));
  FUZZ_CHECK(text.find_first_not_of("-0123456789") == std::string::npos);

  ParsedInteger parsed = ParseInteger(s);
  Expected expected = ReferenceParse(s);
  FUZZ_CHECK(parsed.ok == expected.ok);
  FUZZ_CHECK(parsed.value == expected.position_or_value);

  // FormatToday changes nothing but the first runs of its letters, each
  // into digits, and keeps at most 40 characters.
  std::string picture = s.substr(0, 60);
  std::string today = FormatToday(picture, date);
  FUZZ_CHECK(today.size() == std::min<size_t>(picture.size(), 40));
  for (size_t i = 0; i < today.size(); ++i) {
    char p = picture[i];
    if (p != 'y' && p != 'm' && p != 'd') FUZZ_CHECK(today[i] == p);
    else FUZZ_CHECK(today[i] == p || (today[i] >= '0' && today[i] <= '9'));
  }
  std::string six = FormatToday("yymmdd", date);
  FUZZ_CHECK(six.size() == 6 && std::stoi(six) == (date.year % 100) * 10000 +
                                                      date.month * 100 + date.day);

  std::string ansi = AnsiColor(width, uint8_t(fill));
  FUZZ_CHECK(ansi == "\x1b[" + std::to_string(width) + ";" +
                         std::to_string(uint8_t(fill)) + "m");
  return 0;
}
