#ifndef LOGTALLY_TESTS_SYSCALL_STRACE_RUN_H_
#define LOGTALLY_TESTS_SYSCALL_STRACE_RUN_H_

// The built program run under strace: once to learn the system calls of a
// run, then again with one call failed (-e inject=NAME:error=ERRNO:when=N)
// or the process killed at one call (-e inject=NAME:signal=KILL:when=N).

#include <string>
#include <vector>

#include "support/run_binary.h"

namespace logtally::syscall {

// Empty when strace runs here and may trace a child; otherwise why not, for
// a skip.
std::string WhyNoStrace();

// How a trace names what a call works on: the tree's root becomes "C:", the
// directory of the program "<program>", the directory that holds the tree
// "<work>", and every name of the program's temporary pattern
// "<temporary>", so that the names of two runs compare.
struct TargetNames {
  std::string root;
  std::string program_directory;
  std::string work;
  std::string Normalize(std::string path) const;
};

// One system call of a trace.
struct TracedCall {
  std::string name;     // "openat", "newfstatat"
  int occurrence = 0;   // of this name in the trace, from 1: strace's when=N
  std::string target;   // the path or the descriptor's file, normalized; may be empty
  std::string line;     // as strace wrote it
  bool injected = false;   // strace changed its result
  bool killed_at = false;  // the process was killed on entering it
};

// The calls of a trace written by strace -f -y -o FILE, in order.
std::vector<TracedCall> ParseTrace(const std::string& text, const TargetNames& names);

struct TracedRun {
  BinaryResult result;
  std::vector<TracedCall> calls;
};

// Runs `program` under strace with `strace_options` (each a word, such as
// "-e", "inject=read:error=EIO:when=3"), the trace written to `trace_file`.
// The result is the program's: strace passes on its exit code or signal.
TracedRun RunTraced(const BinaryRun& program, const std::vector<std::string>& strace_options,
                    const std::string& trace_file, const TargetNames& names);

}  // namespace logtally::syscall

#endif  // LOGTALLY_TESTS_SYSCALL_STRACE_RUN_H_
