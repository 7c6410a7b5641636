#ifndef LOGTALLY_TESTS_SUPPORT_MAN_PAGE_H_
#define LOGTALLY_TESTS_SUPPORT_MAN_PAGE_H_

// The man page of the source tree (man/logtally.1.in), read as the reference
// of the options, the environment and the exit codes: the tags of a
// section's .TP entries as text, with the man macros' fonts and escapes
// taken out. Where an entry's tag differs on Windows (.ie/.el on the
// register W), both tags count.

#include <set>
#include <string>
#include <vector>

namespace logtally {

// The lines of the man page's section NAME (".SH NAME" up to the next
// ".SH"); empty when the page has no such section.
std::vector<std::string> ManSectionLines(const std::string& name);

// The tags of the section's .TP entries, each as plain text:
// ".BI \-\-drive " X" = DIR" is "--drive X=DIR".
std::vector<std::string> ManSectionTags(const std::string& name);

// A line of man source as the reader sees it: a macro's words joined (by
// blanks for .B and .I, without for the alternating ones), font changes
// left out, \- as -, \e as \, the quotes as quotes.
std::string ManText(const std::string& line);

// Every number in the tags of EXIT STATUS.
std::set<int> ManExitCodes();

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_MAN_PAGE_H_
