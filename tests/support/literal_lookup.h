#ifndef LOGTALLY_TESTS_SUPPORT_LITERAL_LOOKUP_H_
#define LOGTALLY_TESTS_SUPPORT_LITERAL_LOOKUP_H_

// The system-name lookup written plainly, as a reference for the fast one:
// the node index walked from its head for every call, the nodelist file
// opened, positioned and read forward through an 8192-byte buffer for every
// call. It shares no reading or field code with the program.

#include <cstdint>
#include <string>

#include "base/fido_address.h"
#include "nodelist/nodelist_index.h"
#include "platform/platform.h"

namespace logtally {

// The 22-character name of the address, or "* Unknown Node *" and six
// blanks. *status receives a read failure after the file was opened.
std::string LiteralLookupSystemName(const Platform& platform, const NodelistIndex& index,
                                    const FidoAddress& address, Status* status);

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_LITERAL_LOOKUP_H_
