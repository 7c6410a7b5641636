#ifndef LOGTALLY_TESTS_SUPPORT_REAL_DATA_H_
#define LOGTALLY_TESTS_SUPPORT_REAL_DATA_H_

// The real nodelists that some tests read. They are not part of the project
// (FidoNet's distribution terms): the folder is found through the
// environment variable LOGTALLY_REALDATA_DIR at test time, else the CMake
// cache variable of the same name, else shared/realdata beside the project.

#include <string>

namespace logtally {

// The folder that holds nodelists/.
std::string RealDataDir();

// The bytes of a file under nodelists/ ("fidonet-1996-day362/nodelist.362"),
// or the empty text when it cannot be read.
std::string ReadRealNodelist(const std::string& relative);

// Empty when the file can be read; otherwise one line that says where it was
// looked for and how to point at a copy.
std::string RealNodelistMissing(const std::string& relative);

// True when a missing real nodelist is a failure rather than a skip
// (LOGTALLY_REQUIRE_REALDATA=1, set by CI where the folder is present).
bool RealDataRequired();

}  // namespace logtally

// Skips the test with the reason when the real nodelist is missing, or fails
// it when the real data is required.
#define LOGTALLY_NEED_REAL_NODELIST(relative)                                  \
  do {                                                                         \
    std::string logtally_missing = ::logtally::RealNodelistMissing(relative);  \
    if (!logtally_missing.empty()) {                                           \
      if (::logtally::RealDataRequired()) FAIL() << logtally_missing;          \
      GTEST_SKIP() << logtally_missing;                                        \
    }                                                                          \
  } while (false)

#endif  // LOGTALLY_TESTS_SUPPORT_REAL_DATA_H_
