#include "run/console_windows.h"

namespace logtally {

const TextWindow* WindowStack::slot(int n) const {
  if (n < 1 || n > kSlots || !slots_[n - 1]) return nullptr;
  return &*slots_[n - 1];
}

TextWindow* WindowStack::TakeSlot() {
  if (counter_ < 1 || counter_ > kSlots) return nullptr;
  return &slots_[counter_ - 1].emplace(console_, clock_);
}

void WindowStack::Show(TextWindow* window, const Rect& interior, std::string_view header) {
  if (window == nullptr) return;
  if (!window->Open(interior, WindowColorsFor(console_.monochrome()), WindowOptions{}))
    return;
  window->SetExplosion(0);
  window->AddShadow();
  if (!header.empty()) window->AddHeader(header);
  window->SetFrameChars(kSingleLineFrame);
  window->Draw();
}

void WindowStack::OpenTitleWindow() {
  Show(TakeSlot(), kTitleWindowInterior, {});
  ++counter_;
  console_.SetColor(kLightCyan);
}

void WindowStack::OpenStatusWindow() { Show(TakeSlot(), kStatusWindowInterior, kStatusWindowHeader); }

void WindowStack::CloseAll() {
  while (counter_ > 0) {
    if (counter_ <= kSlots && slots_[counter_ - 1]) {
      TextWindow& window = *slots_[counter_ - 1];
      window.Erase();
      window.Dispose();
    }
    --counter_;
  }
  console_.LeaveWindows();
}

}  // namespace logtally
