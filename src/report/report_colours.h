#ifndef LOGTALLY_REPORT_REPORT_COLOURS_H_
#define LOGTALLY_REPORT_REPORT_COLOURS_H_

// The colour sequences of the coloured pages, ESC "[" A ";" B "m" as
// AnsiColor makes them, spelt out once: a page of a busy day writes
// hundreds of thousands of them.

#include <string_view>

namespace logtally {

inline constexpr std::string_view kCyan = "\x1b[1;36m";
inline constexpr std::string_view kWhite = "\x1b[1;37m";
inline constexpr std::string_view kRed = "\x1b[1;31m";
inline constexpr std::string_view kYellow = "\x1b[1;33m";
inline constexpr std::string_view kMagenta = "\x1b[1;35m";
inline constexpr std::string_view kBlue = "\x1b[1;34m";
inline constexpr std::string_view kGreen = "\x1b[1;32m";
inline constexpr std::string_view kBlinkingYellow = "\x1b[5;33m";
inline constexpr std::string_view kPlainBlue = "\x1b[0;34m";

}  // namespace logtally

#endif  // LOGTALLY_REPORT_REPORT_COLOURS_H_
