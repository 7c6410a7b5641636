#ifndef LOGTALLY_PLATFORM_OUTPUT_NAMES_H_
#define LOGTALLY_PLATFORM_OUTPUT_NAMES_H_

// The names of the new files that replace report files (OutputFile in
// platform.h). Every host names them the same way, so that the next run can
// tell what a killed run left behind from anything else in the directory.

#include <cstdint>
#include <string>
#include <string_view>

namespace logtally {

// "LOGTALLY.~" followed by six upper-case letters and digits taken from
// `unique`.
std::string OutputTemporaryName(uint64_t unique);

// True for a name of exactly that form (letter case as written).
bool IsOutputTemporaryName(std::string_view name);

// The start those names share ("LOGTALLY.~"), for a host's directory search.
std::string OutputTemporaryPrefix();

// A different number for each call in one process: `process` (its id) and
// `clock` (a reading that differs between processes that share an id over
// time) mixed with a counter.
uint64_t NextOutputUnique(uint64_t process, uint64_t clock);

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_OUTPUT_NAMES_H_
