#ifndef LOGTALLY_TESTS_SUPPORT_HTML_PAGE_H_
#define LOGTALLY_TESTS_SUPPORT_HTML_PAGE_H_

// LOGTALLY.HTM read back by a real HTML5 parser (Gumbo, where it was found
// at build time): every element and attribute the parser made, and the
// screens as rows of cells, each with the class of the element that holds
// it.

#include <string>
#include <string_view>
#include <vector>

namespace logtally {

// True when the tests were built with the HTML parser.
bool HaveHtmlParser();

struct HtmlScreen {
  std::string id;                    // the section's id, "" when it has none
  // The text of each row, UTF-8, of the <pre> and the <h2> the section
  // holds in their order.
  std::vector<std::string> rows;
  int heading_row = -1;              // the row that is the section's <h2>, -1 for none
  // For each row, the class attribute of the element around each of its
  // characters (one entry per code point).
  std::vector<std::vector<std::string>> classes;
};

struct HtmlPage {
  int parse_errors = 0;
  // Every element in document order, by its tag name as written ("?" for
  // one the parser does not know), and every attribute as
  // "element attribute=value".
  std::vector<std::string> elements;
  std::vector<std::string> attributes;
  // Elements the parser had to add (not in the text).
  int implied_elements = 0;
  std::string title;
  // The text of the <h1>, and of the <time> of the line that says when the
  // page was made with its datetime attribute.
  std::string h1;
  std::string made;
  std::string made_datetime;
  // The text of the <style> element.
  std::string style;
  // One per <section>, each holding one <pre>, or a <pre>, the page's <h2>
  // and a <pre>.
  std::vector<HtmlScreen> screens;
  // Set when the document is not of the page's shape (a section without
  // its <pre>, text outside a span in a row, ...).
  std::string shape_error;
};

// Parses `html`; false (with *why) when the parser is missing.
bool ParseHtmlPage(std::string_view html, HtmlPage* page, std::string* why);

// Empty when the page is made only of the elements and attributes that
// LOGTALLY.HTM has (none of them from the data): otherwise the first one
// that is not, or what else is wrong with the parse.
std::string UnexpectedInPage(const HtmlPage& page);

// What the screens of LOGTALLY.HTM must show, from LOGTALLY.UTF: each
// page's lines from its title to before its prompt (the wait for Enter,
// which the web page leaves out), without the empty lines the plain file
// has between pages, and with the two rules of each page (under the
// heading, under the column header) drawn in box lines as the coloured
// file draws them, where the plain file has "-".
std::vector<std::vector<std::string>> ScreensOfUtf8Report(std::string_view utf8);

// Takes the line that says when the page was made ("<p>Made ...</p>") out
// of LOGTALLY.HTM's text and returns it ("" when there is none): two runs
// a minute apart make the same page but for it.
std::string TakeMadeLine(std::string* html);

// The code points of UTF-8 text, each as its own UTF-8 string; invalid
// UTF-8 gives false.
bool SplitUtf8(std::string_view text, std::vector<std::string>* characters);

}  // namespace logtally

#endif  // LOGTALLY_TESTS_SUPPORT_HTML_PAGE_H_
