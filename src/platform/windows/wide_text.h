#ifndef LOGTALLY_PLATFORM_WINDOWS_WIDE_TEXT_H_
#define LOGTALLY_PLATFORM_WINDOWS_WIDE_TEXT_H_

// Text at the Windows boundary: the program's names and values are code
// page 437, the code page of the BBS's data; Windows' wide calls take and
// give UTF-16.

#include <string>
#include <string_view>

namespace logtally {

// A name in code page 437 as UTF-16: ASCII as it is, every byte from 0x80
// its Unicode character.
std::wstring Cp437NameToWide(std::string_view cp437);

// A name in code page 437 as UTF-8, for messages.
std::string Cp437NameToUtf8(std::string_view cp437);

// UTF-16 back to code page 437: a character the code page lacks becomes "?".
std::string WideToCp437(std::wstring_view wide);

// The screen glyphs of code page 437 text, as the console shows them: the
// pictures of the control bytes too, except CR and LF, which stay controls.
std::wstring Cp437TextToWide(std::string_view cp437);

// UTF-8 to UTF-16 and back, for diagnostics.
std::wstring Utf8ToWide(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_WINDOWS_WIDE_TEXT_H_
