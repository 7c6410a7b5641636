#ifndef LOGTALLY_BASE_PROGRAM_IDENTITY_H_
#define LOGTALLY_BASE_PROGRAM_IDENTITY_H_

#include <string_view>

namespace logtally {

// The program's name: banner and title text, its own environment variable,
// and the base name of the report files and of the scratch file.
inline constexpr std::string_view kProgramName = "LOGTALLY";
inline constexpr std::string_view kVersion = "Version 3.50";
inline constexpr std::string_view kReleaseDate = "19-Apr-93";
inline constexpr std::string_view kVersionNumber = "3.50";

// The texts in which the two builds differ.
struct ProgramTitles {
  std::string_view banner_piece;  // after the name in the banner
  std::string_view window_piece;  // after the name in the title window
  std::string_view report_title;  // first part of each report page's title
  std::string_view command;       // the program's file name, for help and messages
  std::string_view build;         // which build this is, for --version
};

// The standard build and the build for 80286-class processors.
extern const ProgramTitles kStandardTitles;
extern const ProgramTitles k286Titles;

}  // namespace logtally

#endif  // LOGTALLY_BASE_PROGRAM_IDENTITY_H_
