#ifndef LOGTALLY_BASE_EXIT_CODE_H_
#define LOGTALLY_BASE_EXIT_CODE_H_

// Every exit code of the program, in one table. A run ends with 0, with the
// code of a numbered fatal condition, or with the DOS error number of an
// input or output failure that no stage checks.

namespace logtally {

enum ExitCode : int {
  kExitOk = 0,
  kExitMissingNodelist = 10,   // a nodelist file named in NODEINC.RA is missing
  kExitUsage = 64,             // an unknown or malformed option (sysexits' EX_USAGE)
  kExitNoRaDirectory = 241,    // CONFIG.RA not found via LOGTALLY, PATH or RA
  kExitNoDBridgeDirectory = 242,  // DBRIDGE.PRM not found via PATH, DB or DBRIDGE
  kExitConfigUnusable = 244,   // CONFIG.RA does not open, or is short
  kExitNoNodeInc = 245,        // NODEINC.RA missing from the nodelist directory
  kExitNoNodeIdx = 246,        // NODEIDX.RA missing from the nodelist directory
  kExitNodeIncUnusable = 247,  // NODEINC.RA does not open
  kExitNodeIdxUnusable = 248,  // NODEIDX.RA does not open
  kExitActivityUnusable = 250, // LASTCALL.BBS, DBRIDGE.DL1 or DBRIDGE.DL2 does not open
};

// The DOS error numbers by which an input or output failure ends the run.
enum DosError : int {
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosNotEnoughMemory = 8,    // memory for the run's lists could not be had
  kDosFileExists = 80,        // a new file's name is taken
  kDosSharingViolation = 32,  // another program holds the file open for writing, or another run
                              // the report directory
  kDosReadError = 100,   // a failed read, or a short trailing record
  kDosWriteError = 101,  // a failed write (disk full)
  kDosFileNotOpen = 103,
};

}  // namespace logtally

#endif  // LOGTALLY_BASE_EXIT_CODE_H_
