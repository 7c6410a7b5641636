#include "platform/plain_console.h"

#include "base/cp437.h"

namespace logtally {

std::string PlainConsole::ToPlain(std::string_view cp437) {
  std::string out;
  for (char c : cp437) {
    if (c == '\r') continue;
    if (c == '\n')
      out += '\n';
    else
      AppendUtf8(Cp437Glyph(uint8_t(c)), &out);
  }
  return out;
}

void PlainConsole::Text(std::string_view cp437, uint8_t, Area) { Emit(ToPlain(cp437)); }

void PlainConsole::WindowOpened() {
  if (!at_line_start_) Emit("\n");
}

void PlainConsole::LeaveWindows() {
  if (!at_line_start_) Emit("\n");
}

void PlainConsole::ErrorLine(std::string_view line, Severity severity) {
  std::string text(journal_ ? JournalPriority(severity) : "");
  text += line;
  text += '\n';
  (void)err_(text);
}

Status PlainConsole::OutputLine(std::string_view line) {
  std::string text(line);
  text += '\n';
  at_line_start_ = true;
  return out_(text);
}

void PlainConsole::Emit(const std::string& bytes) {
  if (bytes.empty()) return;
  (void)out_(bytes);
  at_line_start_ = bytes.back() == '\n';
}

}  // namespace logtally
