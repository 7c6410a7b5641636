#ifndef LOGTALLY_FUZZ_FUZZ_CHECK_H_
#define LOGTALLY_FUZZ_FUZZ_CHECK_H_

// A broken invariant in a fuzz target: print what broke and abort, which
// libFuzzer reports as a crash and keeps the input.

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                    \
  do {                                                                           \
    if (!(condition)) {                                                          \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__,     \
                   #condition);                                                  \
      std::abort();                                                              \
    }                                                                            \
  } while (0)

#endif  // LOGTALLY_FUZZ_FUZZ_CHECK_H_
