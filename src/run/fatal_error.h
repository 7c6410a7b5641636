#ifndef LOGTALLY_RUN_FATAL_ERROR_H_
#define LOGTALLY_RUN_FATAL_ERROR_H_

#include <string_view>

#include "base/exit_code.h"
#include "run/directories.h"
#include "run/screen_console.h"

namespace logtally {

// What the fatal messages name: the directories as the run found them.
struct FatalContext {
  std::string_view nodelist_path;  // codes 245 and 246, and the code-10 stop
};

// Writes the report of fatal condition `code` to the current output area
// and gives the exit code, which is `code`. The run stops there: nothing
// else is written and no window is closed; open windows stay in view.
int FatalError(ScreenConsole& console, int code, const FatalContext& context);

// The one line a fatal stop writes on standard error, after its report:
// the program's name, the condition, the file or variable with its host
// path, the host's reason, what to do, and the exit code. `fatal` is the
// stage's Status::Fatal; `directories` as the search left them.
std::string FatalErrorLine(const Status& fatal, const Directories& directories,
                           std::string_view nodelist_path, FileSystem& files);

// The one line a stop on a DOS error (an input or output failure) writes on
// standard error: the host's message, what to do about it (in the words of
// Windows' tools on Windows), and the error number; a message that already
// says what to do is the line as it is.
std::string IoFailureLine(const Status& failure, FileSystem& files, bool windows = false);

// The line on standard error for help, version or the check whose text
// did not reach standard output (ConsoleDevice::OutputLine's failure), in
// the words of IoFailureLine: "logtally: cannot write standard output:
// No space left on device: make room ..., then run again (error 101)". The
// command then ends with the failure's error number.
std::string OutputFailureLine(const Status& failure);

// The stop of a run that could not have the memory it needed, once
// everything of it is let go (its new report files among them): back to
// the plain screen with the normal cursor, its line on standard error,
// and DOS error 8 (not enough memory).
int OutOfMemoryStop(const Platform& platform);

// The stop for a nodelist file that NODEINC.RA names but that is missing:
// its own text, then exit code 10.
int MissingNodelistStop(ScreenConsole& console, std::string_view file_name,
                        std::string_view nodelist_path);

}  // namespace logtally

#endif  // LOGTALLY_RUN_FATAL_ERROR_H_
