#ifndef LOGTALLY_PLATFORM_LOCAL_TIME_H_
#define LOGTALLY_PLATFORM_LOCAL_TIME_H_

// The host's local time zone through the C library alone (mktime, gmtime),
// for the hosts' clocks.

#include <cstdint>

#include "base/civil_date.h"

namespace logtally {

// The offset from UTC, in seconds east, of the local wall-clock time
// `second` seconds into the day `date` (Clock::UtcOffsetSeconds); 0 when
// the library cannot place it. Not for several threads at once (gmtime).
int UtcOffsetOfLocalTime(CivilDate date, uint32_t second);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_LOCAL_TIME_H_
