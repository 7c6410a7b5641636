#include "run/text_window.h"

#include <algorithm>

namespace logtally {

const WindowColors& WindowColorsFor(bool monochrome) {
  return monochrome ? kMonochromeWindowColors : kColorWindowColors;
}

bool TextWindow::Open(const Rect& interior, const WindowColors& colors, WindowOptions options) {
  open_ = drawn_ = false;
  int margin = options.framed ? 1 : 0;
  if (interior.x2 < interior.x1 || interior.y2 < interior.y1) return false;
  if (interior.x1 - margin < 1 || interior.y1 - margin < 1 ||
      interior.x2 + margin > TextScreen::kColumns || interior.y2 + margin > TextScreen::kRows)
    return false;
  interior_ = interior;
  colors_ = colors;
  options_ = options;
  open_ = true;
  return true;
}

void TextWindow::SetExplosion(int pause_ms) {
  explode_ = true;
  pause_ms_ = std::max(0, pause_ms);
}

Rect TextWindow::Outer() const {
  if (!options_.framed) return interior_;
  return Rect{interior_.x1 - 1, interior_.y1 - 1, interior_.x2 + 1, interior_.y2 + 1};
}

Rect TextWindow::Bounds() const {
  Rect outer = Outer();
  if (shadow_) {
    outer.x2 = std::min(outer.x2 + 2, TextScreen::kColumns);
    outer.y2 = std::min(outer.y2 + 1, TextScreen::kRows);
  }
  return outer;
}

bool TextWindow::InShadow(int x, int y) const {
  if (!shadow_) return false;
  Rect o = Outer();
  bool right = x > o.x2 && x <= o.x2 + 2 && y > o.y1 && y <= o.y2;
  bool below = y == o.y2 + 1 && x >= o.x1 + 2 && x <= o.x2 + 2;
  return right || below;
}

void TextWindow::DrawBox(const Rect& outer) {
  TextScreen& screen = console_->screen();
  Rect inside = outer;
  if (options_.framed) {
    const FrameChars& f = frame_chars_;
    uint8_t a = colors_.frame;
    for (int x = outer.x1 + 1; x < outer.x2; ++x) {
      screen.At(x, outer.y1) = Cell{f.top, a, true};
      screen.At(x, outer.y2) = Cell{f.bottom, a, true};
    }
    for (int y = outer.y1 + 1; y < outer.y2; ++y) {
      screen.At(outer.x1, y) = Cell{f.left, a, true};
      screen.At(outer.x2, y) = Cell{f.right, a, true};
    }
    screen.At(outer.x1, outer.y1) = Cell{f.upper_left, a, true};
    screen.At(outer.x1, outer.y2) = Cell{f.lower_left, a, true};
    screen.At(outer.x2, outer.y1) = Cell{f.upper_right, a, true};
    screen.At(outer.x2, outer.y2) = Cell{f.lower_right, a, true};
    inside = Rect{outer.x1 + 1, outer.y1 + 1, outer.x2 - 1, outer.y2 - 1};
  }
  if (!options_.cleared) return;
  for (int y = inside.y1; y <= inside.y2; ++y)
    for (int x = inside.x1; x <= inside.x2; ++x) screen.At(x, y) = Cell{' ', colors_.text, true};
}

Rect TextWindow::StepRect(int step) const {
  Rect o = Outer();
  int least = options_.framed ? 2 : 1;
  auto span = [&](int full) {
    int grown = (full * step + kExplosionSteps - 1) / kExplosionSteps;
    return std::clamp(grown, std::min(least, full), full);
  };
  int w = span(o.width());
  int h = span(o.height());
  int x1 = o.x1 + (o.width() - w) / 2;
  int y1 = o.y1 + (o.height() - h) / 2;
  return Rect{x1, y1, x1 + w - 1, y1 + h - 1};
}

void TextWindow::Pause() {
  if (pause_ms_ > 0) clock_->SleepMs(pause_ms_);
}

void TextWindow::RestoreSaved() {
  Rect b = Bounds();
  Rect o = Outer();
  TextScreen& screen = console_->screen();
  size_t i = 0;
  for (int y = b.y1; y <= b.y2; ++y)
    for (int x = b.x1; x <= b.x2; ++x, ++i) {
      bool covered = (x >= o.x1 && x <= o.x2 && y >= o.y1 && y <= o.y2) || InShadow(x, y);
      if (covered && i < saved_.size()) screen.At(x, y) = saved_[i];
    }
}

void TextWindow::Draw() {
  if (!open_ || drawn_) return;
  TextScreen& screen = console_->screen();
  Rect b = Bounds();
  saved_.clear();
  for (int y = b.y1; y <= b.y2; ++y)
    for (int x = b.x1; x <= b.x2; ++x) saved_.push_back(screen.At(x, y));

  console_->WindowOpened();
  if (explode_) {
    for (int step = 1; step < kExplosionSteps; ++step) {
      DrawBox(StepRect(step));
      console_->Present();
      Pause();
    }
  }
  Rect o = Outer();
  DrawBox(o);
  if (options_.framed && !header_.empty()) {
    int start = interior_.x1 + (interior_.width() - int(header_.size())) / 2;
    for (size_t i = 0; i < header_.size(); ++i) {
      int x = start + int(i);
      if (x > o.x1 && x < o.x2) screen.At(x, o.y1) = Cell{uint8_t(header_[i]), colors_.header, true};
    }
  }
  for (int y = b.y1; y <= b.y2; ++y)
    for (int x = b.x1; x <= b.x2; ++x)
      if (InShadow(x, y)) {
        screen.At(x, y).attr = colors_.shadow;
        screen.At(x, y).window = true;
      }

  saved_area_ = console_->area();
  saved_cursor_x_ = console_->cursor_x();
  saved_cursor_y_ = console_->cursor_y();
  saved_attribute_ = console_->attribute();
  saved_cursor_visible_ = screen.cursor_visible;
  console_->SetArea(interior_, interior_.x1, interior_.y1);
  console_->SetAttribute(colors_.text);
  drawn_ = true;
  console_->Present();
}

void TextWindow::Erase() {
  if (!drawn_) return;
  if (explode_) {
    for (int step = kExplosionSteps - 1; step >= 1; --step) {
      RestoreSaved();
      DrawBox(StepRect(step));
      console_->Present();
      Pause();
    }
  }
  RestoreSaved();
  console_->SetArea(saved_area_, saved_cursor_x_, saved_cursor_y_);
  console_->SetAttribute(saved_attribute_);
  drawn_ = false;
  console_->Present();
  if (saved_cursor_visible_ && !console_->screen().cursor_visible) console_->RestoreCursor();
}

void TextWindow::Dispose() {
  saved_.clear();
  saved_.shrink_to_fit();
  header_.clear();
  header_.shrink_to_fit();
  shadow_ = false;
  explode_ = false;
  open_ = drawn_ = false;
}

}  // namespace logtally
