#ifndef LOGTALLY_RUN_FATAL_ERROR_H_
#define LOGTALLY_RUN_FATAL_ERROR_H_

#include <string_view>

#include "base/exit_code.h"
#include "run/screen_console.h"

namespace logtally {

// What the fatal messages name: the directories as the run found them.
struct FatalContext {
  std::string_view ra_directory;   // code 243
  std::string_view nodelist_path;  // codes 245 and 246, and the code-10 stop
};

// Writes the report of fatal condition `code` to the current output area
// and gives the exit code, which is `code`. The run stops there: nothing
// else is written and no window is closed.
int FatalError(ScreenConsole& console, int code, const FatalContext& context);

// The stop for a nodelist file that NODEINC.RA names but that is missing:
// its own text, then exit code 10.
int MissingNodelistStop(ScreenConsole& console, std::string_view file_name,
                        std::string_view nodelist_path);

}  // namespace logtally

#endif  // LOGTALLY_RUN_FATAL_ERROR_H_
