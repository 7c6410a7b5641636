#ifndef LOGTALLY_PLATFORM_POSIX_POSIX_SIGNALS_H_
#define LOGTALLY_PLATFORM_POSIX_POSIX_SIGNALS_H_

// Every signal disposition of the program, in one place.
//
// BreakKeysOff: while it lives, Ctrl-C and Ctrl-\ do not interrupt the run,
// and a closed pipe and a file past the size limit (SIGXFSZ) are ordinary
// write errors; its end puts back what it found.
//
// TerminalHold: while a run holds its terminal, typed keys are not echoed,
// and the terminal is given back on every way out: a signal that ends the
// process first writes the console's release bytes and restores the
// terminal's modes, then ends the process as the signal would; Ctrl-Z does
// the same before the process stops, and when it is continued in the
// foreground it takes the terminal again and writes the console's resume
// bytes (which redraw the screen). The handlers write only what the console
// handed over beforehand, one write each.

#include <string_view>

namespace logtally {

class BreakKeysOff {
 public:
  BreakKeysOff();
  ~BreakKeysOff();
  BreakKeysOff(const BreakKeysOff&) = delete;
  BreakKeysOff& operator=(const BreakKeysOff&) = delete;
};

// One terminal at a time; every function is for the main flow only.
namespace terminal_hold {

// Takes terminal `fd`: echo off (when the process is in the terminal's
// foreground) and the handlers set. A signal ignored when the run began
// (nohup) stays ignored. False when a terminal is held already.
bool Begin(int fd);
// What the handlers write to give the terminal back and to take it again.
// Copied; the handlers always see one whole pair.
void SetBytes(std::string_view release, std::string_view resume);
// True once after each time the process was stopped and taken back.
bool TakeResumed();
// Gives the terminal's modes back and removes the handlers. The release
// bytes are the caller's to write.
void End();

}  // namespace terminal_hold

}  // namespace logtally

#endif  // LOGTALLY_PLATFORM_POSIX_POSIX_SIGNALS_H_
