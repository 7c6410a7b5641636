#ifndef LOGTALLY_PLATFORM_POSIX_TERMINAL_RENDERER_H_
#define LOGTALLY_PLATFORM_POSIX_TERMINAL_RENDERER_H_

// Paints the screen model on a terminal: it keeps the screen as the
// terminal last showed it and sends only what changed.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/posix/terminal_caps.h"
#include "base/text_screen.h"

namespace logtally {

// Where terminal bytes go: the terminal's descriptor, or a string in tests.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void Write(std::string_view bytes) = 0;
};

class StringByteSink : public ByteSink {
 public:
  void Write(std::string_view bytes) override { bytes_.append(bytes); }
  const std::string& bytes() const { return bytes_; }
  void Clear() { bytes_.clear(); }

 private:
  std::string bytes_;
};

// How a DOS attribute shows: in colour with blink, or (colours off) only as
// reverse video for a non-black background.
enum class ColorMode { kColor, kNoColor };

class TerminalRenderer {
 public:
  TerminalRenderer(const TerminalCaps& caps, ColorMode mode) : caps_(caps), mode_(mode) {}

  // The terminal's size in cells; cells beyond it are not drawn (the model
  // stays 80 by 25). A change of size repaints everything at the next
  // Present.
  void SetSize(int columns, int rows);

  // Sends the cells of `back` that differ from what the terminal shows, in
  // one write: the cursor is moved only when the next changed cell is not
  // the one after the last written, the attribute is sent only when it
  // changes, and each cell is its code page 437 glyph in UTF-8.
  void Present(const TextScreen& back, ByteSink& out);

  // Forgets what the terminal shows (after a clear or a switch of screens):
  // the next Present sends every cell and the attribute.
  void Invalidate();

  // The bytes that paint again, from a cleared screen, everything the
  // terminal shows now, ending with the attribute current that it has now.
  std::string Repaint() const;

  // The screen's rows as lines of at most `columns` cells, each cell in its
  // colours, each line ending with the reset and CR LF.
  std::string Lines(const TextScreen& screen, int columns) const;

  // The sequence that makes `attr` current, always starting from the reset.
  // A black background is sent only for a cell's own background (a
  // window's); otherwise it is the terminal's.
  std::string AttributeSequence(uint8_t attr, bool own_background) const;

 private:
  // Appends the first `columns` cells of row `y`, an attribute sent only
  // where it differs from *attr.
  void AppendRow(const TextScreen& screen, int y, int columns, int* attr, std::string* bytes) const;

  const TerminalCaps& caps_;
  ColorMode mode_;
  int columns_ = TextScreen::kColumns;
  int rows_ = TextScreen::kRows;
  TextScreen front_;
  bool front_valid_ = false;
  int shown_attr_ = -1;  // see Key()
};

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_TERMINAL_RENDERER_H_
