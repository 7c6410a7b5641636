#include "platform/windows/wide_text.h"

#include <windows.h>

#include <cstdint>

#include "base/cp437.h"

namespace logtally {

std::wstring Cp437NameToWide(std::string_view cp437) {
  std::wstring wide;
  wide.reserve(cp437.size());
  for (char c : cp437) {
    uint8_t byte = uint8_t(c);
    wide += byte < 0x80 ? wchar_t(byte) : wchar_t(Cp437Glyph(byte));
  }
  return wide;
}

std::string Cp437NameToUtf8(std::string_view cp437) { return WideToUtf8(Cp437NameToWide(cp437)); }

std::string WideToCp437(std::wstring_view wide) {
  std::string out;
  out.reserve(wide.size());
  for (wchar_t w : wide) {
    if (w < 0x80) {
      out += char(w);
      continue;
    }
    char byte = '?';
    for (int b = 0x80; b <= 0xFF; ++b) {
      if (wchar_t(Cp437Glyph(uint8_t(b))) == w) {
        byte = char(b);
        break;
      }
    }
    out += byte;
  }
  return out;
}

std::wstring Cp437TextToWide(std::string_view cp437) {
  std::wstring wide;
  wide.reserve(cp437.size());
  for (char c : cp437) {
    if (c == '\r' || c == '\n')
      wide += wchar_t(c);
    else
      wide += wchar_t(Cp437Glyph(uint8_t(c)));
  }
  return wide;
}

std::wstring Utf8ToWide(std::string_view utf8) {
  if (utf8.empty()) return {};
  int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
  std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
  if (n > 0) ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  int n = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr,
                                nullptr);
  std::string utf8(size_t(n > 0 ? n : 0), '\0');
  if (n > 0)
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr,
                          nullptr);
  return utf8;
}

}  // namespace logtally
