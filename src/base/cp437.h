#ifndef LOGTALLY_BASE_CP437_H_
#define LOGTALLY_BASE_CP437_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace logtally {

// The Unicode glyph of a code page 437 byte as the PC screen shows it: box
// lines, bullets, and the pictures of the bytes below 0x20 (0x00 shows as a
// blank).
char16_t Cp437Glyph(uint8_t byte);

// The UTF-8 bytes of Cp437Glyph(byte).
std::string_view Cp437GlyphUtf8(uint8_t byte);

// Appends the UTF-8 bytes of a code point below 0x10000.
void AppendUtf8(char16_t code, std::string* out);

}  // namespace logtally

#endif  // LOGTALLY_BASE_CP437_H_
