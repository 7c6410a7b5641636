#include "support/html_page.h"

#include <cctype>
#include <cstdint>

#if LOGTALLY_HAVE_GUMBO
#include <gumbo.h>
#endif

namespace logtally {

bool SplitUtf8(std::string_view text, std::vector<std::string>* characters) {
  characters->clear();
  for (size_t i = 0; i < text.size();) {
    uint8_t lead = uint8_t(text[i]);
    size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                     : (lead >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > text.size()) return false;
    uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t k = 1; k < length; ++k) {
      uint8_t next = uint8_t(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kLeast[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
      return false;
    characters->emplace_back(text.substr(i, length));
    i += length;
  }
  return true;
}

std::string UnexpectedInPage(const HtmlPage& page) {
  if (page.parse_errors != 0) return std::to_string(page.parse_errors) + " parse errors";
  if (page.implied_elements != 0) return std::to_string(page.implied_elements) + " implied elements";
  if (!page.shape_error.empty()) return page.shape_error;
  static const std::vector<std::string> kElements = {"html", "head", "meta",    "title", "style", "body",
                                                     "main", "header", "h1", "p",     "time",  "section",
                                                     "pre",  "h2",   "span"};
  for (const std::string& element : page.elements) {
    bool known = false;
    for (const std::string& e : kElements) known = known || e == element;
    if (!known) return "element " + element;
  }
  static const std::vector<std::string> kAttributes = {
      "html lang=en",
      "meta charset=utf-8",
      "meta name=viewport",
      "meta content=width=device-width, initial-scale=1",
      "meta http-equiv=Content-Security-Policy",
      "meta content=default-src 'none'; style-src 'unsafe-inline'",
      "section id=page-1",
      "section id=page-2",
      "section id=page-3",
  };
  for (const std::string& attribute : page.attributes) {
    bool known = false;
    for (const std::string& a : kAttributes) known = known || a == attribute;
    // When the page was made, "YYYY-MM-DDTHH:MM".
    static const std::string kTime = "time datetime=";
    if (attribute.compare(0, kTime.size(), kTime) == 0) {
      std::string value = attribute.substr(kTime.size());
      known = value.size() == 16;
      for (size_t i = 0; i < value.size() && known; ++i)
        known = i == 4 || i == 7 ? value[i] == '-' : i == 10 ? value[i] == 'T' : i == 13 ? value[i] == ':'
                                                                                            : std::isdigit(uint8_t(value[i]));
    }
    // A cell's classes: its foreground, a background other than black,
    // blinking.
    static const std::string kClass = "span class=f";
    if (!known && attribute.compare(0, kClass.size(), kClass) == 0) {
      std::string_view rest = std::string_view(attribute).substr(kClass.size());
      size_t digits = rest.find_first_not_of("0123456789");
      std::string_view number = rest.substr(0, digits);
      rest = digits == std::string_view::npos ? "" : rest.substr(digits);
      bool colour = !number.empty() && number.size() <= 2 && std::stoi(std::string(number)) < 16 &&
                    (number.size() == 1 || number[0] == '1');
      if (rest.size() >= 3 && rest[0] == ' ' && rest[1] == 'b' && rest[2] >= '1' && rest[2] <= '7')
        rest.remove_prefix(3);
      if (rest == " k") rest = "";
      known = colour && rest.empty();
    }
    if (!known) return "attribute " + attribute;
  }
  return "";
}

std::string TakeMadeLine(std::string* html) {
  size_t start = html->find("<p>Made ");
  size_t end = html->find("</p>", start);
  if (start == std::string::npos || end == std::string::npos) return "";
  std::string line = html->substr(start, end - start);
  html->erase(start, end - start);
  return line;
}

std::vector<std::vector<std::string>> ScreensOfUtf8Report(std::string_view utf8) {
  std::vector<std::vector<std::string>> screens;
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = utf8.find("\r\n", start)) != std::string_view::npos; start = end + 2) {
    std::string line(utf8.substr(start, end - start));
    bool prompt = !line.empty() && line.back() == '\x01';
    if (!prompt && !(lines.empty() && line.empty())) lines.push_back(line);
    if (lines.size() == 4 || lines.size() == 7) {
      std::string drawn;
      for (char c : lines.back()) drawn += c == '-' ? "\u2500" : std::string(1, c);
      lines.back() = drawn;
    }
    if (prompt) {
      screens.push_back(lines);
      lines.clear();
    }
  }
  return screens;
}

#if LOGTALLY_HAVE_GUMBO

bool HaveHtmlParser() { return true; }

namespace {

std::string TagName(const GumboElement& element) {
  if (element.tag != GUMBO_TAG_UNKNOWN) return gumbo_normalized_tagname(element.tag);
  return "?";
}

std::string Attribute(const GumboElement& element, const char* name) {
  const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
  return attribute ? attribute->value : "";
}

std::string TextOf(const GumboNode& node) {
  if (node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE) return node.v.text.text;
  std::string text;
  if (node.type != GUMBO_NODE_ELEMENT) return text;
  const GumboVector& children = node.v.element.children;
  for (unsigned i = 0; i < children.length; ++i) text += TextOf(*static_cast<GumboNode*>(children.data[i]));
  return text;
}

class Reader {
 public:
  explicit Reader(HtmlPage* page) : page_(page) {}

  void Walk(const GumboNode& node) {
    if (node.type != GUMBO_NODE_ELEMENT) return;
    const GumboElement& element = node.v.element;
    std::string name = TagName(element);
    page_->elements.push_back(name);
    if (node.parse_flags & GUMBO_INSERTION_BY_PARSER) ++page_->implied_elements;
    for (unsigned i = 0; i < element.attributes.length; ++i) {
      const GumboAttribute* a = static_cast<GumboAttribute*>(element.attributes.data[i]);
      page_->attributes.push_back(name + " " + a->name + "=" + a->value);
    }
    if (element.tag == GUMBO_TAG_TITLE) page_->title = TextOf(node);
    if (element.tag == GUMBO_TAG_H1) page_->h1 = TextOf(node);
    if (element.tag == GUMBO_TAG_TIME) {
      page_->made = TextOf(node);
      page_->made_datetime = Attribute(element, "datetime");
    }
    if (element.tag == GUMBO_TAG_STYLE) page_->style = TextOf(node);
    if (element.tag == GUMBO_TAG_SECTION) ReadSection(node);
    for (unsigned i = 0; i < element.children.length; ++i)
      Walk(*static_cast<GumboNode*>(element.children.data[i]));
  }

 private:
  void Shape(const std::string& error) {
    if (page_->shape_error.empty()) page_->shape_error = error;
  }

  void ReadSection(const GumboNode& section) {
    HtmlScreen& screen = page_->screens.emplace_back();
    screen.id = Attribute(section.v.element, "id");
    // Its blocks: a <pre>, or a <pre>, an <h2> and a <pre>.
    std::vector<const GumboNode*> blocks;
    std::string shape;
    const GumboVector& children = section.v.element.children;
    for (unsigned i = 0; i < children.length; ++i) {
      const GumboNode* child = static_cast<GumboNode*>(children.data[i]);
      if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_PRE) {
        shape += "pre ";
      } else if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_H2) {
        shape += "h2 ";
      } else {
        Shape("a section holds more than its <pre> and <h2>");
        continue;
      }
      blocks.push_back(child);
    }
    if (shape != "pre " && shape != "pre h2 pre ") return Shape("a section of " + shape + "in place of its <pre>");
    screen.rows.emplace_back();
    screen.classes.emplace_back();
    for (const GumboNode* block : blocks) {
      bool heading = block->v.element.tag == GUMBO_TAG_H2;
      if (heading) {
        if (!screen.rows.back().empty()) return Shape("the <h2> does not start a row");
        screen.heading_row = int(screen.rows.size()) - 1;
      }
      const GumboVector& parts = block->v.element.children;
      for (unsigned i = 0; i < parts.length; ++i) {
        const GumboNode* part = static_cast<GumboNode*>(parts.data[i]);
        if (part->type == GUMBO_NODE_ELEMENT && part->v.element.tag == GUMBO_TAG_SPAN) {
          const GumboVector& inner = part->v.element.children;
          for (unsigned k = 0; k < inner.length; ++k) {
            if (static_cast<GumboNode*>(inner.data[k])->type == GUMBO_NODE_ELEMENT)
              Shape("an element inside a cell's span");
          }
          AddText(screen, TextOf(*part), Attribute(part->v.element, "class"));
        } else if (part->type == GUMBO_NODE_TEXT || part->type == GUMBO_NODE_WHITESPACE) {
          std::string text = part->v.text.text;
          if (text.find_first_not_of('\n') != std::string::npos) Shape("text outside a span: " + text);
          AddText(screen, text, "");
        } else {
          Shape("a <pre> or <h2> holds something other than spans and line ends");
        }
      }
      if (heading && int(screen.rows.size()) != screen.heading_row + 2)
        Shape("the <h2> is not one row");
    }
    // The text ends in a line end: no row follows it.
    if (screen.rows.back().empty()) {
      screen.rows.pop_back();
      screen.classes.pop_back();
    }
  }

  void AddText(HtmlScreen& screen, const std::string& text, const std::string& classes) {
    std::vector<std::string> characters;
    if (!SplitUtf8(text, &characters)) return Shape("text that is not UTF-8");
    for (const std::string& c : characters) {
      if (c == "\n") {
        screen.rows.emplace_back();
        screen.classes.emplace_back();
        continue;
      }
      screen.rows.back() += c;
      screen.classes.back().push_back(classes);
    }
  }

  HtmlPage* page_;
};

}  // namespace

bool ParseHtmlPage(std::string_view html, HtmlPage* page, std::string* why) {
  (void)why;
  *page = HtmlPage();
  GumboOptions options = kGumboDefaultOptions;
  options.max_errors = 1000;
  GumboOutput* output = gumbo_parse_with_options(&options, html.data(), html.size());
  page->parse_errors = int(output->errors.length);
  Reader(page).Walk(*output->root);
  gumbo_destroy_output(&options, output);
  return true;
}

#else

bool HaveHtmlParser() { return false; }

bool ParseHtmlPage(std::string_view, HtmlPage*, std::string* why) {
  *why = "built without an HTML parser (Debian's libgumbo-dev)";
  return false;
}

#endif

}  // namespace logtally
