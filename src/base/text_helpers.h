#ifndef LOGTALLY_BASE_TEXT_HELPERS_H_
#define LOGTALLY_BASE_TEXT_HELPERS_H_

// Pure text helpers that give every field and line its width and form. None
// of them ever shortens its input: a text already as long as the width comes
// back unchanged. Every result is cut to 255 bytes, the capacity of a text.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/civil_date.h"

namespace logtally {

// S followed by blanks up to W characters.
std::string PadRight(std::string_view s, uint8_t width);
// Blanks followed by S, W characters in all.
std::string PadLeft(std::string_view s, uint8_t width);
// S centred in W characters with F on both sides; an odd slack puts the
// extra fill character on the right.
std::string CenterTextFill(std::string_view s, char fill, uint8_t width);
std::string CenterText(std::string_view s, uint8_t width);
// A byte as the bulletin shows it: each control byte (0x00 to 0x1F, 0x7F)
// made a blank, so that no text from a caller or a nodelist can plant
// display codes.
inline char BlankControl(char c) {
  unsigned char byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F ? ' ' : c;
}

// "H:MM.SS" of a length in seconds, with the minutes and seconds taken to 16
// bits as the logs' readers always did (360000 gives "100:00.00").
std::string DurationText(int32_t seconds);

// N copies of C.
std::string RepeatChar(char c, uint8_t count);
// V in decimal, "-" first when negative.
std::string LongToText(int32_t value);

struct ParsedInteger {
  bool ok = false;
  // The low 16 bits of the value on success; the 1-based position where the
  // parse stopped on failure.
  int16_t value = 0;
  // The whole value on success, before it is cut to 16 bits.
  int64_t whole = 0;
};
// Decimal, or hexadecimal after "$", with an optional sign; blanks around
// the number are allowed.
ParsedInteger ParseInteger(std::string_view s);

// The picture (cut to 40 characters) with the month in its first run of "m",
// the day in its first run of "d" and the year in its first run of "y", each
// number filling its run from the right ("yymmdd" on 19 April 1993: 930419).
std::string FormatToday(std::string_view picture, const CivilDate& today);

// ESC "[" A ";" B "m".
std::string AnsiColor(uint8_t a, uint8_t b);
// ESC "[2J".
std::string AnsiClearScreen();

}  // namespace logtally

#endif  // LOGTALLY_BASE_TEXT_HELPERS_H_
