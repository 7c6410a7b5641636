#ifndef LOGTALLY_TESTS_SUPPORT_MAN_PAGE_H_
#define LOGTALLY_TESTS_SUPPORT_MAN_PAGE_H_

// The man page of the source tree (man/logtally.1.in), read as the reference
// of the options, the environment and the exit codes: the tags of a
// section's .TP entries as text, with the man macros' fonts and escapes
// taken out. The page is the Linux page and, formatted with the register W
// set, the Windows manual: what stands under .ie/.el/.if on W belongs to one
// of the two.

#include <set>
#include <string>
#include <vector>

namespace logtally {

enum class ManVariant { kLinux, kWindows };

// Every line of the page's source, conditions and all.
std::vector<std::string> ManPageLines();

// The lines of the section NAME (".SH NAME" up to the next ".SH") that the
// variant's page holds, a one-line condition as the line it holds; empty
// when the page has no such section.
std::vector<std::string> ManSectionLines(const std::string& name, ManVariant variant);

// The tags of the section's .TP entries in the variant's page, each as plain
// text: ".BI \-\-drive " X" = DIR" is "--drive X=DIR".
std::vector<std::string> ManSectionTags(const std::string& name, ManVariant variant);

// A line of man source as the reader sees it: a macro's words joined (by
// blanks for .B and .I, without for the alternating ones), font changes
// left out, \- as -, \e as \, the quotes as quotes.
std::string ManText(const std::string& line);

// Every number in the tags of EXIT STATUS, of both variants.
std::set<int> ManExitCodes();

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_MAN_PAGE_H_
