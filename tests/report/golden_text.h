#ifndef LOGTALLY_TESTS_REPORT_GOLDEN_TEXT_H_
#define LOGTALLY_TESTS_REPORT_GOLDEN_TEXT_H_

// The hand-written expected report files of tests/report/golden: their
// notation (README there) turned into bytes.

#include <string>

namespace logtally {

// The bytes a golden text stands for.
std::string DecodeGolden(const std::string& text);
// The bytes of tests/report/golden/<name>; fails the test when unreadable.
std::string ReadGolden(const std::string& name);
// Where two texts first differ, with the line around it shown, for messages.
std::string FirstDifference(const std::string& got, const std::string& want);

}  // namespace logtally

#endif  // LOGTALLY_TESTS_REPORT_GOLDEN_TEXT_H_
