#ifndef LOGTALLY_RUN_PROGRAM_RUN_H_
#define LOGTALLY_RUN_PROGRAM_RUN_H_

#include <string_view>

#include "base/program_identity.h"
#include "platform/platform.h"

namespace logtally {

// The whole run, start to exit, on the given platform. Returns the exit
// code: 0, a fatal code, or the DOS error number of an unchecked failure.
int RunProgram(const Platform& platform, const ProgramTitles& titles);

}  // namespace logtally

#endif  // LOGTALLY_RUN_PROGRAM_RUN_H_
