#ifndef LOGTALLY_RUN_CONSOLE_WINDOWS_H_
#define LOGTALLY_RUN_CONSOLE_WINDOWS_H_

// The run's two console windows, the title window across the top and the
// " Do NOT disturb! " status window near the bottom, and the table that
// holds them until they are closed at the end of the run.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "run/screen_console.h"
#include "run/text_window.h"

namespace logtally {

// The interiors of the two windows; each frame lies one cell outside.
inline constexpr Rect kTitleWindowInterior{2, 2, 79, 2};
inline constexpr Rect kStatusWindowInterior{6, 20, 75, 23};
inline constexpr std::string_view kStatusWindowHeader = " Do NOT disturb! ";

// The table of window slots, numbered from 1, and its one-byte counter,
// which starts at 1 and names the slot the next window takes. The title
// window takes its slot and advances the counter; the status window, the
// last one, takes the slot the counter names and leaves the counter there,
// so that at the end the counter names the topmost window. Slots are never
// released.
class WindowStack {
 public:
  static constexpr int kSlots = 2;

  WindowStack(ScreenConsole& console, Clock& clock) : console_(console), clock_(clock) {}

  uint8_t counter() const { return counter_; }
  // The window in slot n (1-based), or nullptr for an empty or unknown slot.
  const TextWindow* slot(int n) const;

  // TitleWindow: interior (2, 2, 79, 2), framed and cleared, exploding with
  // no pause, shadowed, single-line frame; drawn, the counter advanced, and
  // text colour 11 set.
  void OpenTitleWindow();
  // StatusWindow: interior (6, 20, 75, 23), as the title window plus the
  // header " Do NOT disturb! "; drawn in its slot, the counter left as it is.
  // Console output then goes inside it in white on black.
  void OpenStatusWindow();
  // While the counter is above 0: erase the window in the slot it names,
  // dispose of it and lower the counter. Then the console leaves the window
  // phase.
  void CloseAll();

 private:
  // A fresh window in the slot the counter names, or nullptr when the
  // counter names no slot.
  TextWindow* TakeSlot();
  // Opens, decorates and draws a window of the run.
  void Show(TextWindow* window, const Rect& interior, std::string_view header);

  ScreenConsole& console_;
  Clock& clock_;
  uint8_t counter_ = 1;
  std::array<std::optional<TextWindow>, kSlots> slots_;
};

}  // namespace logtally

#endif  // LOGTALLY_RUN_CONSOLE_WINDOWS_H_
