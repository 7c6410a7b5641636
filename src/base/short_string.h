#ifndef LOGTALLY_BASE_SHORT_STRING_H_
#define LOGTALLY_BASE_SHORT_STRING_H_

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace logtally {

// A length-prefixed code page 437 text of capacity N (at most 255): storing
// longer text keeps its first N bytes. It costs its bytes and one length
// byte, with no allocation.
template <size_t N>
class ShortString {
  static_assert(N >= 1 && N <= 255, "a ShortString holds at most 255 bytes");

 public:
  static constexpr size_t kCapacity = N;

  ShortString() = default;
  ShortString(std::string_view text) { Assign(text); }  // NOLINT: texts convert freely

  void Assign(std::string_view text) {
    length_ = uint8_t(text.size() < N ? text.size() : N);
    if (length_ != 0) std::memcpy(bytes_.data(), text.data(), length_);
  }
  ShortString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
  void Clear() { length_ = 0; }

  std::string_view view() const { return std::string_view(bytes_.data(), length_); }
  // The N bytes of storage, the text first; the bytes after the text have
  // no meaning. Lets a writer copy a whole field at once.
  const char* data() const { return bytes_.data(); }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  size_t size() const { return length_; }
  bool empty() const { return length_ == 0; }

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }

 private:
  uint8_t length_ = 0;
  std::array<char, N> bytes_;
};

// The capacity of every helper result and of a text read from a record or a
// line: 255 bytes.
constexpr size_t kMaxText = 255;

}  // namespace logtally

#endif  // LOGTALLY_BASE_SHORT_STRING_H_
