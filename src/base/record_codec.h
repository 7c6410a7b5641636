#ifndef LOGTALLY_BASE_RECORD_CODEC_H_
#define LOGTALLY_BASE_RECORD_CODEC_H_

// Little-endian fields of fixed-size records, read by offset. The caller
// guarantees that the field lies inside the record.

#include <cstdint>
#include <span>
#include <string_view>

namespace logtally {

inline uint8_t DecodeU8(std::span<const uint8_t> r, size_t at) { return r[at]; }

inline uint16_t DecodeU16(std::span<const uint8_t> r, size_t at) {
  return uint16_t(r[at] | (r[at + 1] << 8));
}

inline int16_t DecodeI16(std::span<const uint8_t> r, size_t at) {
  return int16_t(DecodeU16(r, at));
}

inline uint32_t DecodeU32(std::span<const uint8_t> r, size_t at) {
  return uint32_t(r[at]) | (uint32_t(r[at + 1]) << 8) | (uint32_t(r[at + 2]) << 16) |
         (uint32_t(r[at + 3]) << 24);
}

inline int32_t DecodeI32(std::span<const uint8_t> r, size_t at) {
  return int32_t(DecodeU32(r, at));
}

// A length-prefixed text field of `capacity` bytes after its length byte.
// A length byte larger than the capacity is taken as the capacity, so the
// text never reaches outside its field.
inline std::string_view DecodeText(std::span<const uint8_t> r, size_t at, size_t capacity) {
  size_t length = r[at];
  if (length > capacity) length = capacity;
  return std::string_view(reinterpret_cast<const char*>(r.data() + at + 1), length);
}

}  // namespace logtally

#endif  // LOGTALLY_BASE_RECORD_CODEC_H_
