#ifndef LOGTALLY_BASE_CP437_H_
#define LOGTALLY_BASE_CP437_H_

#include <cstddef>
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

// The bytes of the UTF-8 sequence that starts with `lead` in valid UTF-8.
inline size_t Utf8SequenceBytes(uint8_t lead) { return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4; }

// Appends the UTF-8 bytes of a code point below 0x10000.
void AppendUtf8(char16_t code, std::string* out);

// UTF-8 text back in code page 437: each code point as the byte whose
// glyph it is (Cp437Glyph), a blank for U+0000 to U+001F and U+007F, and
// "?" for a code point no byte shows, the glyphs of the control bytes
// (U+263A for 0x01...) among them: no control byte comes back from a file
// anyone may have edited. The text is taken to be valid UTF-8
// (as a JSON parser gives it); a broken sequence gives "?" too.
std::string Cp437FromUtf8(std::string_view utf8);

// Text of the BBS's files, code page 437, as UTF-8: each byte its glyph.
std::string Cp437ToUtf8(std::string_view cp437);

}  // namespace logtally

#endif  // LOGTALLY_BASE_CP437_H_
