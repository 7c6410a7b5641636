#ifndef LOGTALLY_TESTS_SUPPORT_FATAL_TEXT_H_
#define LOGTALLY_TESTS_SUPPORT_FATAL_TEXT_H_

// The plain lines of a fatal stop, written by the program's own stop. The
// texts themselves are asserted once, in tests/run/fatal_error_test.cc;
// every other test checks with these that a run made the stop it should,
// naming the directories it should.

#include <string>
#include <string_view>

#include "run/fatal_error.h"

namespace logtally {

// The directories of the trees of tools/sample_bbs.h and of TempBbs.
inline constexpr FatalContext kStandardFatalContext{"C:\\RA\\NODELIST"};

// From the empty line before "PANIC!" to the empty line after "Aborting!".
std::string FatalText(int code, const FatalContext& context = kStandardFatalContext);
std::string MissingNodelistText(std::string_view file_name,
                                std::string_view nodelist_path = kStandardFatalContext.nodelist_path);

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_FATAL_TEXT_H_
