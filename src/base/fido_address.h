#ifndef LOGTALLY_BASE_FIDO_ADDRESS_H_
#define LOGTALLY_BASE_FIDO_ADDRESS_H_

// A FidoNet address and the system name the nodelist gives it.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/short_string.h"

namespace logtally {

// zone:net/node.point, each as the 16-bit field the logs and the index hold.
struct FidoAddress {
  int16_t zone = 0;
  int16_t net = 0;
  int16_t node = 0;
  int16_t point = 0;
  bool operator==(const FidoAddress&) const = default;
};

// The system name of a lookup: always 22 characters.
constexpr size_t kSystemNameWidth = 22;
using SystemName = ShortString<kSystemNameWidth>;
// The name of an address that cannot be resolved.
inline constexpr std::string_view kUnknownNode = "* Unknown Node *      ";

}  // namespace logtally

#endif  // LOGTALLY_BASE_FIDO_ADDRESS_H_
